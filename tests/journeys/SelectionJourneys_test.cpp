// Journeys with several thumbnails selected: chosen by Ctrl+click,
// Shift+click, Shift+arrows and Ctrl+A while the shown picture follows the
// current thumbnail; moved together into another folder through the File
// menu, copied onto taken names answered once for all, a long move
// cancelled half-way in its progress window, several JPEGs turned in their
// files at once (and a long run of turns cancelled), and several deleted
// after one question.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include "app/MainCommands.h"
#include "browse/VornThumbView.h"
#include "common/TestSupport.h"
#include "imaging/ExifTestSupport.h"
#include "journeys/JourneyTest.h"
#include "shell/MarkerFile.h"

namespace {

class SelectionJourneys : public JourneyTest {
protected:
    QAction* MenuItem(QMenu* menu, const char* name) { return menu->findChild<QAction*>(QLatin1String(name)); }

    // Answers the folder chooser of Copy To / Move To by typing Target.
    void ChooseFolderWhenAsked(const QString& target, const std::function<void()>& then = nullptr)
    {
        User().WhenDialogShows([this, target, then](QWidget* dialog) {
            if (then)
                then();
            TUser::EnterFileName(dialog, target);
        });
    }
    // Answers the next message box with Escape after 0.7 s, having kept
    // its text in Text: past a progress window's 500 ms, so that a run
    // half-way through is expected to take as long again and its window
    // shows. That window's Cancel is clicked the moment it shows; Cancelled
    // says it was.
    void EscapeLateThenCancel(const QString& progress, QString& text, bool& cancelled)
    {
        User().WhenDialogShows([&text](QWidget* box) {
            text = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text();
            QTest::qWait(700);
            TUser::PressIn(box, Qt::Key_Escape);
        });
        User().WhenWindowShowsAtOnce(
            progress,
            [](QWidget* window) {
                auto* cancel = window->findChild<QPushButton*>();
                ASSERT_NE(cancel, nullptr);
                TUser::ClickIn(cancel);
            },
            &cancelled);
    }
};

} // namespace

