// The file commands on the real main window, offscreen: saving as JPEG or
// BMP (also onto the shown file, and a failure that keeps the old file),
// deleting to a private trash or for good with the list kept on cancel and
// failure, opening and editing through fake applications of a private
// desktop, "Open With", and the properties dialogs with their counts.
#include <memory>
#include <vector>

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QListWidget>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "app/FileCommands.h"
#include "app/GifPlayer.h"
#include "app/MainCommands.h"
#include "app/StatusBar.h"
#include "app/fMain.h"
#include "browse/VornDirFileTree.h"
#include "browse/VornFileInfo.h"
#include "browse/VornThumbView.h"
#include "common/LockedFolder.h"
#include "common/PrivateDesktop.h"
#include "common/TestSupport.h"
#include "imaging/ImageEncoding.h"
#include "imaging/JpegCodec.h"
#include "shell/dialogs/fOpenAs.h"
#include "shell/dialogs/fProperties.h"
#include "widgets/MessageBox.h"

namespace {

// One call caught by the message box hooks. The fixture keeps notices in boxes and yes/no
// questions in questions, both in call order, so tests index them by the order of their commands.
struct TBox {
    QString Text;
    QString Caption;
};

// Builds a real main window whose message boxes, questions and modal dialogs are answered by the
// test. A test copies pictures into dir, calls select() to list and show one, triggers a command,
// then checks the files on disk, the list and the recorded calls. What the dialogs and questions
// answer is read when they come up, so a test can change answer or onDialog between two commands.
class FileCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to run before HOME and XDG_DATA_HOME change below, so that the private desktop is
        // set up with its own data home and the trash with the one in home.
        TPrivateDesktop::Get();
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(home.isValid());
        // Kept for TearDown. qgetenv gives a null array for an unset variable, which is how
        // TearDown tells unset from empty.
        oldHome = qgetenv("HOME");
        oldData = qgetenv("XDG_DATA_HOME");
        // The trash goes by the data home at every call; GIO has read its own
        // private one already.
        qputenv("HOME", QFile::encodeName(home.path()));
        // The data folder need not exist yet; trashFile() and the .trashinfo checks look below
        // this same path.
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
        TMessageBox::SetShower([this](QWidget*, const QString& text, const QString& caption, TMessageBox::TKind) {
            boxes.push_back({text, caption});
        });
        // Returns the member as it stands when the question is asked, not as it was in SetUp, so
        // setting answer to false later cancels the next delete.
        TMessageBox::SetAsker([this](QWidget*, const QString& text, const QString& caption) {
            questions.push_back({text, caption});
            return answer;
        });
        w = std::make_unique<TfMain>(false);
        w->resize(900, 700);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        // In quick mode the work bitmap stays empty after a load, so the save tests compare
        // against FDispBitmap unless they fill FWorkBitmap themselves.
        w->Commands->actQuickShow->setChecked(true);
        // Stands in for running a modal dialog. It counts the call first, so a dialog is noticed
        // even when no handler is set; without a handler the dialog counts as cancelled.
        w->OnExecDialog = [this](QDialog& dialog) {
            ++dialogs;
            return onDialog ? onDialog(dialog) : int(QDialog::Rejected);
        };
    }
    void TearDown() override
    {
        // Properties dialogs are modeless children of the window and can outlive the command that
        // opened them. findChildren returns a separate list, so deleting the dialogs while walking
        // it is fine.
        for (auto* dialog : w->findChildren<TfProperties*>())
            delete dialog;
        // The window goes while the hooks are still installed, and before the fixture's members
        // that those hooks write to are destroyed.
        w.reset();
        // The hooks are static and capture this fixture, so they must be cleared before it dies or
        // the next box would call into a dead object.
        TMessageBox::SetShower(nullptr);
        TMessageBox::SetAsker(nullptr);
        qputenv("HOME", oldHome);
        if (oldData.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", oldData);
    }

    // Copies a test picture into dir under a new name and returns the full path. QFile::copy does
    // not overwrite, so using a name twice fails the expectation. The permissions are then set to
    // owner read and write, whatever the source file had; the properties test relies on that for
    // its 600.
    QString copyIn(const QString& from, const QString& name)
    {
        const QString to = dir.filePath(name);
        EXPECT_TRUE(QFile::copy(TestDataPath(from), to));
        QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
        return to;
    }
    // Lists the folder and selects (and so shows) Name.
    int select(const QString& name)
    {
        // Lists the folder anew, so files must be written before this call to be found.
        w->OpenFolder(dir.path());
        const int index = w->ThumbView->FileInfos().IndexOf(name);
        // IndexOf gives a negative index for a name that is not listed. It is passed on as it is,
        // and callers assert that the result is at least 0.
        if (index >= 0) {
            w->ThumbView->SetItemIndex(index);
            w->ThumbView->SetSelected(index, true);
        }
        return index;
    }
    // The file names in the order of the list, so comparisons with it check the order as well as
    // the contents.
    QStringList listed() const
    {
        QStringList names;
        for (int i = 0; i < w->ThumbView->FileInfos().Count(); ++i)
            names.append(w->ThumbView->FileInfos().Items(i)->FileName);
        return names;
    }
    // Answers the save dialog with Name in the pictures folder.
    void saveAnswer(const QString& name)
    {
        // The name is captured by value because the handler runs after this method has returned.
        // The handler stays in place until a test sets another, and rejects a dialog that is not a
        // file dialog.
        onDialog = [this, name](QDialog& dialog) {
            auto* save = qobject_cast<QFileDialog*>(&dialog);
            if (!save)
                return int(QDialog::Rejected);
            save->selectFile(dir.filePath(name));
            return int(QDialog::Accepted);
        };
    }
    // Where a trashed file lands: Trash/files below the data home set in SetUp. It assumes that
    // the trash kept the name, which holds while no file of that name is there yet.
    QString trashFile(const QString& name) const { return home.filePath(QStringLiteral("data/Trash/files/") + name); }

    std::unique_ptr<TfMain> w;
    QTemporaryDir dir;
    QTemporaryDir home;
    QByteArray oldHome;
    QByteArray oldData;
    std::vector<TBox> boxes;
    std::vector<TBox> questions;
    bool answer = true;
    int dialogs = 0;
    std::function<int(QDialog&)> onDialog;
};

