// Drives the real main window offscreen: start-up with and without a
// settings file and arguments, folders to thumbnails, recent folders, drops.
#include <memory>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "app/IniFile.h"
#include "app/MainCommands.h"
#include "app/Settings.h"
#include "app/StatusBar.h"
#include "app/fMain.h"
#include "browse/VornDirFileTree.h"
#include "browse/VornThumbView.h"
#include "common/TestSupport.h"
#include "widgets/MessageBox.h"

namespace {

// What one message box would have shown, kept so that tests can check its wording.
struct ShownBox {
    QString text;
    QString caption;
};

// Builds a temporary directory with a folder of three pictures, a folder without any and the path
// of a settings file that does not exist until a test writes it. Message boxes are recorded in
// boxes instead of being shown.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ini = dir.filePath(QStringLiteral("mirel.ini"));
        pictures = dir.filePath(QStringLiteral("pictures"));
        empty = dir.filePath(QStringLiteral("empty"));
        QDir().mkpath(pictures);
        QDir().mkpath(empty);
        for (const char* name : {"Canon_40D.jpg", "Nikon_D70.jpg", "Pentax_K10D.jpg"})
            QFile::copy(TestDataPath(QStringLiteral("camera/") + QLatin1String(name)),
                        pictures + QLatin1Char('/') + QLatin1String(name));
        // The folder called empty holds one file that is no picture, so a count of zero also shows
        // that other files are left out.
        QFile(empty + QStringLiteral("/readme.txt")).open(QIODevice::WriteOnly);
        // The callback writes into this fixture, so it must not outlive it; TearDown() takes it
        // out again.
        TMessageBox::SetShower([this](QWidget*, const QString& text, const QString& caption, TMessageBox::TKind) {
            boxes.push_back({text, caption});
        });
    }
    void TearDown() override { TMessageBox::SetShower(nullptr); }

    // Replaces the whole file. It has to be called before start(), since the window reads its
    // settings while starting up. The file is closed on return.
    void writeIni(const QByteArray& text)
    {
        QFile file(ini);
        file.open(QIODevice::WriteOnly);
        file.write(text);
    }

    // Shows a window on the test's settings file and runs the event loop until start-up is over. A
    // timeout is recorded as a failure but still returns the window. Tests that look at the saved
    // settings call reset() on it first, because saving is complete only once the window is
    // destroyed.
    std::unique_ptr<TfMain> start(const QStringList& args = {})
    {
        auto window = std::make_unique<TfMain>(true, ini, args);
        window->show();
        const bool settled = QTest::qWaitFor([&] { return !window->StartupBusy(); }, 30000);
        EXPECT_TRUE(settled) << "start-up never ended";
        return window;
    }

    // The window is a local of the test body and so is destroyed before the fixture's members. The
    // directory therefore still exists when the settings are saved.
    QTemporaryDir dir;
    QString ini;
    QString pictures;
    QString empty;
    std::vector<ShownBox> boxes;
};

QString panel(const TfMain& w, int i)
{
    return w.StatusBar1->PanelText(i);
}

} // namespace

TEST_F(MainWindowTest, FirstRunWithoutSettingsUsesTheDefaults)
{
    auto w = start();
    EXPECT_EQ(w->VornDirFileTree1->GetSelectedPath(), TSettings::DefaultInitPath());
    EXPECT_EQ(w->ThumbView->width(), 250);
    TMainCommands& c = *w->Commands;
    EXPECT_FALSE(c.actSearchSubDir->isChecked());
    for (QAction* a : {c.actSearchHiddenDir, c.actShowRecentMenu, c.actStatusBar, c.actQuickShow, c.actFitView,
                       c.actMarkRotateInfo, c.actShowPicTip})
        EXPECT_TRUE(a->isChecked()) << a->objectName().toStdString();
    EXPECT_FALSE(c.actDebugMode->isChecked());
    // From here on the file is checked instead of the window. It did not exist before, so whatever
    // it holds was written by this run.
    w.reset();
    TIniFile saved(ini);
    // The fallback is an empty string, so the list of extensions must have been written out on the
    // first run, although nobody changed it.
    EXPECT_EQ(saved.ReadString(QStringLiteral("Config"), QStringLiteral("ImageExts"), QString()),
              QStringLiteral("3fr,arw,avif,bmp,cr2,cr3,crw,dcr,dng,emf,erf,exif,gif,heic,heif,ico,iiq,jfif,jpe,jpeg,jpg,jxl,kdc,mos,mrw,nef,nrw,orf,pef,png,raf,raw,rw2,sr2,srf,srw,tif,tiff,wmf"));
    EXPECT_EQ(saved.ReadInteger(QStringLiteral("View"), QStringLiteral("ListWidth"), 0), 250);
    // 0 has to be in the file itself, as a missing key would give -1.
    EXPECT_EQ(saved.ReadInteger(QStringLiteral("Form"), QStringLiteral("Maximized"), -1), 0);
}

