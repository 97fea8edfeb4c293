// "Show Archives as Folders" in the real main window, offscreen: off by
// default; on, an archive chosen in the tree lists its pictures, their
// thumbnails come from extracted members and the picture view shows them;
// off again, the tree goes back to the folder holding the archive.
#include <sys/stat.h>
#include <memory>

#include <QAction>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "app/IniFile.h"
#include "app/MainCommands.h"
#include "app/fMain.h"
#include "archive/Zippers.h"
#include "browse/VornDirFileTree.h"
#include "browse/VornThumbView.h"
#include "common/ArchiveFixtures.h"
#include "common/TestSupport.h"

namespace {

// Each test gets a window of its own, a folder "photos" holding nothing but set.zip, and a plugin
// folder with a single archive plugin.
class ArchiveFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Root = Dir.path() + QLatin1Char('/');
        // The window's extraction folder goes below a temporary folder of the test.
        FOldTemp = qgetenv("TMPDIR");
        // The folder has to exist and TMPDIR has to name it before the window is made further
        // down. Dir itself was created earlier and lies in the usual temporary place.
        QDir().mkpath(Root + QStringLiteral("tmp"));
        qputenv("TMPDIR", (Root + QStringLiteral("tmp")).toUtf8());
        const QString plugins = Root + QStringLiteral("plugins/");
        QDir().mkpath(plugins);
        // The plugin gets a folder to itself, so the count of zippers checked below depends on
        // this one file alone.
        ASSERT_TRUE(QFile::copy(QStringLiteral(MIREL_ARKONA_PATH), plugins + QStringLiteral("Arkona.so")));
        MakePictureTree(Root + QStringLiteral("src"));
        QDir().mkpath(Root + QStringLiteral("photos"));
        // Two pictures, a folder and a text file: the archive should list 2 items at its top
        // level, as notes.txt is no picture and c.jpg lies inside day1.
        ASSERT_TRUE(MakeArchive(Root + QStringLiteral("photos/set.zip"), Root + QStringLiteral("src"),
            {QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("day1"), QStringLiteral("notes.txt")}));

        w = std::make_unique<TfMain>(false);
        // Searching sub folders starts switched on. Off, the counts in the tests cover just the
        // chosen folder: 2 for the archive, without day1/c.jpg.
        w->Commands->actSearchSubDir->setChecked(false);
        w->resize(900, 700);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        w->VornDirFileTree1->SetZipperPath(plugins);
        // Called after the path is set, so that the plugins are looked for in the test's folder.
        w->VornDirFileTree1->NeedZippers();
        ASSERT_NE(w->VornDirFileTree1->Zippers(), nullptr);
        ASSERT_GT(w->VornDirFileTree1->Zippers()->Count(), 0);
    }
    void TearDown() override
    {
        // The window goes first, while TMPDIR still names the folder it was started with; only
        // then is the old value put back.
        w.reset();
        qputenv("TMPDIR", FOldTemp);
    }

    // Chooses Path in the tree, as a click does.
    void Choose(const QString& path) { w->OpenFolder(path); }

    QTemporaryDir Dir;
    QString Root;
    QByteArray FOldTemp;
    std::unique_ptr<TfMain> w;
};

TEST_F(ArchiveFolders, OptionIsOffByDefaultAndInTheViewMenu)
{
    QAction* action = w->Commands->actShowArchives;
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->objectName(), QStringLiteral("actShowArchives"));
    EXPECT_EQ(action->text(), QStringLiteral("Show &Archives as Folders"));
    EXPECT_TRUE(action->isCheckable());
    EXPECT_FALSE(action->isChecked());
    // The menu holds an action of its own, named ShowArchives1, beside the command
    // actShowArchives; both are looked up by object name.
    const auto* item = w->Commands->miView->findChild<QAction*>(QStringLiteral("ShowArchives1"));
    ASSERT_NE(item, nullptr) << "the View menu has the item";
    EXPECT_TRUE(w->Commands->miView->actions().contains(item));
    EXPECT_FALSE(w->VornDirFileTree1->Options().testFlag(vdfFindZip));
    Choose(Root + QStringLiteral("photos/"));
    // The folder does contain set.zip, so no children means that the archive is not offered as a
    // folder.
    EXPECT_EQ(w->VornDirFileTree1->Selected()->childCount(), 0);
}