// Entries are numbered from 1, as the cases show: index 1 of the save filter gives "jpg" and 2
// gives "bmp". Index 0, an index past the last entry and the pattern "*.*" give an empty
// extension. A null filter in the table stands for SavePicFilter.
TEST(FileCommandsFilter, DefaultExtensionFollowsTheChosenEntry)
{
    const QString filter = QString::fromLatin1(TFileCommands::SavePicFilter);
    const struct {
        const char* filter;
        int index;
        const char* ext;
    } cases[] = {
        {nullptr, 1, "jpg"},
        {nullptr, 2, "bmp"},
        {nullptr, 3, ""},
        {nullptr, 0, ""},
        {"All files(*.*)|*.*|Pictures|*.png", 1, ""},
        {"All files(*.*)|*.*|Pictures|*.png", 2, "png"},
    };
    for (const auto& c : cases) {
        const QString text = c.filter ? QString::fromLatin1(c.filter) : filter;
        EXPECT_EQ(TFileCommands::FilterDefaultExt(text, c.index), QString::fromLatin1(c.ext)) << c.index;
    }
    // Each description and pattern pair becomes one entry for the Qt dialog, so the two pairs give
    // two strings in the same order.
    EXPECT_EQ(TFileCommands::DialogNameFilters(filter),
        (QStringList {QStringLiteral("JPEG image(*.jpg)"), QStringLiteral("24-bit color bitmap(*.bmp)")}));
}

TEST_F(FileCommandsTest, SaveAsWithoutAPictureSaysSo)
{
    // No folder was opened, so there is nothing to save. The command has to stop before the
    // dialog, which is why the count must stay 0.
    w->Commands->actSaveAs->trigger();
    EXPECT_EQ(dialogs, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, QStringLiteral("Please select a picture!"));
    EXPECT_EQ(boxes[0].Caption, QStringLiteral("Information"));
}

