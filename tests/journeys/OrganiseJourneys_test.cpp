// Journeys that change picture files where they lie: "Apply Rotation to
// File" from the thumbnail pop-up menu and the Adjust menu, with the
// question about partial edge blocks, renaming in place, and copying and
// moving into another folder.
#include <memory>

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include "app/FullScreen.h"
#include "app/MainCommands.h"
#include "browse/VornThumbView.h"
#include "common/TestSupport.h"
#include "imaging/ExifTestSupport.h"
#include "imaging/ThumbnailCache.h"
#include "journeys/JourneyTest.h"
#include "shell/FileTransfer.h"
#include "shell/MarkerFile.h"

namespace {

QByteArray Jpegtran(const QStringList& args, const QString& source)
{
    QProcess process;
    process.start(QStringLiteral("jpegtran"), QStringList{QStringLiteral("-copy"), QStringLiteral("all")} << args
                                                                                                       << source);
    process.waitForFinished(60000);
    return process.readAllStandardOutput();
}

class OrganiseJourneys : public JourneyTest {
protected:
    // A 480x352 camera picture (whole 16x16 blocks) stored turned left:
    // EXIF orientation 6.
    QString TurnedLeft(const QString& folder, const QString& name)
    {
        const QString path = folder + QLatin1Char('/') + name;
        EXPECT_TRUE(WriteTestFile(path, Jpegtran({QStringLiteral("-crop"), QStringLiteral("480x352+0+0")},
                                             TestDataPath(QStringLiteral("camera/Canon_PowerShot_S40.jpg")))));
        QProcess::execute(QStringLiteral("exiftool"), {QStringLiteral("-q"), QStringLiteral("-n"),
                                                      QStringLiteral("-overwrite_original"),
                                                      QStringLiteral("-Orientation=6"), path});
        EXPECT_EQ(ExifTool(path, QStringLiteral("Orientation")), QStringLiteral("6"));
        return path;
    }
};

} // namespace

// The shown picture, stored turned: a right click on its thumbnail and the
// pop-up's item turn the file itself, and the picture area shows the file
// as it now is, upright without any turn of its own.
TEST_F(OrganiseJourneys, ApplyRotationFromTheThumbnailMenuTurnsTheFile)
{
    const QString folder = MakeFolder(QStringLiteral("turn"), {QStringLiteral("b.jpg=camera/Nikon_D70.jpg")});
    const QString a = TurnedLeft(folder, QStringLiteral("a.jpg"));
    const QByteArray expected = ScanData(Jpegtran({QStringLiteral("-rotate"), QStringLiteral("90")}, a));
    Start({a});
    ASSERT_EQ(ShownFile(), a);
    ASSERT_EQ(W().FOrientation, 6);

    User().RightClickThumb(QStringLiteral("a.jpg"));
    QAction* item = W().Commands->pmPreview->findChild<QAction*>(QStringLiteral("ApplyRotation2"));
    ASSERT_NE(item, nullptr);
    User().ClickOpenMenuItem(item);
    User().Settle();

    EXPECT_EQ(ScanData(ReadTestFile(a)), expected);
    EXPECT_EQ(ExifTool(a, QStringLiteral("Orientation")), QStringLiteral("1"));
    EXPECT_EQ(ShownFile(), a);
    EXPECT_EQ(W().FOrientation, 1);
    EXPECT_EQ(W().FRotation, 0);
    EXPECT_EQ(W().FPicWidth, 352);
    EXPECT_EQ(W().FPicHeight, 480);
    EXPECT_EQ(Panel(0), QStringLiteral("Pictures turned in their files: 1"));
    EXPECT_EQ(ReadTestFile(folder + QStringLiteral("/b.jpg")), ReadTestFile(TestDataPath(QStringLiteral("camera/Nikon_D70.jpg"))))
        << "a picture that was not selected changed";
}