TEST_F(MainWindowTest, PictureArgumentListsItsFolderAndSelectsIt)
{
    auto w = start({pictures + QStringLiteral("/Nikon_D70.jpg")});
    // The folder is reported with a closing slash, the form also used for the recent list and the
    // saved path.
    EXPECT_EQ(w->VornDirFileTree1->GetSelectedPath(), pictures + QLatin1Char('/'));
    ASSERT_EQ(w->ThumbView->Count(), 3);
    EXPECT_EQ(panel(*w, 2), QStringLiteral("3 Pieces"));
    const int selected = w->ThumbView->ItemIndex();
    // The index is negative when nothing is selected, so this must hold before the caption is
    // looked up.
    ASSERT_GE(selected, 0);
    EXPECT_EQ(w->ThumbView->ItemCaption(selected), QStringLiteral("Nikon_D70.jpg"));
    EXPECT_EQ(w->FCurFileName, QStringLiteral("Nikon_D70.jpg"));
    EXPECT_EQ(w->FRecentItems.PathOf(0), pictures + QLatin1Char('/'));
    w.reset();
    TIniFile saved(ini);
    EXPECT_EQ(saved.ReadString(QStringLiteral("View"), QStringLiteral("LastSelectImage"), QString()),
              QStringLiteral("Nikon_D70.jpg"));
    EXPECT_EQ(saved.ReadString(QStringLiteral("Tree"), QStringLiteral("InitPath"), QString()), pictures + QLatin1Char('/'));
}

TEST_F(MainWindowTest, FolderArgumentAndLastSelectedPicture)
{
    // The name is in lower case on purpose. The folder has no file spelled exactly so, and the
    // picture is then found without regard to case.
    writeIni("[View]\nLastSelectImage=pentax_k10d.jpg\n");
    auto w = start({pictures});
    EXPECT_EQ(w->VornDirFileTree1->GetSelectedPath(), pictures + QLatin1Char('/'));
    EXPECT_EQ(w->ThumbView->Count(), 3);
    const int selected = w->ThumbView->ItemIndex();
    ASSERT_GE(selected, 0);
    EXPECT_EQ(w->ThumbView->ItemCaption(selected), QStringLiteral("Pentax_K10D.jpg"));
}

TEST_F(MainWindowTest, MissingArgumentShowsTheLoadError)
{
    const QString missing = dir.filePath(QStringLiteral("no/such/thing"));
    auto w = start({missing});
    // Exactly one box is expected, and the size is checked first because the next lines index it.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Load Error:Path not found! ") + missing);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Error"));
    // A failed argument must not leave start-up hanging.
    EXPECT_FALSE(w->StartupBusy());
}

TEST_F(MainWindowTest, FolderWithoutPicturesCountsZeroAndStaysOutOfRecent)
{
    // One entry is there from the start, so a folder that wrongly entered the list would push it
    // down.
    writeIni("[Recent]\n0=/elsewhere/\n");
    auto w = start({empty});
    EXPECT_EQ(w->ThumbView->Count(), 0);
    EXPECT_EQ(panel(*w, 2), QStringLiteral("0 Pieces"));
    // A folder chosen in the tree enters the list only when it has pictures.
    const auto clickFolder = [&](const QString& path) {
        // The selection is moved with FSelectingFolder raised. Then the flag is lowered and the
        // change handler is called directly, so that the handler runs with the flag down.
        w->FSelectingFolder = true;
        w->VornDirFileTree1->SelectPath(path);
        w->FSelectingFolder = false;
        w->VornDirFileTree1->OnChange(w->VornDirFileTree1, w->VornDirFileTree1->Selected());
    };
    clickFolder(pictures);
    EXPECT_EQ(w->ThumbView->Count(), 3);
    EXPECT_EQ(w->FRecentItems.PathOf(0), pictures + QLatin1Char('/'));
    clickFolder(empty);
    EXPECT_EQ(w->ThumbView->Count(), 0);
    EXPECT_EQ(panel(*w, 2), QStringLiteral("0 Pieces"));
    // The folder with pictures keeps the first place although another folder was opened after it.
    EXPECT_EQ(w->FRecentItems.PathOf(0), pictures + QLatin1Char('/'));
}