TEST_F(FileCommandsTest, SaveAsOffersTheNameWithoutExtensionAndWritesQuality90Jpeg)
{
    // Two dots in the name show that just the last extension is dropped: "a.b.jpg" is offered as
    // "a.b".
    copyIn(QStringLiteral("camera/Canon_40D.jpg"), QStringLiteral("a.b.jpg"));
    ASSERT_GE(select(QStringLiteral("a.b.jpg")), 0);
    ASSERT_FALSE(w->FDispBitmap.Empty());
    ASSERT_EQ(w->FWorkBitmap.Width(), 0) << "quick mode leaves the work bitmap empty";
    QString offered;
    QString suffix;
    QStringList filters;
    onDialog = [&](QDialog& dialog) {
        auto* save = qobject_cast<QFileDialog*>(&dialog);
        if (!save)
            return int(QDialog::Rejected);
        // The dialog's state is read before selectFile changes it, so these are the values the
        // command itself set up.
        offered = save->selectedFiles().value(0);
        suffix = save->defaultSuffix();
        filters = save->nameFilters();
        // The upper-case extension must still choose JPEG, since the check below expects JPEG
        // bytes and not bitmap data.
        save->selectFile(dir.filePath(QStringLiteral("saved.JPG")));
        return int(QDialog::Accepted);
    };
    w->Commands->actSaveAs->trigger();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(offered, dir.filePath(QStringLiteral("a.b")));
    EXPECT_EQ(suffix, QStringLiteral("jpg"));
    EXPECT_EQ(filters.size(), 2);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(ReadTestFile(dir.filePath(QStringLiteral("saved.JPG"))), EncodeJpeg(w->FDispBitmap, 90))
        << "the picture as shown, baseline at quality 90";
    // The format is named so that Qt decodes the file as JPEG, a check that does not depend on the
    // encoder used for the expected bytes.
    const QImage back(dir.filePath(QStringLiteral("saved.JPG")), "JPG");
    EXPECT_EQ(back.size(), QSize(w->FDispBitmap.Width(), w->FDispBitmap.Height()));
}

TEST_F(FileCommandsTest, AnyOtherExtensionGetsBmpData)
{
    copyIn(QStringLiteral("camera/Canon_40D.jpg"), QStringLiteral("a.jpg"));
    ASSERT_GE(select(QStringLiteral("a.jpg")), 0);
    // The JPEG entry is still the chosen type here, yet the file must hold bitmap data: the typed
    // extension decides the encoding, and it stays in the name unchanged.
    saveAnswer(QStringLiteral("looks like.png"));
    w->Commands->actSaveAs->trigger();
    EXPECT_EQ(ReadTestFile(dir.filePath(QStringLiteral("looks like.png"))), EncodeBmp24(w->FDispBitmap));
}

TEST_F(FileCommandsTest, PickingTheBitmapTypeMakesBmpTheDefaultExtension)
{
    copyIn(QStringLiteral("camera/Canon_40D.jpg"), QStringLiteral("a.jpg"));
    ASSERT_GE(select(QStringLiteral("a.jpg")), 0);
    QString suffix;
    onDialog = [&](QDialog& dialog) {
        auto* save = qobject_cast<QFileDialog*>(&dialog);
        // The combo box is looked up by the object name that Qt's own file dialog gives it. If it
        // is not found the dialog is rejected, and the expectations after the command fail.
        auto* types = save ? save->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")) : nullptr;
        if (!types)
            return int(QDialog::Rejected);
        types->setFocus();
        // One step down goes from the JPEG entry to the bitmap entry. The suffix must be read
        // after the key, because the change of entry is what sets it.
        QTest::keyClick(types, Qt::Key_Down);
        suffix = save->defaultSuffix();
        // The name has no extension, so the dialog adds its default suffix and "typed" becomes
        // "typed.bmp".
        save->selectFile(dir.filePath(QStringLiteral("typed")));
        return int(QDialog::Accepted);
    };
    w->Commands->actSaveAs->trigger();
    EXPECT_EQ(suffix, QStringLiteral("bmp"));
    EXPECT_EQ(ReadTestFile(dir.filePath(QStringLiteral("typed.bmp"))), EncodeBmp24(w->FDispBitmap));
}

TEST_F(FileCommandsTest, SavingOntoTheShownFileReplacesItWhole)
{
    const QString shown = copyIn(QStringLiteral("camera/Canon_40D.jpg"), QStringLiteral("a.jpg"));
    ASSERT_GE(select(QStringLiteral("a.jpg")), 0);
    // Makes sure that the file about to be overwritten is the one on display; otherwise the test
    // would prove nothing about saving onto the source.
    ASSERT_EQ(w->FCurFilePath, shown);
    saveAnswer(QStringLiteral("a.jpg"));
    w->Commands->actSaveAs->trigger();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(ReadTestFile(shown), EncodeJpeg(w->FDispBitmap, 90));
    // Hidden files are listed too, so a temporary file with a leading dot would show up here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("a.jpg")})
        << "no temporary file is left behind";
}