TEST_F(ArchiveFolders, ArchiveListsItsPicturesAndShowsThem)
{
    Choose(Root + QStringLiteral("photos/"));
    w->Commands->actShowArchives->trigger();
    ASSERT_TRUE(w->Commands->actShowArchives->isChecked());
    EXPECT_TRUE(w->VornDirFileTree1->Options().testFlag(vdfFindZip));

    Choose(Root + QStringLiteral("photos/set.zip"));
    EXPECT_EQ(w->VornDirFileTree1->Selected()->text(0), QStringLiteral("set.zip"));
    // The bar separates the archive's path from the path inside it: "set.zip|" is its top level
    // and "set.zip|day1/" the folder within.
    EXPECT_EQ(w->ThumbView->ImageDir(), Root + QStringLiteral("photos/set.zip|"));
    ASSERT_EQ(w->ThumbView->Count(), 2);
    EXPECT_EQ(w->ThumbView->ItemCaption(0), QStringLiteral("a.jpg"));

    // Thumbnails come from the extracted members.
    QImage painted(w->ThumbView->viewport()->size(), QImage::Format_RGB32);
    // Rendering into an image paints the items once, without waiting for the window system to do
    // so.
    w->ThumbView->viewport()->render(&painted);
    // Ends on success or failure, so a failed thumbnail is reported at once and not after the full
    // 10 seconds; the assertion after it tells the two apart.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const auto* info = w->ThumbView->FileInfos()[1];
        return info->Thumbnail.has_value() || info->ThumbFailed;
    }, 10000));
    ASSERT_TRUE(w->ThumbView->FileInfos()[1]->Thumbnail.has_value());
    EXPECT_FALSE(w->ThumbView->FileInfos()[1]->Thumbnail->isNull());

    // The picture view shows a member.
    w->ThumbView->SetItemIndex(1);
    w->ThumbView->SetSelected(1, true);
    EXPECT_GT(w->FDispBitmap.Width(), 0);
    // The current path must name a real extracted file: it ends in the member's name, has no bar
    // in it, and its bytes equal those of the source picture.
    EXPECT_TRUE(w->FCurFilePath.endsWith(QStringLiteral("/b.jpg")));
    EXPECT_FALSE(w->FCurFilePath.contains(QLatin1Char('|')));
    EXPECT_EQ(ReadTestFile(w->FCurFilePath), ReadTestFile(Root + QStringLiteral("src/b.jpg")));

    // A folder inside the archive.
    Choose(Root + QStringLiteral("photos/set.zip|day1/"));
    EXPECT_EQ(w->ThumbView->ImageDir(), Root + QStringLiteral("photos/set.zip|day1/"));
    ASSERT_EQ(w->ThumbView->Count(), 1);
    EXPECT_EQ(w->ThumbView->ItemCaption(0), QStringLiteral("c.jpg"));
}

TEST_F(ArchiveFolders, TurningTheOptionOffLeavesTheArchive)
{
    w->Commands->actShowArchives->trigger();
    // The window stands two levels down, in a folder inside the archive, when the option is
    // switched off.
    Choose(Root + QStringLiteral("photos/set.zip|day1/"));
    ASSERT_EQ(w->ThumbView->Count(), 1);
    w->Commands->actShowArchives->trigger();
    EXPECT_FALSE(w->VornDirFileTree1->Options().testFlag(vdfFindZip));
    EXPECT_EQ(w->VornDirFileTree1->GetSelectedPath(), Root + QStringLiteral("photos/"));
    // The tree falls back to "photos/", which holds only the archive, so there are no pictures to
    // list.
    EXPECT_EQ(w->ThumbView->Count(), 0);
    EXPECT_EQ(w->VornDirFileTree1->Selected()->childCount(), 0);
}

TEST(ArchiveFoldersSettings, OptionIsSavedInTheViewSection)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("mirel.ini"));
    // Both rounds share one settings file. The first window starts with the option off and turns
    // it on; the second must start with it on, as read from the file, and turns it off.
    for (bool on : {true, false}) {
        {
            TfMain w(true, file, {dir.path()});
            w.show();
            // The option is read only after start-up has finished.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !w.StartupBusy(); }, 30000));
            EXPECT_EQ(w.Commands->actShowArchives->isChecked(), !on);
            EXPECT_EQ(w.VornDirFileTree1->Options().testFlag(vdfFindZip), !on);
            w.Commands->actShowArchives->trigger();
        }
        // The window is destroyed by the end of the inner block, before the file is read. The
        // default passed below is the wrong answer on purpose, so a missing entry fails the test.
        TIniFile ini(file);
        EXPECT_EQ(ini.ReadBool(QStringLiteral("View"), QStringLiteral("ShowArchives"), !on), on);
    }
}

} // namespace