TEST_F(MainWindowTest, RecentKeysAreDecimalAndCaptionsHexadecimal)
{
    // Fills all sixteen places, so that adding one more folder has to drop the last.
    QByteArray text = "[Recent]\n";
    for (int i = 0; i < 16; ++i)
        text += QByteArray::number(i) + "=/r" + QByteArray::number(i) + "/\n";
    writeIni(text);
    auto w = start({pictures});
    // Opening the folder pushed /r15/ out.
    EXPECT_EQ(w->FRecentItems.PathOf(0), pictures + QLatin1Char('/'));
    // Every entry moved down by one: /r14/ was read from key 14 and now stands at 15.
    EXPECT_EQ(w->FRecentItems.PathOf(15), QStringLiteral("/r14/"));
    // The caption starts with the position as one hexadecimal digit, so 10 becomes A and 15
    // becomes F, and the ampersand makes it the menu's shortcut key. Position 10 shows /r9/
    // because of the shift by one.
    EXPECT_TRUE(w->FRecentItems.Item(10)->text().startsWith(QLatin1String("&A /r9/")));
    EXPECT_TRUE(w->FRecentItems.Item(15)->text().startsWith(QLatin1String("&F ")));
    w.reset();
    TIniFile saved(ini);
    EXPECT_EQ(saved.ReadString(QStringLiteral("Recent"), QStringLiteral("15"), QString()), QStringLiteral("/r14/"));
    // Only the captions use hexadecimal digits; as a key in the file, "F" would not be read back
    // as position 15.
    EXPECT_FALSE(saved.ValueExists(QStringLiteral("Recent"), QStringLiteral("F")));
}

TEST_F(MainWindowTest, ReopeningEntryFiveMovesItFirst)
{
    QByteArray text = "[Recent]\n";
    for (int i = 0; i < 16; ++i)
        text += QByteArray::number(i) + "=" + (i == 5 ? pictures.toUtf8() + "/" : "/r" + QByteArray::number(i) + "/") + "\n";
    writeIni(text);
    auto w = start();
    w->OpenFolder(pictures);
    // The folder is moved, not added a second time. Entries 0 to 4 shift to 1 to 5 and fill the
    // place it left, while entry 6 and those behind it stay where they were.
    EXPECT_EQ(w->FRecentItems.PathOf(0), pictures + QLatin1Char('/'));
    EXPECT_EQ(w->FRecentItems.PathOf(1), QStringLiteral("/r0/"));
    EXPECT_EQ(w->FRecentItems.PathOf(5), QStringLiteral("/r4/"));
    EXPECT_EQ(w->FRecentItems.PathOf(6), QStringLiteral("/r6/"));
}

TEST_F(MainWindowTest, GapInRecentKeysEndsReading)
{
    // Key 2 is present but empty, which ends the list there, so /d/ under key 3 is not read.
    writeIni("[Recent]\n0=/a/\n1=/b/\n2=\n3=/d/\n");
    auto w = start({empty});
    // Opening the argument's folder has shifted the list by one, so /a/ from key 0 stands at 1.
    EXPECT_EQ(w->FRecentItems.PathOf(1), QStringLiteral("/a/"));
    EXPECT_EQ(w->FRecentItems.PathOf(2), QStringLiteral("/b/"));
    EXPECT_TRUE(w->FRecentItems.PathOf(3).isEmpty());
    EXPECT_TRUE(w->FRecentItems.PathOf(4).isEmpty());
    // An unused place stays in the menu as an item but is not shown.
    EXPECT_FALSE(w->FRecentItems.Item(4)->isVisible());
}