TEST_F(FileCommandsTest, SaveCurrentPictureTakesTheDisplayBitmapEvenWithAWorkBitmap)
{
    copyIn(QStringLiteral("camera/Canon_40D.jpg"), QStringLiteral("a.jpg"));
    ASSERT_GE(select(QStringLiteral("a.jpg")), 0);
    // A tiny bitmap of another size makes the two commands tell apart: Save As must write these 3
    // by 2 pixels, while saving the current picture must write the larger one on display.
    w->FWorkBitmap = SolidBitmap(3, 2, {1, 2, 3});
    saveAnswer(QStringLiteral("work.bmp"));
    w->Commands->actSaveAs->trigger();
    EXPECT_EQ(ReadTestFile(dir.filePath(QStringLiteral("work.bmp"))), EncodeBmp24(w->FWorkBitmap));
    saveAnswer(QStringLiteral("shown.bmp"));
    w->Commands->actSaveCurrPic->trigger();
    EXPECT_EQ(ReadTestFile(dir.filePath(QStringLiteral("shown.bmp"))), EncodeBmp24(w->FDispBitmap));
}

TEST_F(FileCommandsTest, AFailedSaveKeepsTheOldFileAndSaysWhy)
{
    copyIn(QStringLiteral("camera/Canon_40D.jpg"), QStringLiteral("a.jpg"));
    ASSERT_GE(select(QStringLiteral("a.jpg")), 0);
    // Read before the folder is locked, as the reference for the bytes that must survive.
    const QByteArray before = ReadTestFile(dir.filePath(QStringLiteral("a.jpg")));
    // Taken after select(), so that listing and loading run on a normal folder and just the save
    // meets the lock. Being a local, it is gone before the fixture removes dir.
    TLockedFolder lock(dir.path());
    if (!lock.Ok())
        GTEST_SKIP() << "the folder cannot be locked here";
    saveAnswer(QStringLiteral("a.jpg"));
    w->Commands->actSaveAs->trigger();
    EXPECT_EQ(ReadTestFile(dir.filePath(QStringLiteral("a.jpg"))), before);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].Text.startsWith(QStringLiteral("Cannot save the picture.")));
    EXPECT_EQ(boxes[0].Caption, QStringLiteral("Error"));
}

TEST_F(FileCommandsTest, DeleteMovesTheSelectedPictureToTheTrashAfterAsking)
{
    copyIn(QStringLiteral("camera/Canon_40D.jpg"), QStringLiteral("a.jpg"));
    copyIn(QStringLiteral("camera/Nikon_D70.jpg"), QStringLiteral("b.jpg"));
    ASSERT_GE(select(QStringLiteral("a.jpg")), 0);
    // The argument chooses the kind of delete: false moves the file to the trash, true removes it
    // for good.
    w->FileCommands().pmiDelFileClick(false);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].Caption, QStringLiteral("Delete Picture"));
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("a.jpg"))));
    EXPECT_TRUE(QFile::exists(trashFile(QStringLiteral("a.jpg"))));
    // The trash keeps the original path in an info file, percent-encoded with the slashes left as
    // they are. Without a right path there the file could not be restored to its place.
    EXPECT_TRUE(
        ReadTestFile(home.filePath(QStringLiteral("data/Trash/info/a.jpg.trashinfo")))
            .contains("Path=" + QFile::encodeName(dir.filePath(QStringLiteral("a.jpg"))).toPercentEncoding("/")));
    EXPECT_EQ(listed(), QStringList {QStringLiteral("b.jpg")});
    EXPECT_EQ(w->FCurFilePath, dir.filePath(QStringLiteral("b.jpg"))) << "the neighbour is shown";
}

TEST_F(FileCommandsTest, CancelledDeletesKeepFileAndList)
{
    copyIn(QStringLiteral("camera/Canon_40D.jpg"), QStringLiteral("a.jpg"));
    copyIn(QStringLiteral("camera/Nikon_D70.jpg"), QStringLiteral("b.jpg"));
    ASSERT_GE(select(QStringLiteral("a.jpg")), 0);
    answer = false;
    // Both kinds of delete must ask, and a refusal must leave the file and the list order alone.
    // The second pass is the permanent one, so questions[1] below holds its wording.
    for (const bool permanent : {false, true}) {
        w->FileCommands().pmiDelFileClick(permanent);
        EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("a.jpg"))));
        EXPECT_EQ(listed(), (QStringList {QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}));
    }
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[1].Text, QStringLiteral("Are you sure to delete the selected picture?"));
    EXPECT_EQ(questions[1].Caption, QStringLiteral("Delete Picture"));
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(QFile::exists(trashFile(QStringLiteral("a.jpg"))));
}