// A plain click picks one picture; Shift+click takes the range up to the
// clicked one and shows it; Ctrl+click takes one out (the shown picture
// stays) and adds another (which is shown). Move To Folder from the File
// menu by keys moves the three together: they leave the list without a new
// listing and the picture that took the first one's place is shown. Then
// Shift+Right extends by one, Ctrl+A takes all without changing the shown
// picture, and a plain arrow goes back to one.
TEST_F(SelectionJourneys, PicturesChosenByClicksMoveTogether)
{
    const QString folder = MakeFolder(QStringLiteral("pick"),
        {QStringLiteral("a.jpg=camera/Canon_40D.jpg"), QStringLiteral("b.jpg=camera/Nikon_D70.jpg"),
            QStringLiteral("c.jpg=camera/Pentax_K10D.jpg"), QStringLiteral("d.jpg=camera/Sony_HDR-HC3.jpg"),
            QStringLiteral("e.jpg=camera/Olympus_C8080WZ.jpg"), QStringLiteral("f.jpg=camera/Kodak_CX7530.jpg")});
    const QString target = MakeFolder(QStringLiteral("kept"));
    const auto in = [&](const QString& dir, const char* name) { return dir + QLatin1Char('/') + QLatin1String(name); };
    const QByteArray b = ReadTestFile(in(folder, "b.jpg"));
    const QByteArray d = ReadTestFile(in(folder, "d.jpg"));
    const QByteArray f = ReadTestFile(in(folder, "f.jpg"));
    Start({in(folder, "a.jpg")});

    User().ClickThumb(QStringLiteral("b.jpg"));
    EXPECT_EQ(SelectedAll(), QStringList({QStringLiteral("b.jpg")}));
    EXPECT_EQ(ShownFile(), in(folder, "b.jpg"));
    User().ShiftClickThumb(QStringLiteral("d.jpg"));
    EXPECT_EQ(SelectedAll(), QStringList({QStringLiteral("b.jpg"), QStringLiteral("c.jpg"), QStringLiteral("d.jpg")}));
    EXPECT_EQ(ShownFile(), in(folder, "d.jpg"));
    User().CtrlClickThumb(QStringLiteral("c.jpg"));
    EXPECT_EQ(SelectedAll(), QStringList({QStringLiteral("b.jpg"), QStringLiteral("d.jpg")}));
    EXPECT_EQ(ShownFile(), in(folder, "d.jpg")) << "taking a picture out of the selection showed another";
    User().CtrlClickThumb(QStringLiteral("f.jpg"));
    ASSERT_EQ(SelectedAll(), QStringList({QStringLiteral("b.jpg"), QStringLiteral("d.jpg"), QStringLiteral("f.jpg")}));
    EXPECT_EQ(ShownFile(), in(folder, "f.jpg"));
    EXPECT_EQ(Selected(), QStringLiteral("f.jpg"));

    ChooseFolderWhenAsked(target);
    User().MenuItemByKeys(W().Commands->miFile, MenuItem(W().Commands->miFile, "MoveTo1"));
    ASSERT_TRUE(User().DialogAnswered());
    User().Settle();
    EXPECT_EQ(ReadTestFile(in(target, "b.jpg")), b);
    EXPECT_EQ(ReadTestFile(in(target, "d.jpg")), d);
    EXPECT_EQ(ReadTestFile(in(target, "f.jpg")), f);
    for (const char* name : {"b.jpg", "d.jpg", "f.jpg"})
        EXPECT_FALSE(QFile::exists(in(folder, name))) << name;
    EXPECT_EQ(QDir(target).entryList(QDir::Files).size(), 3);
    EXPECT_EQ(Listed(), QStringList({QStringLiteral("a.jpg"), QStringLiteral("c.jpg"), QStringLiteral("e.jpg")}));
    EXPECT_EQ(SelectedAll(), QStringList({QStringLiteral("c.jpg")}));
    EXPECT_EQ(ShownFile(), in(folder, "c.jpg"));
    EXPECT_EQ(Panel(0), QStringLiteral("Pictures moved: 3"));
    EXPECT_EQ(Panel(2), QStringLiteral("3 Pieces"));

    User().Press(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(SelectedAll(), QStringList({QStringLiteral("c.jpg"), QStringLiteral("e.jpg")}));
    EXPECT_EQ(ShownFile(), in(folder, "e.jpg"));
    User().Press(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(SelectedAll(), QStringList({QStringLiteral("c.jpg")}));
    EXPECT_EQ(ShownFile(), in(folder, "c.jpg")) << "the shown picture did not follow the current one back";
    User().Press(QKeySequence(QKeySequence::SelectAll));
    EXPECT_EQ(SelectedAll(), Listed());
    EXPECT_EQ(ShownFile(), in(folder, "c.jpg"));
    User().Press(Qt::Key_Left);
    EXPECT_EQ(SelectedAll(), QStringList({QStringLiteral("a.jpg")}));
    EXPECT_EQ(ShownFile(), in(folder, "a.jpg"));
}

// Two selected pictures copied from the thumbnail pop-up into a folder that
// holds both names already: the question comes once, answered by keys with
// "Apply to all" and Replace, and both old files are replaced; the picture
// that was not selected is not copied.
TEST_F(SelectionJourneys, ReplaceForAllAnswersEveryTakenNameOfTheSelection)
{
    const QString folder = MakeFolder(QStringLiteral("src"),
        {QStringLiteral("a.jpg=camera/Canon_40D.jpg"), QStringLiteral("b.jpg=camera/Nikon_D70.jpg"),
            QStringLiteral("c.jpg=camera/Pentax_K10D.jpg")});
    const QString target = MakeFolder(QStringLiteral("dst"));
    ASSERT_TRUE(WriteTestFile(target + QStringLiteral("/a.jpg"), "OLD A"));
    ASSERT_TRUE(WriteTestFile(target + QStringLiteral("/b.jpg"), "OLD B"));
    Start({folder + QStringLiteral("/a.jpg")});
    User().ClickThumb(QStringLiteral("a.jpg"));
    User().ShiftClickThumb(QStringLiteral("b.jpg"));
    User().RightClickThumb(QStringLiteral("a.jpg"));
    ASSERT_EQ(SelectedAll(), QStringList({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}));

    int questions = 0;
    ChooseFolderWhenAsked(target, [&] {
        User().WhenDialogShows([&](QWidget* box) {
            ++questions;
            TUser::PressIn(box, Qt::Key_A, Qt::AltModifier);
            TUser::PressIn(box, Qt::Key_R, Qt::AltModifier);
        });
    });
    User().ClickOpenMenuItem(MenuItem(W().Commands->pmPreview, "CopyTo2"));
    ASSERT_TRUE(User().DialogAnswered());
    ASSERT_TRUE(User().DialogAnswered());
    User().Settle();
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(ReadTestFile(target + QStringLiteral("/a.jpg")), ReadTestFile(folder + QStringLiteral("/a.jpg")));
    EXPECT_EQ(ReadTestFile(target + QStringLiteral("/b.jpg")), ReadTestFile(folder + QStringLiteral("/b.jpg")));
    EXPECT_FALSE(QFile::exists(target + QStringLiteral("/c.jpg")));
    EXPECT_EQ(QDir(target).entryList(QDir::Files).size(), 2) << "a copy was kept beside the old file";
    EXPECT_EQ(Listed(), QStringList({QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")}));
    EXPECT_EQ(Panel(0), QStringLiteral("Pictures copied: 2"));
}

// 200 pictures, all selected, moved into a folder where the 101st name is
// taken: the question about it is answered Skip after a while, long enough
// for the progress window to expect a long move and show, and its Cancel
// button stops the move between two files. Every picture is then
// whole in exactly one of the two folders, the moved ones left the list and
// the others stayed.
TEST_F(SelectionJourneys, CancellingALongMoveLeavesEveryFileWholeInOnePlace)
{
    constexpr int kCount = 200;
    const QString folder = MakeFolder(QStringLiteral("many"));
    const QString target = MakeFolder(QStringLiteral("dest"));
    const QByteArray picture = ReadTestFile(TestDataPath(QStringLiteral("camera/Canon_40D.jpg")));
    ASSERT_FALSE(picture.isEmpty());
    QStringList names;
    std::vector<QByteArray> contents;
    for (int i = 0; i < kCount; ++i) {
        names << QString::asprintf("p%03d.jpg", i);
        // Bytes after the picture's end make each file its own.
        contents.push_back(picture + QByteArray::number(i));
        ASSERT_TRUE(WriteTestFile(folder + QLatin1Char('/') + names.last(), contents.back()));
    }
    constexpr int kTaken = 100;
    ASSERT_TRUE(WriteTestFile(target + QLatin1Char('/') + names[kTaken], "OLD"));
    Start({folder + QStringLiteral("/p000.jpg")});
    User().Settle();
    User().ClickThumb(QStringLiteral("p000.jpg"));
    User().Press(QKeySequence(QKeySequence::SelectAll));
    ASSERT_EQ(SelectedAll().size(), kCount);

    QString clash;
    bool cancelled = false;
    // Answered with 100 of 200 files moved.
    ChooseFolderWhenAsked(target, [&] { EscapeLateThenCancel(QStringLiteral("dlgTransferProgress"), clash, cancelled); });
    User().MenuItemByKeys(W().Commands->miFile, MenuItem(W().Commands->miFile, "MoveTo1"));
    ASSERT_TRUE(User().DialogAnswered());
    ASSERT_TRUE(User().DialogAnswered());
    User().Settle();
    EXPECT_EQ(clash, QStringLiteral("A file named p100.jpg exists already in the target folder."));
    EXPECT_TRUE(cancelled) << "the progress window never showed";

    EXPECT_EQ(ReadTestFile(target + QLatin1Char('/') + names[kTaken]), QByteArray("OLD"));
    QStringList stayed;
    int moved = 0;
    for (int i = 0; i < kCount; ++i) {
        const QString source = folder + QLatin1Char('/') + names[i];
        const QString copy = target + QLatin1Char('/') + names[i];
        const bool there = i != kTaken && QFile::exists(copy);
        EXPECT_NE(QFile::exists(source), there) << names[i].toStdString() << " is in both places or in none";
        EXPECT_EQ(ReadTestFile(there ? copy : source), contents[static_cast<std::size_t>(i)])
            << names[i].toStdString() << " is not whole";
        if (there)
            ++moved;
        else
            stayed << names[i];
    }
    EXPECT_GT(moved, 0);
    EXPECT_LT(moved, kCount - 1) << "the move was not stopped";
    EXPECT_EQ(QDir(target).entryList(QDir::Files).size(), moved + 1) << "a partial copy was left behind";
    EXPECT_EQ(Listed(), stayed);
    EXPECT_EQ(Panel(0), QStringLiteral("Pictures moved: %1").arg(moved));
}

// Three stored-turned JPEGs chosen with Ctrl+click and a right click on one
// of them: Apply Rotation to File from the pop-up turns all three in their
// files; the picture that was not chosen stays as it was.
TEST_F(SelectionJourneys, ApplyRotationTurnsEverySelectedJpeg)
{
    const QString folder = MakeFolder(QStringLiteral("turns"), {QStringLiteral("x.jpg=camera/Nikon_D70.jpg")});
    QStringList paths;
    QList<QByteArray> expected;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(name);
        QProcess crop;
        crop.start(QStringLiteral("jpegtran"),
            {QStringLiteral("-copy"), QStringLiteral("all"), QStringLiteral("-crop"), QStringLiteral("480x352+0+0"),
                TestDataPath(QStringLiteral("camera/Canon_PowerShot_S40.jpg"))});
        ASSERT_TRUE(crop.waitForFinished(60000));
        ASSERT_TRUE(WriteTestFile(path, crop.readAllStandardOutput()));
        QProcess::execute(QStringLiteral("exiftool"),
            {QStringLiteral("-q"), QStringLiteral("-n"), QStringLiteral("-overwrite_original"),
                QStringLiteral("-Orientation=6"), path});
        ASSERT_EQ(ExifTool(path, QStringLiteral("Orientation")), QStringLiteral("6"));
        QProcess turn;
        turn.start(QStringLiteral("jpegtran"),
            {QStringLiteral("-copy"), QStringLiteral("all"), QStringLiteral("-rotate"), QStringLiteral("90"), path});
        ASSERT_TRUE(turn.waitForFinished(60000));
        expected << ScanData(turn.readAllStandardOutput());
        paths << path;
    }
    const QByteArray untouched = ReadTestFile(folder + QStringLiteral("/x.jpg"));
    Start({paths[0]});

    User().ClickThumb(QStringLiteral("a.jpg"));
    User().CtrlClickThumb(QStringLiteral("b.jpg"));
    User().CtrlClickThumb(QStringLiteral("c.jpg"));
    User().RightClickThumb(QStringLiteral("b.jpg"));
    ASSERT_EQ(SelectedAll(), QStringList({QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")}))
        << "the right click dropped the selection";
    User().ClickOpenMenuItem(MenuItem(W().Commands->pmPreview, "ApplyRotation2"));
    User().Settle();

    for (int i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(ScanData(ReadTestFile(paths[i])), expected[i]) << paths[i].toStdString();
        EXPECT_EQ(ExifTool(paths[i], QStringLiteral("Orientation")), QStringLiteral("1")) << paths[i].toStdString();
    }
    EXPECT_EQ(ReadTestFile(folder + QStringLiteral("/x.jpg")), untouched);
    EXPECT_EQ(Panel(0), QStringLiteral("Pictures turned in their files: 3"));
    EXPECT_EQ(ShownFile(), paths[1]);
    EXPECT_EQ(W().FOrientation, 1);
}

// Three pictures chosen by Ctrl+click go to the trash together from the
// thumbnail pop-up after one question that counts them; the picture after
// them is shown. Shift held on the item deletes the rest for good after its
// own question, Escape first keeping them; one that vanished meanwhile is
// named in the report of what could not be deleted, the others still go.
TEST_F(SelectionJourneys, SeveralSelectedPicturesAreDeletedTogether)
{
    const QString folder = MakeFolder(QStringLiteral("del"),
        {QStringLiteral("a.jpg=camera/Canon_40D.jpg"), QStringLiteral("b.jpg=camera/Nikon_D70.jpg"),
            QStringLiteral("c.jpg=camera/Pentax_K10D.jpg"), QStringLiteral("d.jpg=camera/Sony_HDR-HC3.jpg"),
            QStringLiteral("e.jpg=camera/Olympus_C8080WZ.jpg")});
    const auto in = [&](const QString& name) { return folder + QLatin1Char('/') + name; };
    const QString trash = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Trash/files/");
    const QByteArray b = ReadTestFile(in(QStringLiteral("b.jpg")));
    Start({in(QStringLiteral("a.jpg"))});
    User().ClickThumb(QStringLiteral("b.jpg"));
    User().CtrlClickThumb(QStringLiteral("c.jpg"));
    User().CtrlClickThumb(QStringLiteral("e.jpg"));
    User().RightClickThumb(QStringLiteral("c.jpg"));
    ASSERT_EQ(SelectedAll(), QStringList({QStringLiteral("b.jpg"), QStringLiteral("c.jpg"), QStringLiteral("e.jpg")}));
    const auto questionOf = [](QWidget* box) { return box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text(); };
    QString question;
    User().WhenDialogShows([&](QWidget* box) {
        question = questionOf(box);
        TUser::PressIn(box, Qt::Key_Return);
    });
    User().ClickOpenMenuItem(W().Commands->pmiDelFile);
    ASSERT_TRUE(User().DialogAnswered());
    User().Settle();
    EXPECT_EQ(question, QStringLiteral("Move the 3 selected pictures to the trash?"));
    for (const QString& name : {QStringLiteral("b.jpg"), QStringLiteral("c.jpg"), QStringLiteral("e.jpg")}) {
        EXPECT_FALSE(QFile::exists(in(name))) << name.toStdString();
        EXPECT_TRUE(QFile::exists(trash + name)) << name.toStdString();
    }
    EXPECT_EQ(ReadTestFile(trash + QStringLiteral("b.jpg")), b);
    EXPECT_EQ(Listed(), QStringList({QStringLiteral("a.jpg"), QStringLiteral("d.jpg")}));
    EXPECT_EQ(Panel(2), QStringLiteral("2 Pieces"));
    EXPECT_EQ(SelectedAll(), QStringList({QStringLiteral("d.jpg")}));
    EXPECT_EQ(ShownFile(), in(QStringLiteral("d.jpg")));

    // Shift on the item: the question for good; Escape keeps both.
    const auto shiftDelete = [&] {
        User().Press(QKeySequence(QKeySequence::SelectAll));
        User().RightClickThumb(QStringLiteral("a.jpg"));
        QMenu* menu = TUser::OpenMenu();
        ASSERT_NE(menu, nullptr);
        QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, Qt::ShiftModifier,
            menu->actionGeometry(W().Commands->pmiDelFile).center());
    };
    User().WhenDialogShows([&](QWidget* box) {
        question = questionOf(box);
        TUser::PressIn(box, Qt::Key_Escape);
    });
    shiftDelete();
    ASSERT_TRUE(User().DialogAnswered());
    EXPECT_EQ(question, QStringLiteral("Are you sure to delete the 2 selected pictures?"));
    EXPECT_TRUE(QFile::exists(in(QStringLiteral("a.jpg"))));
    EXPECT_TRUE(QFile::exists(in(QStringLiteral("d.jpg"))));
    EXPECT_EQ(Listed().size(), 2);

    // a.jpg vanishes while the question is open: d.jpg still goes and
    // a.jpg is named in the report.
    QString report;
    User().WhenDialogShows([&](QWidget* box) {
        QFile::remove(in(QStringLiteral("a.jpg")));
        User().WhenDialogShows([&](QWidget* warning) {
            report = questionOf(warning);
            TUser::PressIn(warning, Qt::Key_Return);
        });
        TUser::PressIn(box, Qt::Key_Return);
    });
    shiftDelete();
    ASSERT_TRUE(User().DialogAnswered());
    ASSERT_TRUE(User().DialogAnswered());
    User().Settle();
    EXPECT_FALSE(QFile::exists(in(QStringLiteral("d.jpg"))));
    EXPECT_FALSE(QFile::exists(trash + QStringLiteral("d.jpg"))) << "deleted for good went to the trash";
    EXPECT_TRUE(report.startsWith(QStringLiteral("These pictures could not be deleted:"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("a.jpg"))) << report.toStdString();
    EXPECT_FALSE(report.contains(QStringLiteral("d.jpg"))) << report.toStdString();
    EXPECT_EQ(Listed(), QStringList({QStringLiteral("a.jpg")})) << "the file that could not be deleted left the list";
}

// Thirty JPEGs remembered as turned right, all selected and turned in their
// files: the first cannot be turned without dropping edge blocks, and its
// question is answered "keep" after a while, long enough for the progress
// window to expect a long run and show; its Cancel stops the turns between
// two files. Each file is then either turned whole (its marker gone) or
// exactly as it was, the turned ones come first, and the status bar counts
// them.
TEST_F(SelectionJourneys, CancellingALongTurnLeavesEachFileTurnedOrAsItWas)
{
    constexpr int kCount = 30;
    constexpr int kPartial = 0;
    const QString folder = MakeFolder(QStringLiteral("turnmany"));
    QProcess crop;
    crop.start(QStringLiteral("jpegtran"), {QStringLiteral("-copy"), QStringLiteral("all"), QStringLiteral("-crop"),
        QStringLiteral("480x352+0+0"), TestDataPath(QStringLiteral("camera/Canon_PowerShot_S40.jpg"))});
    ASSERT_TRUE(crop.waitForFinished(60000));
    const QByteArray whole = crop.readAllStandardOutput();
    const QByteArray partial = ReadTestFile(TestDataPath(QStringLiteral("camera/Canon_40D.jpg")));
    ASSERT_FALSE(whole.isEmpty());
    QStringList paths;
    std::vector<QByteArray> originals;
    for (int i = 0; i < kCount; ++i) {
        paths << folder + QString::asprintf("/p%03d.jpg", i);
        originals.push_back(i == kPartial ? partial : whole);
        ASSERT_TRUE(WriteTestFile(paths.last(), originals.back()));
        ASSERT_TRUE(CreateMarkerFile(paths.last() + QStringLiteral("~90")));
    }
    Start({paths[0]});
    User().Settle();
    User().ClickThumb(QStringLiteral("p000.jpg"));
    User().Press(QKeySequence(QKeySequence::SelectAll));
    ASSERT_EQ(SelectedAll().size(), kCount);

    QString question;
    bool cancelled = false;
    EscapeLateThenCancel(QStringLiteral("dlgTurnProgress"), question, cancelled);
    User().RightClickThumb(QStringLiteral("p000.jpg"));
    User().ClickOpenMenuItem(MenuItem(W().Commands->pmPreview, "ApplyRotation2"));
    ASSERT_TRUE(User().DialogAnswered());
    User().Settle();
    EXPECT_TRUE(question.endsWith(QStringLiteral("p000.jpg"))) << question.toStdString();
    EXPECT_TRUE(cancelled) << "the progress window never showed";

    const QByteArray turnedScan = [&] {
        QProcess turn;
        turn.start(QStringLiteral("jpegtran"), {QStringLiteral("-rotate"), QStringLiteral("90")});
        turn.waitForStarted();
        turn.write(whole);
        turn.closeWriteChannel();
        turn.waitForFinished(60000);
        return ScanData(turn.readAllStandardOutput());
    }();
    int turned = 0;
    bool pastTheTurned = false;
    for (int i = 0; i < kCount; ++i) {
        SCOPED_TRACE(paths[i].toStdString());
        const QByteArray now = ReadTestFile(paths[i]);
        const bool marker = QFile::exists(paths[i] + QStringLiteral("~90"));
        if (now == originals[static_cast<std::size_t>(i)]) {
            EXPECT_TRUE(marker) << "an untouched file lost its marker";
            pastTheTurned = pastTheTurned || i != kPartial;
            continue;
        }
        ++turned;
        EXPECT_FALSE(pastTheTurned) << "a file after an untouched one was turned";
        EXPECT_EQ(ScanData(now), turnedScan);
        EXPECT_FALSE(marker) << "a turned file kept its marker";
    }
    EXPECT_LT(turned, kCount - 1) << "Cancel did not stop the turns";
    EXPECT_EQ(Panel(0), QStringLiteral("Pictures turned in their files: %1").arg(turned));
}