TEST_F(MainWindowTest, MaximisedExitKeepsThePositionKeys)
{
    // Four different numbers, so that a swapped pair of keys would be noticed.
    writeIni("[Form]\nLeft=11\nTop=22\nHeight=333\nWidth=444\n");
    auto w = start({empty});
    w->showMaximized();
    // The window state may change only after showMaximized() has returned, so it is waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->isMaximized(); }, 5000));
    ASSERT_TRUE(w->isMaximized());
    w.reset();
    TIniFile saved(ini);
    EXPECT_EQ(saved.ReadInteger(QStringLiteral("Form"), QStringLiteral("Maximized"), -1), 1);
    // The old position and size have to survive. Saving those of the maximised window would leave
    // nothing sensible to restore later.
    EXPECT_EQ(saved.ReadInteger(QStringLiteral("Form"), QStringLiteral("Left"), -1), 11);
    EXPECT_EQ(saved.ReadInteger(QStringLiteral("Form"), QStringLiteral("Top"), -1), 22);
    EXPECT_EQ(saved.ReadInteger(QStringLiteral("Form"), QStringLiteral("Height"), -1), 333);
    EXPECT_EQ(saved.ReadInteger(QStringLiteral("Form"), QStringLiteral("Width"), -1), 444);
}

TEST_F(MainWindowTest, ListIsNeverNarrowerThan118)
{
    // Both widths are below their minimum: the list is raised from 40 to 118, the tree from 3 to
    // at least 25.
    writeIni("[View]\nListWidth=40\nTreeWidth=3\n");
    auto w = start({empty});
    EXPECT_EQ(w->ThumbView->width(), 118);
    EXPECT_GE(w->VornDirFileTree1->width(), 25);
}

TEST_F(MainWindowTest, DroppingSeveralNamesOpensTheFirstExistingOne)
{
    auto w = start({empty});
    const QString missing = dir.filePath(QStringLiteral("gone.jpg"));
    // The first name does not exist and is skipped, the second is opened, and the folder after it
    // is ignored.
    w->DropFiles({missing, pictures + QStringLiteral("/Pentax_K10D.jpg"), empty});
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->ThumbView->ItemIndex() >= 0; }, 10000));
    EXPECT_EQ(w->VornDirFileTree1->GetSelectedPath(), pictures + QLatin1Char('/'));
    ASSERT_GE(w->ThumbView->ItemIndex(), 0);
    EXPECT_EQ(w->ThumbView->ItemCaption(w->ThumbView->ItemIndex()), QStringLiteral("Pentax_K10D.jpg"));

    // A name of 5000 characters names no existing file. It must be passed over like any other
    // missing one, and the folder behind it opened.
    w->DropFiles({QString(5000, QLatin1Char('x')), empty});
    EXPECT_EQ(w->VornDirFileTree1->GetSelectedPath(), empty + QLatin1Char('/'));
    EXPECT_EQ(w->ThumbView->Count(), 0);
}

TEST_F(MainWindowTest, ViewOptionsDriveTheirTargets)
{
    auto w = start({empty});
    TMainCommands& c = *w->Commands;
    // The options used here are on by default, so the first trigger switches each of them off.
    c.actStatusBar->trigger();
    EXPECT_FALSE(w->StatusBar1->isVisible());
    c.actSearchHiddenDir->trigger();
    EXPECT_FALSE(w->VornDirFileTree1->Options().testFlag(vdfFindHidden));
    c.actQuickShow->trigger();
    EXPECT_TRUE(w->StatusBar1->toolTip().isEmpty());
    c.actQuickShow->trigger();
    EXPECT_EQ(w->StatusBar1->toolTip(), QStringLiteral("Quick Mode"));
    // A foreign title is set first, so that the check below proves the caption was put back by
    // switching debug mode on and off.
    w->setWindowTitle(QStringLiteral("busy"));
    c.actDebugMode->trigger();
    c.actDebugMode->trigger();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Mirel"));
    w.reset();
    TIniFile saved(ini);
    EXPECT_EQ(saved.ReadInteger(QStringLiteral("View"), QStringLiteral("StatusBar"), -1), 0);
    EXPECT_EQ(saved.ReadInteger(QStringLiteral("View"), QStringLiteral("SearchHiddenDir"), -1), 0);
}