TEST_F(FileCommandsTest, PermanentDeleteTakesAReadOnlyFile)
{
    const QString file = copyIn(QStringLiteral("camera/Canon_40D.jpg"), QStringLiteral("a.jpg"));
    copyIn(QStringLiteral("camera/Nikon_D70.jpg"), QStringLiteral("b.jpg"));
    // Set after copyIn, which makes the file writable, and before select. On Linux the right to
    // remove a file comes from its folder, so the missing write bit must not stop the delete.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    ASSERT_GE(select(QStringLiteral("a.jpg")), 0);
    w->FileCommands().pmiDelFileClick(true);
    EXPECT_FALSE(QFile::exists(file));
    // Shows that the permanent delete really bypassed the trash and did not just move the file
    // there.
    EXPECT_FALSE(QFile::exists(trashFile(QStringLiteral("a.jpg"))));
    EXPECT_EQ(listed(), QStringList {QStringLiteral("b.jpg")});
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FileCommandsTest, FailedDeletesKeepTheListAndSayWhy)
{
    copyIn(QStringLiteral("camera/Canon_40D.jpg"), QStringLiteral("a.jpg"));
    ASSERT_GE(select(QStringLiteral("a.jpg")), 0);
    TLockedFolder lock(dir.path());
    if (!lock.Ok())
        GTEST_SKIP() << "the folder cannot be locked here";
    // The order matters for the checks below: the permanent delete fills boxes[0] and the move to
    // the trash boxes[1].
    w->FileCommands().pmiDelFileClick(true);
    w->FileCommands().pmiDelFileClick(false);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("a.jpg"))));
    EXPECT_EQ(listed(), QStringList {QStringLiteral("a.jpg")});
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[0].Text.startsWith(QStringLiteral("Cannot delete the selected picture, maybe it is using.\n\n")));
    // The fixed text with its two line breaks is 56 characters long, so more than 60 means that at
    // least five characters of a reason follow.
    EXPECT_GT(boxes[0].Text.size(), 60) << "the reason follows";
    EXPECT_EQ(boxes[0].Caption, QStringLiteral("Delete Picture"));
    EXPECT_TRUE(boxes[1].Text.startsWith(QStringLiteral("Cannot move the selected picture to the trash.\n\n")));
    // A failed move must take back its info record, or the trash would list a file that it does
    // not hold.
    EXPECT_TRUE(QDir(home.filePath(QStringLiteral("data/Trash/info"))).entryList(QDir::Files).isEmpty());
}

TEST_F(FileCommandsTest, AGifPlaysAgainAfterAFailedOrCancelledDelete)
{
    std::vector<QImage> frames;
    // Three plain frames with hues 0, 100 and 200. More than one frame is needed, as a
    // single-frame GIF does not play.
    for (int i = 0; i < 3; ++i) {
        QImage frame(20, 10, QImage::Format_RGB32);
        frame.fill(QColor::fromHsv(i * 100, 200, 200));
        frames.push_back(frame);
    }
    QFile out(dir.filePath(QStringLiteral("anim.gif")));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(EncodeGifAnimation(frames, {10, 10, 10}));
    out.close();
    ASSERT_GE(select(QStringLiteral("anim.gif")), 0);
    ASSERT_TRUE(w->GifPlayer().Playing());
    answer = false;
    w->FileCommands().pmiDelFileClick(false);
    EXPECT_TRUE(w->GifPlayer().Playing()) << "cancelled";
    answer = true;
    {
        // The inner block ends the lock before the last delete, which has to succeed. The skip
        // inside it leaves the whole test, so the rest does not run where the folder cannot be
        // locked.
        TLockedFolder lock(dir.path());
        if (!lock.Ok())
            GTEST_SKIP() << "the folder cannot be locked here";
        w->FileCommands().pmiDelFileClick(true);
        EXPECT_TRUE(w->GifPlayer().Playing()) << "failed";
    }
    // The folder is writable again, so this delete works: playback must end with the file, and the
    // list is left empty.
    w->FileCommands().pmiDelFileClick(true);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("anim.gif"))));
    EXPECT_FALSE(w->GifPlayer().Playing());
    EXPECT_TRUE(listed().isEmpty());
}