// A remembered rotation of a picture whose height is not a multiple of its
// 8-pixel blocks: Cancel at the question leaves file and marker alone; OK
// drops the partial row and turns the file, and the marker goes.
TEST_F(OrganiseJourneys, PartialEdgeIsAskedAndCancelLeavesTheFile)
{
    const QString folder = MakeFolder(QStringLiteral("edge"), {QStringLiteral("c.jpg=camera/Canon_40D.jpg"),
                                                               QStringLiteral("d.jpg=camera/Nikon_D70.jpg")});
    const QString c = folder + QStringLiteral("/c.jpg");
    QFile::setPermissions(c, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(CreateMarkerFile(c + QStringLiteral("~90")));
    const QByteArray before = ReadTestFile(c);
    const QByteArray expected = ScanData(Jpegtran({QStringLiteral("-trim"), QStringLiteral("-rotate"), QStringLiteral("90")}, c));
    Start({folder + QStringLiteral("/d.jpg")});
    User().ClickThumb(QStringLiteral("c.jpg"));
    ASSERT_EQ(ShownFile(), c);
    ASSERT_EQ(W().FRotation, 90);

    QString question;
    User().WhenDialogShows([&](QWidget* box) {
        question = box->windowTitle();
        TUser::PressIn(box, Qt::Key_Escape);
    });
    User().MenuItemByKeys(W().Commands->miAdjust, W().Commands->miAdjust->findChild<QAction*>(QStringLiteral("ApplyRotation1")));
    ASSERT_TRUE(User().DialogAnswered());
    EXPECT_EQ(question, QStringLiteral("Apply Rotation to File"));
    EXPECT_EQ(ReadTestFile(c), before);
    EXPECT_TRUE(IsMarkerFile(c + QStringLiteral("~90")));

    User().WhenDialogShows([](QWidget* box) { TUser::PressIn(box, Qt::Key_Return); });
    User().RightClickThumb(QStringLiteral("c.jpg"));
    User().ClickOpenMenuItem(W().Commands->pmPreview->findChild<QAction*>(QStringLiteral("ApplyRotation2")));
    ASSERT_TRUE(User().DialogAnswered());
    User().Settle();
    EXPECT_EQ(ScanData(ReadTestFile(c)), expected);
    EXPECT_FALSE(QFile::exists(c + QStringLiteral("~90")));
    EXPECT_EQ(W().FRotation, 0);
    EXPECT_EQ(W().FPicWidth, 64);
    EXPECT_EQ(W().FPicHeight, 100);
}

// Shift+F2 opens the name of the selected picture for editing with the name
// part selected: typing keeps the extension. The marker moves with the
// file, the shared cached thumbnail of the old name goes, the list shows
// the new name in its place in the order, still selected, and the picture
// area follows. A taken name
// is refused and Escape leaves the name as it was.
TEST_F(OrganiseJourneys, RenameInPlaceWithShiftF2)
{
    const QString folder = MakeFolder(QStringLiteral("names"), {QStringLiteral("a.jpg=camera/Canon_40D.jpg"),
                                                                QStringLiteral("b.jpg=camera/Nikon_D70.jpg"),
                                                                QStringLiteral("c.jpg=camera/Pentax_K10D.jpg")});
    const QString a = folder + QStringLiteral("/a.jpg");
    ASSERT_TRUE(CreateMarkerFile(a + QStringLiteral("~90")));
    const QByteArray bytes = ReadTestFile(a);
    Start({folder + QStringLiteral("/b.jpg")});
    const TThumbnailCache cache;
    QImage upright(100, 68, QImage::Format_RGB32);
    upright.fill(Qt::gray);
    ASSERT_TRUE(cache.StoreNormal(a, TThumbnailCache::FileMTime(a), upright));
    User().ClickThumb(QStringLiteral("a.jpg"));
    ASSERT_EQ(ShownFile(), a);

    User().Press(QKeySequence(Qt::SHIFT | Qt::Key_F2));
    auto* edit = W().ThumbView->viewport()->findChild<QLineEdit*>(QStringLiteral("InPlaceEdit"));
    ASSERT_NE(edit, nullptr) << "no field to type the name into";
    EXPECT_EQ(edit->text(), QStringLiteral("a.jpg"));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("a"));
    User().Type(QStringLiteral("holiday"));
    User().Press(Qt::Key_Return);
    User().Settle();

    const QString renamed = folder + QStringLiteral("/holiday.jpg");
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_EQ(ReadTestFile(renamed), bytes);
    EXPECT_TRUE(IsMarkerFile(renamed + QStringLiteral("~90")));
    EXPECT_FALSE(QFile::exists(a + QStringLiteral("~90")));
    EXPECT_TRUE(cache.Lookup(a, QSize(100, 68), 0).isNull()) << "the old name's cached thumbnail stayed";
    EXPECT_EQ(Listed(), (QStringList{QStringLiteral("b.jpg"), QStringLiteral("c.jpg"), QStringLiteral("holiday.jpg")}));
    EXPECT_EQ(Selected(), QStringLiteral("holiday.jpg"));
    EXPECT_EQ(W().ThumbView->ItemFocused(), 2);
    EXPECT_EQ(ShownFile(), renamed);
    EXPECT_EQ(W().FRotation, 90);
    EXPECT_FALSE(W().FullScreen().Active()) << "Return in the field also went to the window";

    // A name that is taken.
    QString told;
    User().WhenDialogShows([&](QWidget* box) {
        told = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text();
        TUser::PressIn(box, Qt::Key_Return);
    });
    User().Press(QKeySequence(Qt::SHIFT | Qt::Key_F2));
    User().Type(QStringLiteral("c"));
    User().Press(Qt::Key_Return);
    ASSERT_TRUE(User().DialogAnswered());
    EXPECT_EQ(told, QStringLiteral("A file named c.jpg exists already."));
    EXPECT_EQ(ReadTestFile(renamed), bytes);
    EXPECT_EQ(ReadTestFile(folder + QStringLiteral("/c.jpg")), ReadTestFile(TestDataPath(QStringLiteral("camera/Pentax_K10D.jpg"))));

    // Escape.
    User().Press(QKeySequence(Qt::SHIFT | Qt::Key_F2));
    User().Type(QStringLiteral("other"));
    User().Press(Qt::Key_Escape);
    User().Settle();
    EXPECT_TRUE(QFile::exists(renamed));
    EXPECT_EQ(Listed().last(), QStringLiteral("holiday.jpg"));
    EXPECT_EQ(W().ThumbView->viewport()->findChild<QLineEdit*>(QStringLiteral("InPlaceEdit")), nullptr);

    // Back up to the front of the list; the next picture is then the one after it there.
    User().Press(QKeySequence(Qt::SHIFT | Qt::Key_F2));
    User().Type(QStringLiteral("a0"));
    User().Press(Qt::Key_Return);
    User().Settle();
    EXPECT_EQ(Listed(), (QStringList{QStringLiteral("a0.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")}));
    EXPECT_EQ(Selected(), QStringLiteral("a0.jpg"));
    EXPECT_EQ(W().ThumbView->ItemFocused(), 0);
    User().Press(Qt::Key_F5);
    User().Settle();
    EXPECT_EQ(ShownFile(), folder + QStringLiteral("/b.jpg"));
}