TEST_F(FileCommandsTest, OpenAndEditStartTheTypesApplicationsWithTheExactPath)
{
    // Spaces, a semicolon and "$(y)" would be split or run if the path went through a shell. The
    // application must get the whole path as one argument.
    const QString name = QStringLiteral("a;rm -rf x $(y).jpg");
    const QString file = copyIn(QStringLiteral("camera/Canon_40D.jpg"), name);
    ASSERT_GE(select(name), 0);
    // A new record file before each start, so that the arguments of an earlier start cannot be
    // taken for those of this one.
    QString argv = TPrivateDesktop::Get().NewArgvFile();
    w->Commands->pmiShellOpen->trigger();
    EXPECT_EQ(TPrivateDesktop::WaitForArgv(argv), (QStringList {QStringLiteral("viewer"), file}));
    argv = TPrivateDesktop::Get().NewArgvFile();
    w->Commands->pmiShellEdit->trigger();
    EXPECT_EQ(TPrivateDesktop::WaitForArgv(argv), (QStringList {QStringLiteral("editor"), file}));
    // A double click on a thumbnail opens as "&Open" does.
    argv = TPrivateDesktop::Get().NewArgvFile();
    // The signal is sent directly instead of simulating mouse clicks. Row 0 is the one picture in
    // the folder.
    Q_EMIT w->ThumbView->doubleClicked(w->ThumbView->model()->index(0, 0));
    EXPECT_EQ(TPrivateDesktop::WaitForArgv(argv), (QStringList {QStringLiteral("viewer"), file}));
    // The message after the check is evaluated just when the check fails, that is when boxes is
    // not empty, so front() is valid there.
    EXPECT_TRUE(boxes.empty()) << boxes.front().Text.toStdString();
}

TEST_F(FileCommandsTest, OpeningATypeWithoutApplicationSaysSo)
{
    // The private desktop has no application for this type. Opening and editing must each report
    // that, which makes two boxes.
    QFile out(dir.filePath(QStringLiteral("a.bmp")));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(EncodeBmp24(SolidBitmap(4, 3, {9, 8, 7})));
    out.close();
    ASSERT_GE(select(QStringLiteral("a.bmp")), 0);
    w->Commands->pmiShellOpen->trigger();
    w->Commands->pmiShellEdit->trigger();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[0].Text.startsWith(QStringLiteral("No application is registered for ")))
        << boxes[0].Text.toStdString();
    EXPECT_EQ(boxes[0].Caption, QStringLiteral("Error"));
}

TEST_F(FileCommandsTest, OpenCurrentFolderStartsTheFolderApplication)
{
    copyIn(QStringLiteral("camera/Canon_40D.jpg"), QStringLiteral("a.jpg"));
    ASSERT_GE(select(QStringLiteral("a.jpg")), 0);
    const QString argv = TPrivateDesktop::Get().NewArgvFile();
    w->Commands->pmiShellOpenDir->trigger();
    const QStringList got = TPrivateDesktop::WaitForArgv(argv);
    ASSERT_EQ(got.size(), 2);
    // Both paths are cleaned first, so a trailing slash on one side does not count as a
    // difference.
    EXPECT_EQ(QDir::cleanPath(got[1]), QDir::cleanPath(w->VornDirFileTree1->GetSelectedPath()));
}

TEST_F(FileCommandsTest, OpenWithListsTheRegisteredApplicationsAndStartsTheChosenOne)
{
    // The quote in the name has to reach the application unchanged, like the special characters in
    // the test of Open and Edit.
    const QString file = copyIn(QStringLiteral("camera/Canon_40D.jpg"), QStringLiteral("it's.jpg"));
    ASSERT_GE(select(QStringLiteral("it's.jpg")), 0);
    QStringList shown;
    QString preselected;
    onDialog = [&](QDialog& dialog) {
        auto* form = qobject_cast<TfOpenAs*>(&dialog);
        if (!form)
            return int(QDialog::Rejected);
        for (int i = 0; i < form->lbApps->count(); ++i)
            shown.append(form->lbApps->item(i)->text());
        // Read before SelectApp changes the choice. The viewer is preselected and the editor
        // chosen, so the start below shows that the choice counts and not the default.
        preselected = form->SelectedAppId();
        form->SelectApp(QStringLiteral("mirel-test-editor.desktop"));
        return int(QDialog::Accepted);
    };
    const QString argv = TPrivateDesktop::Get().NewArgvFile();
    w->Commands->pmiOpenAs->trigger();
    EXPECT_TRUE(shown.contains(QStringLiteral("Test Viewer")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Test Editor")));
    EXPECT_FALSE(shown.contains(QStringLiteral("Test Uri")));
    EXPECT_EQ(preselected, QStringLiteral("mirel-test-viewer.desktop"));
    EXPECT_EQ(TPrivateDesktop::WaitForArgv(argv), (QStringList {QStringLiteral("editor"), file}));

    // Cancelled: nothing starts.
    onDialog = [](QDialog&) { return int(QDialog::Rejected); };
    const QString none = TPrivateDesktop::Get().NewArgvFile();
    w->Commands->pmiOpenAs->trigger();
    // A start that must not happen cannot be waited for, so the test gives it 300 ms to leave its
    // record. NewArgvFile hands out a path where no file exists yet.
    QTest::qWait(300);
    EXPECT_FALSE(QFile::exists(none));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FileCommandsTest, FolderPropertiesCountNestedFilesInTheBackground)
{
    // Creates both folders in one call. The sizes below add up to 100 + 20 + 3 = 123 bytes in
    // three files, and the two folders are "sub" and "deeper"; the opened folder itself is not
    // counted.
    QDir().mkpath(dir.filePath(QStringLiteral("sub/deeper")));
    for (const auto& [name, size] :
        {std::pair {"sub/one.bin", 100}, std::pair {"sub/deeper/two.bin", 20}, std::pair {"three.bin", 3}}) {
        QFile out(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(size, 'x'));
    }
    w->OpenFolder(dir.path());
    w->Commands->pmiDirProp->trigger();
    // The dialog is modeless, so it does not pass through OnExecDialog and has to be found among
    // the window's children.
    auto* dialog = w->findChild<TfProperties*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isModal());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->Counting(); }, 10000));
    // A short extra wait after Counting() turns false, so that a pending update of the shown
    // values can still arrive.
    QTest::qWait(150);
    EXPECT_EQ(dialog->Value(QStringLiteral("Size")), QStringLiteral("123 bytes"));
    EXPECT_EQ(dialog->Value(QStringLiteral("Contains")), QStringLiteral("3 files, 2 folders"));
    EXPECT_EQ(dialog->Value(QStringLiteral("Name")), QFileInfo(dir.path()).fileName());
    EXPECT_EQ(dialog->Value(QStringLiteral("Location")), QFileInfo(dir.path()).absolutePath());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Properties of ") + QFileInfo(dir.path()).fileName());
    EXPECT_TRUE(dialog->Value(QStringLiteral("Type")).contains(QStringLiteral("inode/directory")));
    EXPECT_TRUE(dialog->Value(QStringLiteral("Permissions")).startsWith(QLatin1Char('d')));
    dialog->close();
    // qWait also runs deferred deletes. After it the dialog pointer must not be used, so the check
    // looks for a child of that type again.
    QTest::qWait(10);
    EXPECT_EQ(w->findChild<TfProperties*>(), nullptr) << "closing frees the dialog";
}

TEST_F(FileCommandsTest, FilePropertiesShowAPicturesSizeAndFormat)
{
    const QString file = copyIn(QStringLiteral("camera/Canon_40D.jpg"), QStringLiteral("a.jpg"));
    ASSERT_GE(select(QStringLiteral("a.jpg")), 0);
    w->Commands->actFileProp->trigger();
    auto* dialog = w->findChild<TfProperties*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Value(QStringLiteral("Name")), QStringLiteral("a.jpg"));
    EXPECT_EQ(dialog->Value(QStringLiteral("Location")), dir.path());
    EXPECT_TRUE(dialog->Value(QStringLiteral("Type")).contains(QStringLiteral("image/jpeg")));
    EXPECT_EQ(dialog->Value(QStringLiteral("Dimensions")), QStringLiteral("100 x 68 pixels"));
    EXPECT_EQ(dialog->Value(QStringLiteral("Format")), QStringLiteral("JPEG"));
    // The size is formatted by the locale, with its group separators, so the expected number has
    // to go through QLocale too.
    EXPECT_TRUE(dialog->Value(QStringLiteral("Size")).contains(QLocale().toString(QFileInfo(file).size())))
        << dialog->Value(QStringLiteral("Size")).toStdString();
    EXPECT_EQ(dialog->Value(QStringLiteral("Permissions")), QStringLiteral("-rw------- (600)"));
    EXPECT_FALSE(dialog->Value(QStringLiteral("Owner")).isEmpty());
    // Removed by hand so that the findChild below can return just the dialog opened by the next
    // command.
    delete dialog;
    // The picture popup's item shows the shown file.
    w->Commands->pmiGraphicProp->trigger();
    dialog = w->findChild<TfProperties*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Value(QStringLiteral("Name")), QStringLiteral("a.jpg"));
}