// A copy onto another file system (a tmpfs) from the thumbnail pop-up, then
// a move from the File menu by keys into the same folder, where the chooser
// starts now, onto a name that is taken there: Keep Both keeps the old file
// and stores the moved one as "b (2).jpg"; the moved picture leaves the list
// and its neighbour is shown.
TEST_F(OrganiseJourneys, CopyToAnotherVolumeAndMoveOntoATakenName)
{
    std::unique_ptr<QTemporaryDir> other;
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        other = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/mirel-journey-XXXXXX"));
    if (!other || !other->isValid() || TFileTransfer::SameFileSystem(other->path(), Root.path()))
        GTEST_SKIP() << "no second file system (tmpfs) to copy to";
    const QString target = other->path();
    const QString folder = MakeFolder(QStringLiteral("src"), {QStringLiteral("a.jpg=camera/Canon_40D.jpg"),
                                                              QStringLiteral("b.jpg=camera/Nikon_D70.jpg"),
                                                              QStringLiteral("c.jpg=camera/Pentax_K10D.jpg")});
    ASSERT_TRUE(CreateMarkerFile(folder + QStringLiteral("/a.jpg~90")));
    const QByteArray a = ReadTestFile(folder + QStringLiteral("/a.jpg"));
    const QByteArray b = ReadTestFile(folder + QStringLiteral("/b.jpg"));
    Start({folder + QStringLiteral("/a.jpg")});

    QString chooser;
    User().WhenDialogShows([&](QWidget* dialog) {
        chooser = dialog->objectName();
        TUser::EnterFileName(dialog, target);
    });
    User().RightClickThumb(QStringLiteral("a.jpg"));
    User().ClickOpenMenuItem(W().Commands->pmPreview->findChild<QAction*>(QStringLiteral("CopyTo2")));
    ASSERT_TRUE(User().DialogAnswered());
    EXPECT_EQ(chooser, QStringLiteral("dlgTransferFolder"));
    EXPECT_EQ(ReadTestFile(target + QStringLiteral("/a.jpg")), a);
    EXPECT_TRUE(IsMarkerFile(target + QStringLiteral("/a.jpg~90"))) << "the remembered rotation stayed behind";
    EXPECT_EQ(ReadTestFile(folder + QStringLiteral("/a.jpg")), a);
    EXPECT_EQ(Listed(), (QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")}));
    EXPECT_EQ(Panel(0), QStringLiteral("Pictures copied: 1"));

    ASSERT_TRUE(WriteTestFile(target + QStringLiteral("/b.jpg"), "OLD"));
    User().ClickThumb(QStringLiteral("b.jpg"));
    ASSERT_EQ(ShownFile(), folder + QStringLiteral("/b.jpg"));
    QString startedAt;
    QString clash;
    User().WhenDialogShows([&](QWidget* dialog) {
        startedAt = static_cast<QFileDialog*>(dialog)->directory().absolutePath();
        User().WhenDialogShows([&](QWidget* box) {
            clash = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text();
            TUser::ClickIn(box->findChild<QPushButton*>(QStringLiteral("btnKeepBoth")));
        });
        TUser::EnterFileName(dialog, target);
    });
    User().MenuItemByKeys(W().Commands->miFile, W().Commands->miFile->findChild<QAction*>(QStringLiteral("MoveTo1")));
    ASSERT_TRUE(User().DialogAnswered());
    ASSERT_TRUE(User().DialogAnswered());
    User().Settle();
    EXPECT_EQ(startedAt, target) << "the chooser did not start at the last target";
    EXPECT_EQ(clash, QStringLiteral("A file named b.jpg exists already in the target folder."));
    EXPECT_EQ(ReadTestFile(target + QStringLiteral("/b.jpg")), QByteArray("OLD"));
    EXPECT_EQ(ReadTestFile(target + QStringLiteral("/b (2).jpg")), b);
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/b.jpg")));
    EXPECT_EQ(Listed(), (QStringList{QStringLiteral("a.jpg"), QStringLiteral("c.jpg")}));
    EXPECT_EQ(ShownFile(), folder + QStringLiteral("/c.jpg"));
    EXPECT_EQ(Panel(0), QStringLiteral("Pictures moved: 1"));
}