TEST_F(FileCommandsTest, AllFileInformationAddsUpEveryListedPicture)
{
    copyIn(QStringLiteral("camera/Canon_40D.jpg"), QStringLiteral("a.jpg"));
    copyIn(QStringLiteral("camera/Nikon_D70.jpg"), QStringLiteral("b.jpg"));
    copyIn(QStringLiteral("camera/Pentax_K10D.jpg"), QStringLiteral("c.jpg"));
    w->OpenFolder(dir.path());
    // The expected sum comes from the files themselves, so the test holds when the sample pictures
    // change.
    qint64 total = 0;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        total += QFileInfo(dir.filePath(QString::fromLatin1(name))).size();
    w->Commands->pmiMultiProps->trigger();
    EXPECT_EQ(w->StatusBar1->PanelText(0), QStringLiteral("Pictures Statistic is Over"));
    auto* dialog = w->findChild<TfProperties*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Value(QStringLiteral("Files")), QStringLiteral("3"));
    EXPECT_EQ(dialog->Value(QStringLiteral("Location")), dir.path());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->Counting(); }, 10000));
    QTest::qWait(150);
    EXPECT_TRUE(
        dialog->Value(QStringLiteral("Size")).contains(QStringLiteral("(%1 bytes)").arg(QLocale().toString(total))))
        << dialog->Value(QStringLiteral("Size")).toStdString();
    // The three files share one type, so its entry ends with the count 3.
    EXPECT_TRUE(dialog->Value(QStringLiteral("Types")).endsWith(QStringLiteral(" (3)")))
        << dialog->Value(QStringLiteral("Types")).toStdString();
}

TEST_F(FileCommandsTest, AllFileInformationOfAnEmptyListDoesNothing)
{
    w->OpenFolder(dir.path());
    w->Commands->pmiMultiProps->trigger();
    EXPECT_EQ(w->findChild<TfProperties*>(), nullptr);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FileCommandsTest, BrowseOpensTheChosenFolder)
{
    QDir().mkpath(dir.filePath(QStringLiteral("chosen")));
    copyIn(QStringLiteral("camera/Canon_40D.jpg"), QStringLiteral("chosen/a.jpg"));
    // A last folder that does not exist: the dialog must start somewhere else, which the check on
    // start shows.
    w->FLastPicDir = dir.filePath(QStringLiteral("gone"));
    QString title;
    QString start;
    onDialog = [&](QDialog& dialog) {
        auto* browse = qobject_cast<QFileDialog*>(&dialog);
        if (!browse)
            return int(QDialog::Rejected);
        title = browse->windowTitle();
        start = browse->directory().path();
        // The dialog is first moved to the parent folder, so that "chosen" can then be selected as
        // an entry in it.
        browse->setDirectory(dir.path());
        browse->selectFile(dir.filePath(QStringLiteral("chosen")));
        return int(QDialog::Accepted);
    };
    w->Commands->actOpenDir->trigger();
    EXPECT_EQ(title, QStringLiteral("Select Picture Folder: "));
    EXPECT_NE(start, dir.filePath(QStringLiteral("gone")));
    // The folder is remembered with a trailing slash. Cancelling the second dialog below must
    // leave this value as it is.
    EXPECT_EQ(w->FLastPicDir, dir.filePath(QStringLiteral("chosen/")));
    EXPECT_EQ(listed(), QStringList {QStringLiteral("a.jpg")});

    onDialog = [](QDialog&) { return int(QDialog::Rejected); };
    w->Commands->actOpenDir->trigger();
    EXPECT_EQ(w->FLastPicDir, dir.filePath(QStringLiteral("chosen/")));
}

} // namespace
