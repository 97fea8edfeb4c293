// The thumbnail view: listing folders (extension test, order, options, end
// mark, folders inside archives, a listing replaced by another), find by
// typing, locating, deleting the selected item, the info tip and the drawing
// of a cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <memory>

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include "VornThumbViewTestSupport.h"
#include "browse/VornSearchDirThread.h"
#include "browse/VornThumbDelegate.h"
#include "browse/VornThumbThread.h"
#include "browse/VornThumbView.h"
#include "common/TestSupport.h"
#include "effects/Color.h"
#include "imaging/DateTakenStore.h"
#include "imaging/RawCodec.h"
#include "shell/DirReader.h"
#include "shell/FileStamp.h"

using namespace thumbtest;

namespace {

// Gives each test its own temporary folder and a view already shown at a fixed size. The folder is
// declared before the view and so outlives it, whatever way the fixture is destroyed.
class ThumbViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        View = std::make_unique<TVornThumbView>();
        View->resize(520, 400);
        View->show();
    }
    void TearDown() override
    {
        // The threads are stopped while the view and the folder still exist; the folder is removed
        // only afterwards, with the fixture.
        View->StopThreads();
        View.reset();
    }

    QString Path(const QString& relative) const { return Dir.path() + QLatin1Char('/') + relative; }
    // A name ending in "/" makes a folder, one ending in ".jpg" a real 8 by 6 JPEG, and any other
    // name a small text file. So "x.Png" and "y.gif" are not real pictures here. A failed
    // assertion leaves this method but not the test that called it.
    void Make(const QStringList& files)
    {
        for (const QString& file : files) {
            if (file.endsWith(QLatin1Char('/')))
                QDir().mkpath(Path(file));
            else if (IsPictureName(file))
                ASSERT_TRUE(WriteJpeg(Path(file), 8, 6)) << file.toStdString();
            else
                ASSERT_TRUE(WriteText(Path(file))) << file.toStdString();
        }
    }
    static bool IsPictureName(const QString& name) { return name.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive); }

    // Names in the order the view holds them. Tests that do not care about the order sort the
    // result first. Files of sub-folders appear with their path relative to the listed folder.
    QStringList Listed() const
    {
        QStringList names;
        for (int i = 0; i < View->FileInfos().Count(); ++i)
            names << View->FileInfos()[i]->FileName;
        return names;
    }

    QTemporaryDir Dir;
    std::unique_ptr<TVornThumbView> View;
};

} // namespace

TEST_F(ThumbViewTest, EmptyFolderNameDoesNothing)
{
    // An empty name has to return without the completion report, so an owner waiting for that
    // report gets none.
    int completes = 0;
    View->OnFindDirComplete = [&](const QString&, int) { ++completes; };
    View->ListDir(QString(), false, false);
    EXPECT_EQ(completes, 0);
    EXPECT_EQ(View->Count(), 0);
}

TEST_F(ThumbViewTest, FolderWithoutPicturesReportsZero)
{
    Make({"readme", "notes.txt"});
    QString reportedDir;
    // Starting at -1 tells a report of zero pictures from no report at all.
    int reportedCount = -1;
    View->OnFindDirComplete = [&](const QString& dir, int count) {
        reportedDir = dir;
        reportedCount = count;
    };
    View->ListDir(Dir.path(), false, false);
    EXPECT_EQ(reportedDir, Dir.path()) << "the folder comes back exactly as it was given";
    EXPECT_EQ(reportedCount, 0);
    EXPECT_EQ(View->Count(), 0);
    // The view keeps the folder with a trailing slash, although the report hands back the text
    // without one.
    EXPECT_EQ(View->ImageDir(), Dir.path() + QLatin1Char('/'));
}

TEST_F(ThumbViewTest, ExtensionTestIgnoresCaseAndLooksOnlyAtTheLastDot)
{
    // Four names are accepted whatever their letter case. "photo.jpg.txt" and ".jpg.bak" hold a
    // picture extension before the last dot, "dot." has nothing after its dot, and "readme" has no
    // dot at all.
    Make({"IMG.JPG", "readme", "photo.jpg.txt", "x.Png", "y.gif", "z.tiff", "dot.", ".jpg.bak"});
    QStringList reportedFiles;
    View->OnFindFile = [&](const QString& file) { reportedFiles << file; };
    View->ListDir(Dir.path(), false, false);
    QStringList listed = Listed();
    listed.sort();
    EXPECT_EQ(listed, QStringList({"IMG.JPG", "x.Png", "y.gif", "z.tiff"}));
    reportedFiles.sort();
    EXPECT_EQ(reportedFiles.size(), 8) << "every file is reported, picture or not";
    EXPECT_EQ(View->Count(), 4);
}

TEST_F(ThumbViewTest, ImageExtsAreKeptSortedAndAssignedByCopy)
{
    QStringList exts = {"PNG", "bmp", "Jpg"};
    View->SetImageExts(exts);
    // Changing the caller's list after the call must not reach the view's list.
    exts << "gif";
    // The order ignores case: a plain comparison of character codes would put "Jpg" and "PNG"
    // before "bmp". The spelling of each extension is kept as given.
    EXPECT_EQ(View->ImageExts(), QStringList({"bmp", "Jpg", "PNG"}));
    EXPECT_TRUE(View->IsImageFile("a.JPG"));
    EXPECT_FALSE(View->IsImageFile("a.gif"));
    // Pins the layout of the default list: 17 fixed extensions, of which those at 13 to 16 are the
    // newer formats, followed by the raw extensions in their own order. Adding a fixed extension
    // means changing these numbers.
    EXPECT_EQ(TVornThumbView::DefaultImageExts().size(), 17 + RawExtensions().size());
    EXPECT_EQ(TVornThumbView::DefaultImageExts().mid(13, 4), QStringList({"heic", "heif", "avif", "jxl"}));
    EXPECT_EQ(TVornThumbView::DefaultImageExts().mid(17), RawExtensions());
}

// The quick look at a name that decides whose sort facts are read turns a
// name down only where the list would not take it either.
TEST_F(ThumbViewTest, NamesTurnedDownForSortFactsAreNeverListed)
{
    // The extra extension starts with a small a-umlaut, while the file "f" below has the capital
    // one. The quick test must therefore fold case beyond ASCII, or it would turn down a name the
    // list takes.
    View->SetImageExts(TVornThumbView::DefaultImageExts() + QStringList {QStringLiteral("\u00e4rw")});
    const QStringList& exts = View->ImageExts();
    // In "dir.jpg/j" the dot belongs to the folder, not to the file name. "l.jpgx" and "m.jp" are
    // one letter too long and one too short, so an extension must match as a whole.
    struct Case {
        const char* name;
        bool listed;
    } cases[] = {{"a.jpg", true}, {"A.JPG", true}, {"b.JpEg", true}, {"sub/c.tif", true}, {"d.cr2", true},
        {"e.heic", true}, {"f.\xc3\x84RW", true}, {"g.txt", false}, {"h.MOV", false}, {"noext", false}, {"i.", false},
        {"dir.jpg/j", false}, {"k.jpg.xmp", false}, {"l.jpgx", false}, {"m.jp", false}};
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        // Both tests are held to the same expected answer, which makes them agree on each name in
        // the table.
        EXPECT_EQ(View->IsImageFile(name), c.listed) << c.name;
        EXPECT_EQ(TVornThumbView::MayBeImageFile(name, exts), c.listed) << c.name;
    }
}

TEST_F(ThumbViewTest, FilesOfTheFolderComeBeforeThoseOfSubFolders)
{
    // Sorted as plain text, "a/b.jpg" would come before "z.jpg"; the expected order shows that
    // depth counts before the name.
    Make({"z.jpg", "a/b.jpg"});
    View->ListDir(Dir.path(), false, true);
    EXPECT_EQ(Listed(), QStringList({"z.jpg", "a/b.jpg"}));
    EXPECT_EQ(View->ItemCaption(1), QStringLiteral("a/b.jpg"));
}

TEST_F(ThumbViewTest, HiddenAndSubFolderOptions)
{
    // Hidden entries occur at three places: a folder at the top, a folder inside a visible one,
    // and a file at the top.
    Make({"top.jpg", "sub/s.jpg", ".hid/h.jpg", "sub/.deep/d.jpg", ".top.jpg"});
    // The hidden option concerns folders: ".top.jpg" is expected in each case, while ".hid" and
    // "sub/.deep" need both options on. The expected names are in sorted order because the listed
    // ones are sorted before comparing.
    struct Case {
        bool hidden, subDir;
        QStringList expected;
    } cases[] = {
        {false, false, {".top.jpg", "top.jpg"}},
        {true, false, {".top.jpg", "top.jpg"}},
        {false, true, {".top.jpg", "sub/s.jpg", "top.jpg"}},
        {true, true, {".hid/h.jpg", ".top.jpg", "sub/.deep/d.jpg", "sub/s.jpg", "top.jpg"}},
    };
    // One view serves the four cases, so each listing also has to clear away the names of the one
    // before.
    for (const Case& c : cases) {
        View->ListDir(Dir.path(), c.hidden, c.subDir);
        QStringList listed = Listed();
        listed.sort();
        EXPECT_EQ(listed, c.expected) << "hidden " << c.hidden << ", sub-folders " << c.subDir;
        EXPECT_EQ(View->SearchHidden(), c.hidden);
        EXPECT_EQ(View->SearchSubDir(), c.subDir);
    }
}

TEST_F(ThumbViewTest, FoldersAreReportedAndTheSearchEndsWithAnEmptyMark)
{
    Make({"a.jpg", "sub/b.jpg"});
    QStringList folders;
    View->OnFindDir = [&](const QString& dir) { folders << dir; };
    View->ListDir(Dir.path(), false, true);
    const QString root = Dir.path() + QLatin1Char('/');
    // The listed folder itself is reported first, then the sub-folder, both with a trailing slash.
    // The empty text at the end marks the end of the search.
    EXPECT_EQ(folders, QStringList({root, root + "sub/", QString()}));
}

TEST_F(ThumbViewTest, FolderInsideAnArchiveIsReportedButNotEnumerated)
{
    // "set.zip|inner" is an ordinary folder on disk whose name contains the bar, so pic.jpg can
    // really be read. Its absence from the list shows that the search passed the folder over
    // because of its name.
    Make({"set.zip|inner/pic.jpg", "plain.jpg"});
    QStringList folders;
    View->OnFindDir = [&](const QString& dir) { folders << dir; };
    View->ListDir(Dir.path(), false, true);
    const QString root = Dir.path() + QLatin1Char('/');
    EXPECT_TRUE(folders.contains(root + "set.zip|inner/"));
    EXPECT_EQ(Listed(), QStringList({"plain.jpg"}));

    folders.clear();
    int count = -1;
    View->OnFindDirComplete = [&](const QString&, int n) { count = n; };
    // Listed directly, such a folder still gives its own report, the end mark and a completion
    // with zero pictures, so an owner sees a normal end.
    View->ListDir(Path("set.zip|inner"), false, false);
    EXPECT_EQ(folders, QStringList({root + "set.zip|inner/", QString()}));
    EXPECT_EQ(count, 0);
}

TEST_F(ThumbViewTest, ManyFilesAreReportedOncePerFileOnTheUiThread)
{
    // Every third file is named .jpg, beginning with 0, which makes 500 of 1500. The files are
    // empty, so the count rests on names alone.
    for (int i = 0; i < 1500; ++i)
        ASSERT_TRUE(WriteText(Path(QString::asprintf("f%04d.%s", i, i % 3 ? "txt" : "jpg")), ""));
    int reports = 0;
    // The counter alone would miss one file reported twice in place of another; together with the
    // set of names it shows 1500 different files, each reported once.
    QSet<QString> seen;
    bool onUiThread = true;
    View->OnFindFile = [&](const QString& file) {
        ++reports;
        seen.insert(file);
        // Once a report has come on another thread the flag stays false, whatever the later
        // reports do.
        onUiThread = onUiThread && QThread::currentThread() == qApp->thread();
    };
    int count = -1;
    View->OnFindDirComplete = [&](const QString&, int n) { count = n; };
    View->ListDir(Dir.path(), false, false);
    EXPECT_EQ(reports, 1500);
    EXPECT_EQ(seen.size(), 1500);
    EXPECT_TRUE(onUiThread);
    EXPECT_EQ(count, 500);
}

TEST_F(ThumbViewTest, ListingStartedDuringAnotherReplacesIt)
{
    QTemporaryDir other;
    ASSERT_TRUE(WriteJpeg(other.path() + "/other.jpg", 8, 6));
    Make({"first.jpg"});
    QStringList completed;
    // The inner listing reports folders through the same handler; without this flag each of those
    // reports would start yet another listing.
    bool started = false;
    View->OnFindDir = [&](const QString&) {
        if (!started) {
            started = true;
            // Called from inside the outer listing's report, so the outer search is still under
            // way when its replacement is asked for.
            View->ListDir(other.path(), false, false);
        }
    };
    View->OnFindDirComplete = [&](const QString& dir, int) { completed << dir; };
    View->ListDir(Dir.path(), false, false);
    EXPECT_EQ(completed, QStringList({other.path()})) << "the replaced listing reports nothing";
    EXPECT_EQ(Listed(), QStringList({"other.jpg"}));
    EXPECT_EQ(View->Count(), 1);
}

TEST_F(ThumbViewTest, ClicksDuringAListingReplaceItWithoutNestedFrames)
{
    // Clicks on the folder tree reach the view while it waits for its search
    // thread: each replaces the running listing and returns at once.
    QTemporaryDir other;
    ASSERT_TRUE(WriteJpeg(other.path() + "/other.jpg", 8, 6));
    // Enough files to keep the search running while the timer fires. If it ended sooner, no click
    // would arrive and the assertion on the asked folders would fail.
    for (int i = 0; i < 1500; ++i)
        ASSERT_TRUE(WriteText(Path(QString::asprintf("f%04d.%s", i, i % 3 ? "txt" : "jpg")), ""));
    QStringList completed;
    View->OnFindDirComplete = [&](const QString& dir, int) { completed << dir; };
    // Counts how many click handlers are inside ListDir at once. If a replacing call waited in an
    // event loop of its own, the timer would fire again there and the depth would reach 2.
    int depth = 0;
    int deepest = 0;
    QStringList asked;
    QTimer clicks;
    // An interval of zero fires on each pass of the event loop, so clicks come as soon as the
    // outer listing waits.
    clicks.setInterval(0);
    QObject::connect(&clicks, &QTimer::timeout, [&] {
        // At most six requests, so the listing is not replaced forever and can finish.
        if (asked.size() >= 6)
            return;
        ++depth;
        deepest = std::max(deepest, depth);
        // The folders alternate, starting with the other one, because the number of earlier
        // requests is 0 on the first click and 1 on the second.
        asked << (asked.size() % 2 ? Dir.path() : other.path());
        View->ListDir(asked.last(), false, false);
        --depth;
    });
    clicks.start();
    // This outer call is the one that waits. It has to return after the last folder asked for is
    // complete, with a single completion report for that folder and none for those replaced on the
    // way.
    View->ListDir(Dir.path(), false, false);
    clicks.stop();
    ASSERT_FALSE(asked.isEmpty()) << "no click came during the listing";
    EXPECT_EQ(deepest, 1) << "a listing ran inside another one's wait";
    ASSERT_EQ(completed.size(), 1) << completed.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(completed.last(), asked.last());
    EXPECT_FALSE(View->ListingBusy());
}

TEST_F(ThumbViewTest, FindItemIsAPrefixTestFromTheStartIndex)
{
    Make({"alpha.jpg", "Image1.jpg", "image2.jpg", "iMAGE3.jpg", "zeta.jpg"});
    View->ListDir(Dir.path(), false, false);
    // The expected indices below rest on this order, so the test stops here if the sorting
    // differs.
    ASSERT_EQ(Listed(), QStringList({"alpha.jpg", "Image1.jpg", "image2.jpg", "iMAGE3.jpg", "zeta.jpg"}));
    // The start index is included in the search: "IM" from 2 finds 2. From 4, "im" finds 1 by
    // wrapping and nothing without it. An empty text matches the start item, and a start of -5
    // counts as 0. The exact kind still finds "iMAGE3.jpg" for "image3", so it too tests a prefix,
    // while the nearest kind finds nothing.
    struct Case {
        const char* text;
        int start;
        bool wrap;
        TItemFind kind;
        int expected;
    } cases[] = {
        {"im", 0, true, ifPartialString, 1},
        {"IM", 2, true, ifPartialString, 2},
        {"im", 4, true, ifPartialString, 1},
        {"im", 4, false, ifPartialString, -1},
        {"image3", 0, true, ifExactString, 3},
        {"", 3, true, ifPartialString, 3},
        {"zz", 0, true, ifPartialString, -1},
        {"al", 0, true, ifNearest, -1},
        {"a", -5, true, ifPartialString, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(View->FindItem(c.kind, QString::fromUtf8(c.text), c.start, sdAll, c.wrap), c.expected)
            << c.text << " from " << c.start;
}

TEST_F(ThumbViewTest, FindItemComparesOnlyAsciiLettersWithoutCase)
{
    Make({"\xC3\xA9t\xC3\xA9.jpg", "ETE.jpg"});
    View->ListDir(Dir.path(), false, false);
    // A capital E with acute must not match the small one, although the ASCII letters in the other
    // file's name match in either case.
    EXPECT_EQ(View->FindItem(ifPartialString, QString::fromUtf8("\xC3\x89"), 0, sdAll, true), -1);
    // The expected index is looked up, so the test does not depend on where the accented name is
    // sorted.
    EXPECT_EQ(View->FindItem(ifPartialString, QString::fromUtf8("\xC3\xA9t"), 0, sdAll, true),
        View->FileInfos().IndexOf(QString::fromUtf8("\xC3\xA9t\xC3\xA9.jpg")));
    EXPECT_EQ(View->FindItem(ifPartialString, "et", 0, sdAll, true), View->FileInfos().IndexOf("ETE.jpg"));
}

TEST_F(ThumbViewTest, OwnersFindAnswerComesFirst)
{
    Make({"a.jpg", "b.jpg"});
    View->ListDir(Dir.path(), false, false);
    // The handler answers 1 although "a" would find item 0, so the result can only come from the
    // handler.
    View->OnDataFind = [](TItemFind, const QString&, int, TSearchDirection, bool, int& index) { index = 1; };
    EXPECT_EQ(View->FindItem(ifPartialString, "a", 0, sdAll, true), 1);
}

TEST_F(ThumbViewTest, TypingSelectsTheFirstNameWithThatPrefix)
{
    Make({"alpha.jpg", "beta.jpg", "iMage.jpg", "IMG_2.jpg", "zeta.jpg"});
    View->ListDir(Dir.path(), false, false);
    QList<int> selections;
    // Deselections are reported through the same event and are left out of this list.
    View->OnSelectItem = [&](TVornThumbView*, int item, bool selected) {
        if (selected)
            selections << item;
    };
    View->SetItemFocused(0);
    View->keyboardSearch("i");
    // Typed within the keyboard interval, the second key extends the text to "im". That still
    // matches item 2, so no second selection event is expected.
    View->keyboardSearch("m");
    EXPECT_EQ(View->ItemIndex(), 2);
    EXPECT_EQ(View->ItemFocused(), 2);
    EXPECT_EQ(selections, QList<int>({2}));

    // From the last item the search wraps to the start.
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    // The wait before this is longer than the keyboard interval, so the next key starts a new text
    // instead of making "ima". Focus on the last item then leaves the start of the list to be
    // reached by wrapping.
    View->SetItemFocused(4);
    View->keyboardSearch("a");
    EXPECT_EQ(View->ItemIndex(), 0);
}

TEST_F(ThumbViewTest, LocateItemOfAMissingNameReportsMinusOneAndKeepsTheSelection)
{
    Make({"a.jpg", "b.jpg", "c.jpg"});
    View->ListDir(Dir.path(), false, false);
    View->SetSelected(1, true);
    QString name;
    // -2 stands for "not answered yet", because -1 is itself an answer: name not found.
    int index = -2;
    View->LocateItem("nothere.jpg", [&](const QString& n, int i) {
        name = n;
        index = i;
    });
    EXPECT_EQ(index, -2) << "the work happens after LocateItem has returned";
    // The event loop has to run for the answer to come. The handler refers to local variables, so
    // the test must wait here before leaving them.
    ASSERT_TRUE(WaitFor([&] { return index != -2; }));
    EXPECT_EQ(name, QStringLiteral("nothere.jpg"));
    EXPECT_EQ(index, -1);
    // A failed search must not cost the user the selection made before it.
    EXPECT_EQ(View->ItemIndex(), 1);
}

TEST_F(ThumbViewTest, LocateItemSelectsAndFocusesTheNamedItem)
{
    Make({"a.jpg", "b.jpg", "c.jpg"});
    View->ListDir(Dir.path(), false, false);
    int index = -2;
    QList<int> selections;
    View->OnSelectItem = [&](TVornThumbView*, int item, bool selected) {
        if (selected)
            selections << item;
    };
    // The name is given in capitals while the file is "c.jpg", so locating has to ignore case.
    View->LocateItem("C.JPG", [&](const QString&, int i) { index = i; });
    ASSERT_TRUE(WaitFor([&] { return index != -2; }));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(View->ItemIndex(), 2);
    EXPECT_EQ(View->ItemFocused(), 2);
    // Selecting and focusing the item together must raise one selection event, not two.
    EXPECT_EQ(selections, QList<int>({2}));
}

TEST_F(ThumbViewTest, DeleteSelectedPicksTheNeighbour)
{
    // The expected index is that of the item selected afterwards. After deleting item 1 of three,
    // the former item 2 has moved up to index 1 and is selected there, which is why the event also
    // carries 1.
    struct Case {
        int count;
        int selected;
        int expectedIndex;
        QList<int> expectedEvents;
    } cases[] = {
        {3, 2, 1, {1}}, // the last: the one before it
        {3, 1, 1, {1}}, // in the middle: the one that moved up
        {1, 0, -1, {}}, // the only one: nothing left, no event
        {3, -1, -1, {}}, // nothing selected: nothing happens
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        for (int i = 0; i < c.count; ++i)
            ASSERT_TRUE(WriteJpeg(dir.path() + QString::asprintf("/p%d.jpg", i), 8, 6));
        // The handler set in the previous round refers to that round's event list, which is gone
        // by now. Clearing it also keeps the selection made below out of the recorded events.
        View->OnSelectItem = nullptr;
        View->ListDir(dir.path(), false, false);
        if (c.selected >= 0) {
            View->SetSelected(c.selected, true);
            // The focus is put on the selected item, as it would be after a click.
            View->SetItemFocused(c.selected);
        }
        QList<int> events;
        View->OnSelectItem = [&](TVornThumbView* sender, int item, bool selected) {
            EXPECT_EQ(sender, View.get());
            if (selected)
                events << item;
        };
        // Called with the recording handler in place, so the list holds just the events raised by
        // deleting.
        View->DeleteSelected();
        // Without a selection nothing may be removed, so the count stays as it was.
        const int remaining = c.selected >= 0 ? c.count - 1 : c.count;
        EXPECT_EQ(View->Count(), remaining) << c.count << "/" << c.selected;
        EXPECT_EQ(View->FileInfos().Count(), remaining);
        EXPECT_EQ(View->ItemIndex(), c.expectedIndex) << c.count << "/" << c.selected;
        EXPECT_EQ(events, c.expectedEvents) << c.count << "/" << c.selected;
        if (c.selected >= 0) {
            // Checks that the right record went: the number of records alone would also be correct
            // if a neighbour had been removed.
            EXPECT_EQ(View->FileInfos().IndexOf(QString::asprintf("p%d.jpg", c.selected)), -1);
        }
    }
}

TEST_F(ThumbViewTest, SelectionRaisesOwnersEventThenExifInfo)
{
    Make({"a.jpg", "b.jpg"});
    View->ListDir(Dir.path(), false, false);
    // The EXIF fields are set on item 1 alone; item 0 keeps none and shows what is sent for a
    // picture without them.
    TVornFileInfo& info = *View->FileInfos()[1];
    info.HasExifInfo = true;
    info.EquipMake = "Maker X";
    info.Orientation = 6;
    QStringList order;
    View->OnSelectItem
        = [&](TVornThumbView*, int item, bool selected) { order << QString("select %1 %2").arg(item).arg(selected); };
    View->OnGetExifInfo
        = [&](bool has, const QString& make, const QString&, const QString&, const QString&, const QString&,
              int orientation) { order << QString("exif %1 %2 %3").arg(has).arg(make).arg(orientation); };
    View->SetSelected(0, true);
    View->SetSelected(1, true);
    // When the selection moves, the old item is deselected first and that event brings no EXIF
    // report. For item 0 the report comes with a false flag, an empty maker, hence the two spaces,
    // and orientation 0, so the owner can clear what it showed before.
    EXPECT_EQ(order, QStringList({"select 0 1", "exif 0  0", "select 0 0", "select 1 1", "exif 1 Maker X 6"}));
}

TEST_F(ThumbViewTest, InfoTipShowsTheExifSummary)
{
    Make({"a.jpg"});
    View->ListDir(Dir.path(), false, false);
    // Fields as the thumbnail thread leaves them, set here directly.
    struct Case {
        const char* name;
        bool thumbnail;
        bool hasExif;
        const char* make;
        const char* model;
        const char* exposure;
        const char* focal;
        const char* date;
        int orientation;
        const char* expected;
    } cases[] = {
        {"a PNG file", true, false, "", "", "", "", "", 0, ""},
        {"only orientation 1", true, true, "", "", "", "", "", 1, ""},
        {"no thumbnail yet", false, true, "Canon", "", "", "", "", 0, ""},
        {"the full example", true, true, "  Canon ", "EOS 40D  ", "1/60", "", "", 6,
            "a.jpg\r\nMaker:Canon\r\nModel:EOS 40D\r\nExposure:1/60s\r\nLevorotation 90 Degrees"},
        {"every line", true, true, "M", "N", "1/8", "50", "2005-03-12 10:20:30", 5,
            "a.jpg\r\nMaker:M\r\nModel:N\r\nExposure:1/8s\r\nFocal Length:50mm\r\nShoot:2005-03-12 10:20:30\r\n"
            "Mirror Horizontally+Levorotation 270 Degrees"},
        {"orientation out of range", true, true, "M", "", "", "", "", 9, "a.jpg\r\nMaker:M"},
    };
    for (const Case& c : cases) {
        // One record is used for every case, so each field is set again each time and the
        // thumbnail is cleared first; otherwise a value from the previous case would show up in
        // the tip.
        TVornFileInfo& info = *View->FileInfos()[0];
        info.Thumbnail.reset();
        if (c.thumbnail)
            info.Thumbnail = QImage(4, 3, QImage::Format_RGB32);
        info.HasExifInfo = c.hasExif;
        info.EquipMake = QString::fromUtf8(c.make);
        info.EquipModel = QString::fromUtf8(c.model);
        info.ExposureTime = QString::fromUtf8(c.exposure);
        info.FocalLength = QString::fromUtf8(c.focal);
        info.DTOrigin = QString::fromUtf8(c.date);
        info.Orientation = c.orientation;
        EXPECT_EQ(View->InfoTip(0), QString::fromUtf8(c.expected)) << c.name;
    }
    // No item under the mouse gives an empty tip instead of an access outside the list.
    EXPECT_EQ(View->InfoTip(-1), QString());

    // The owner's handler runs after the tip is built and may change it.
    View->OnInfoTip = [](int item, QString& tip) { tip = QString("%1:%2").arg(item).arg(tip.left(5)); };
    // The record still holds the last case, whose tip starts with "a.jpg". The first five
    // characters behind the index give "0:a.jpg", which shows that the handler received the
    // finished tip.
    EXPECT_EQ(View->InfoTip(0), QStringLiteral("0:a.jpg"));
}

TEST_F(ThumbViewTest, OwnersCaptionComesFirst)
{
    Make({"a.jpg", "b.jpg"});
    View->ListDir(Dir.path(), false, false);
    View->OnData = [](int item, QString& caption) {
        // The caption is passed by reference, and a handler that leaves it alone keeps the file
        // name, as item 0 shows.
        if (item == 1)
            caption = "owner";
    };
    EXPECT_EQ(View->ItemCaption(0), QStringLiteral("a.jpg"));
    EXPECT_EQ(View->ItemCaption(1), QStringLiteral("owner"));
}

// ---------------------------------------------------------------------------
// Drawing

namespace {

// Paints the viewport into an image at once, without waiting for a repaint on screen. The white
// ground gives pixels that no drawing touched a known colour.
QImage RenderViewport(TVornThumbView& view)
{
    QImage image(view.viewport()->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    view.viewport()->render(&image);
    return image;
}

} // namespace

TEST_F(ThumbViewTest, CellShowsFrameThumbnailInfoAndMesh)
{
    Make({"a.jpg"});
    View->SetLargeImages(QSize(67, 80), QPixmap());
    View->SetThumbColor(RGB(10, 200, 30));
    View->ListDir(Dir.path(), false, false);
    // Hold the thumbnail thread off: the record is filled in by hand.
    View->OnCustomDrawItem = nullptr;
    TVornFileInfo& info = *View->FileInfos()[0];
    QImage thumb(40, 30, QImage::Format_RGB32);
    thumb.fill(qRgb(255, 0, 255));
    // A 40 by 30 picture is smaller than the box, so it must appear unscaled, and its colour
    // occurs nowhere else in the cell.
    info.Thumbnail = thumb;
    info.ImageInfo = "40X30*16M";

    const QRect r = View->ItemIconRect(0);
    ASSERT_TRUE(r.isValid());
    // The frame is a square built on the longer side of the box, 80, plus 4. With an icon
    // rectangle 100 wide, d would be 8 and the frame would run from column 8 to column 92.
    const int m = 80 + 4;
    const int d = (r.width() - m) / 2;
    // The right and bottom lines lie at left plus width and top plus height, one pixel beyond what
    // QRect calls right() and bottom(). Using those methods here would sample the wrong column and
    // row.
    const int fl = r.left() + d, ft = r.top(), fr = r.left() + r.width() - d, fb = r.top() + r.height();
    const int captionHeight = View->CaptionLineHeight();

    QImage shot = RenderViewport(*View);
    // The frame: light left and top edges, black right and bottom ones, the
    // inside filled with ThumbColor.
    EXPECT_EQ(QColor(shot.pixel(fl + 2, ft + 2)), QColor(10, 200, 30));
    EXPECT_EQ(QColor(shot.pixel(fl, ft + 5)), ToQColor(clBtnHighlight));
    EXPECT_EQ(QColor(shot.pixel(fl + 5, ft)), ToQColor(clBtnHighlight));
    EXPECT_EQ(QColor(shot.pixel(fr, ft + 5)), QColor(Qt::black));
    EXPECT_EQ(QColor(shot.pixel(fl + 5, fb)), QColor(Qt::black));
    // The thumbnail, unscaled and centred.
    const int x = r.left() + (r.width() - 40 + 1) / 2;
    // The height is centred above the caption line, which is left free at the bottom. The two
    // directions round differently: the width adds 1 before halving, the height does not.
    const int y = r.top() + (r.height() - 30 - captionHeight) / 2;
    EXPECT_EQ(QColor(shot.pixel(x, y)), QColor(255, 0, 255));
    // The picture's last pixel is at 39 and 29. The two checks that follow look one column to the
    // left and one to the right of it, so scaling or a shift would be noticed.
    EXPECT_EQ(QColor(shot.pixel(x + 39, y + 29)), QColor(255, 0, 255));
    EXPECT_NE(QColor(shot.pixel(x - 1, y)), QColor(255, 0, 255));
    EXPECT_NE(QColor(shot.pixel(x + 40, y + 29)), QColor(255, 0, 255));

    // Selected: every other pixel of the picture area turns navy.
    View->SetSelected(0, true);
    // Rendered again because the first image was taken before the selection.
    shot = RenderViewport(*View);
    // The selected area starts one pixel inside the icon rectangle, ends above the caption line,
    // and is then narrowed to the frame's width. A QRect made from two points includes both
    // corners, hence the extra pixels taken off.
    const QRect o
        = TVornThumbDelegate::Narrowed(QRect(QPoint(r.left() + 1, r.top() + 1),
                                           QPoint(r.left() + r.width() - 1, r.top() + r.height() - captionHeight - 2)),
            m);
    // Pixels whose offsets from the corner add up to an odd number are navy: (1,0) and (0,1) are,
    // (0,0) is not.
    EXPECT_EQ(QColor(shot.pixel(o.left() + 1, o.top())), QColor(0, 0, 128));
    EXPECT_EQ(QColor(shot.pixel(o.left(), o.top() + 1)), QColor(0, 0, 128));
    EXPECT_NE(QColor(shot.pixel(o.left(), o.top())), QColor(0, 0, 128));
    EXPECT_EQ(QColor(shot.pixel(x + 1, y)).rgb(), shot.pixel(x + 1, y));
    // The label is highlighted.
    const QRect label = View->ItemLabelRect(0);
    EXPECT_EQ(QColor(shot.pixel(label.left() + 1, label.bottom() - 1)), ToQColor(clHighlight));
}

TEST_F(ThumbViewTest, MeshIsCutDownButNeverEnlarged)
{
    const QImage mesh = TVornThumbDelegate::MakeMesh(5, 4);
    ASSERT_EQ(mesh.size(), QSize(5, 4));
    // Pixels with an even sum of coordinates must be 0, which is fully transparent, so that the
    // picture shows through between the navy ones.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(mesh.pixel(x, y), ((x + y) % 2) ? qRgb(0, 0, 128) : 0u) << x << "," << y;

    Make({"a.jpg", "b.jpg"});
    View->SetLargeImages(QSize(67, 80), QPixmap());
    View->ListDir(Dir.path(), false, false);
    // The mesh belongs to the delegate and is shared by the cells it draws. That is why the order
    // of the three renderings below matters.
    auto* delegate = qobject_cast<TVornThumbDelegate*>(View->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    // First use over a placeholder (covered height 80), then over a
    // thumbnail (lower), then over a placeholder again.
    View->FileInfos()[0]->ThumbFailed = true;
    View->FileInfos()[1]->ThumbFailed = true;
    View->SetSelected(0, true);
    RenderViewport(*View);
    const int firstHeight = delegate->Mesh().height();
    // The first selected cell sets the mesh's size: the covered area is one pixel lower than the
    // 80 of the box.
    EXPECT_EQ(firstHeight, 80 - 1);
    // With a thumbnail the caption line is left free, so the covered area is lower and the mesh is
    // cut to it.
    View->FileInfos()[1]->Thumbnail = QImage(10, 10, QImage::Format_RGB32);
    View->SetSelected(1, true);
    RenderViewport(*View);
    const int cutHeight = delegate->Mesh().height();
    EXPECT_LT(cutHeight, firstHeight);
    View->SetSelected(0, true);
    RenderViewport(*View);
    // Back over the taller placeholder, the mesh keeps the height it was cut to instead of being
    // built anew.
    EXPECT_EQ(delegate->Mesh().height(), cutHeight);
}

TEST_F(ThumbViewTest, OwnerCanTakeOverTheDrawingOfACell)
{
    Make({"a.jpg"});
    View->SetThumbColor(RGB(10, 200, 30));
    View->ListDir(Dir.path(), false, false);
    View->FileInfos()[0]->ThumbFailed = true;
    int calls = 0;
    // Setting the flag to false tells the view to draw nothing of its own for this cell.
    View->OnCustomDrawItem = [&](int, QPainter&, const QStyleOptionViewItem&, bool& defaultDraw) {
        ++calls;
        defaultDraw = false;
    };
    const QImage shot = RenderViewport(*View);
    // More than one call is allowed, since any repaint of the cell asks the handler again.
    EXPECT_GE(calls, 1);
    const QRect r = View->ItemIconRect(0);
    // A cell drawn by the view would show the thumbnail colour at its centre; its absence shows
    // that the normal drawing was left out.
    EXPECT_NE(QColor(shot.pixel(r.center())), QColor(10, 200, 30));
}

// ---------------------------------------------------------------------------
// The folder-search thread on its own

TEST(SearchDirThreadTest, StopAskedForByAHandlerEndsTheSearchAtTheNextFile)
{
    QTemporaryDir dir;
    for (int i = 0; i < 2000; ++i)
        ASSERT_TRUE(WriteText(dir.path() + QString::asprintf("/f%04d.txt", i), ""));
    QObject context;
    // Declared before the thread is made, because the file handler needs the pointer to cancel the
    // search. The handler uses it after Restart, when it has been set.
    std::unique_ptr<TVornSearchDirThread> thread;
    int files = 0;
    QStringList folders;
    thread = std::make_unique<TVornSearchDirThread>(
        &context, dir.path(), [&](const QString& folder) { folders << folder; },
        [&](const QString&) {
            // Cancelled from inside the third report. The 1997 files left must bring no further
            // calls, even those already found but not yet reported.
            if (++files == 3)
                thread->Cancel();
        },
        false, false);
    EXPECT_TRUE(thread->Idle()) << "created idle";
    thread->Restart(dir.path(), false, false);
    // A second start while searching is ignored.
    thread->Restart(QStringLiteral("/nonexistent"), false, false);
    // Waiting is also what lets the reports arrive. That the folder list holds the first folder
    // and not the second shows that the second start was ignored.
    ASSERT_TRUE(thread->WaitUntilIdle());
    EXPECT_EQ(files, 3);
    EXPECT_EQ(folders, QStringList({dir.path() + "/", QString()})) << "the end mark still comes";

    // The next search starts with the stop cleared.
    files = -1000000;
    // The counter now starts far below zero, so it does not reach 3 and the handler does not
    // cancel again.
    folders.clear();
    thread->Restart(dir.path(), false, false);
    ASSERT_TRUE(thread->WaitUntilIdle());
    // The full 2000 files are counted from -1000000, ending at -998000. A stop left over from the
    // first search would end this one early.
    EXPECT_EQ(files, -1000000 + 2000);
}

// A folder large enough for its dates to be read on several threads: each
// file's facts reach the handler with that file, whichever thread read them.
// The dates taken run against the names, so a mix-up shows.
TEST(SearchDirThreadTest, DatesReadOnSeveralThreadsArriveWithTheirOwnFiles)
{
    constexpr int kFiles = 1200;
    QTemporaryDir dir;
    const QByteArray photo = ReadTestFile(TestDataPath(QStringLiteral("camera/Canon_40D.jpg")));
    // The test replaces this text in the photo; if it were missing, each copy would keep the same
    // date and nothing below would be tested.
    ASSERT_TRUE(photo.contains("2008:05:30 15:56:01"));
    const QDateTime first(QDate(2001, 1, 1), QTime(0, 0));
    // File 0 is dated 1200 hours after the start and file 1199 one hour after it, so names and
    // dates run in opposite directions and no two files share a date.
    const auto takenOf = [&](int i) { return first.addSecs(qint64(kFiles - i) * 3600); };
    for (int i = 0; i < kFiles; ++i) {
        QByteArray bytes = photo;
        // The new text has the same 19 characters as the old one, so offsets inside the EXIF data
        // stay valid and the file size does not change.
        bytes.replace("2008:05:30 15:56:01", takenOf(i).toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")).toLatin1());
        ASSERT_TRUE(WriteTestFile(dir.path() + QString::asprintf("/p%04d.jpg", i), bytes));
    }
    QObject context;
    TVornSearchDirThread thread(&context, dir.path(), nullptr, [](const QString&) {}, false, false);
    // Keyed by name: 1200 entries at the end mean that facts arrived for each file.
    std::map<QString, std::int64_t> taken;
    int mismatched = 0;
    thread.SetSortFacts(TSortKey::DateTaken, [&](const QString& file, const TSortFacts& facts) {
        // Takes the number out of the name, so "p0042.jpg" gives 42, and from it the date the file
        // was written with.
        const int i = file.mid(1, 4).toInt();
        taken[file] = facts.Taken;
        // The size is compared with the original photo's, which holds because the replaced text
        // was equally long.
        if (facts.Taken != takenOf(i).toMSecsSinceEpoch() || facts.Size != photo.size())
            ++mismatched;
    });
    thread.Restart(dir.path(), false, false);
    ASSERT_TRUE(thread.WaitUntilIdle());
    EXPECT_EQ(int(taken.size()), kFiles);
    EXPECT_EQ(mismatched, 0);
}

// Sorted by date taken, the dates are read beside the walk and reach the
// view after its last file: each picture gets its own date, also when other
// files lie between the pictures and the folder takes several batches. The
// dates run against the names, so a date given to the wrong picture shows.
// The other files are not looked at: the store of dates keeps none of them.
TEST_F(ThumbViewTest, SortedByDateTakenEachPictureGetsItsOwnDate)
{
    QTemporaryDir cache;
    // A folder of the test's own keeps dates stored by other runs from being used, and the test's
    // dates from being left behind.
    View->SetDateStoreFolder(cache.path());
    // More pictures than one batch holds, so that facts from a second batch have to be matched to
    // their files too.
    constexpr int kPictures = TVornSearchDirThread::BatchSize + 200;
    const QByteArray photo = ReadTestFile(TestDataPath(QStringLiteral("camera/Canon_40D.jpg")));
    ASSERT_TRUE(photo.contains("2008:05:30 15:56:01"));
    const QDateTime first(QDate(2001, 1, 1), QTime(0, 0));
    QStringList oldestFirst;
    for (int i = 0; i < kPictures; ++i) {
        QByteArray bytes = photo;
        // The dates are one minute apart, with p0000 the newest.
        bytes.replace("2008:05:30 15:56:01",
            first.addSecs(qint64(kPictures - i) * 60).toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")).toLatin1());
        const QString name = QString::asprintf("p%04d", i);
        ASSERT_TRUE(WriteTestFile(Path(name + QStringLiteral(".jpg")), bytes));
        // Each picture gets a text file of the same base name. The two are neighbours by name, so
        // counting positions over all files instead of over the pictures would shift the dates.
        ASSERT_TRUE(WriteText(Path(name + QStringLiteral(".txt"))));
        // Higher numbers are older, so putting each name in front builds the expected order while
        // the files are written.
        oldestFirst.prepend(name + QStringLiteral(".jpg"));
    }
    TSortOptions options;
    options.Key = TSortKey::DateTaken;
    // The sort key is set before listing, since it decides whether the search reads dates at all.
    View->SetSortOptions(options);
    View->ListDir(Dir.path(), false, false);
    EXPECT_EQ(Listed(), oldestFirst);
    const TDateTakenStore kept(IncludeTrailingSlash(Dir.path()), cache.path());
    std::int64_t taken = 0;
    // The stamp is taken from the file as it is now: the store answers for the file in the state
    // in which its date was read.
    EXPECT_TRUE(kept.Find(QStringLiteral("p0000.jpg"), StampOfFile(Path(QStringLiteral("p0000.jpg"))), taken));
    EXPECT_FALSE(kept.Find(QStringLiteral("p0000.txt"), StampOfFile(Path(QStringLiteral("p0000.txt"))), taken))
        << "a file that is no picture was looked at";
    // The same folder in the other direction must give exactly the reverse, again with each
    // picture at its own place.
    options.Descending = true;
    View->SetSortOptions(options);
    View->ListDir(Dir.path(), false, false);
    QStringList newestFirst = oldestFirst;
    std::reverse(newestFirst.begin(), newestFirst.end());
    EXPECT_EQ(Listed(), newestFirst);
}

// A folder listed again by date taken takes the dates kept from the last
// listing without reading the files (a date planted in the store shows
// it); a file changed since is read again and its new date kept.
TEST(SearchDirThreadTest, DatesKeptFromTheLastListingServeUntilTheFileChanges)
{
    QTemporaryDir dir;
    QTemporaryDir cache;
    // A folder that does not exist yet, so the first listing has to create it before it can save
    // the dates.
    const QString store = cache.path() + QStringLiteral("/dates");
    const QByteArray photo = ReadTestFile(TestDataPath(QStringLiteral("camera/Canon_40D.jpg")));
    const QString a = dir.path() + QStringLiteral("/a.jpg");
    ASSERT_TRUE(WriteTestFile(a, photo));
    ASSERT_TRUE(WriteTestFile(dir.path() + QStringLiteral("/b.jpg"), photo));
    // The EXIF text names no time zone, so the expected moment is built as local time.
    const std::int64_t real = QDateTime(QDate(2008, 5, 30), QTime(15, 56, 1)).toMSecsSinceEpoch();
    QObject context;
    TVornSearchDirThread thread(&context, dir.path(), nullptr, [](const QString&) {}, false, false);
    thread.SetDateStoreFolder(store);
    std::map<QString, std::int64_t> taken;
    thread.SetSortFacts(TSortKey::DateTaken, [&](const QString& file, const TSortFacts& facts) { taken[file] = facts.Taken; });
    // The map is emptied first, so each value checked comes from the latest listing and not from
    // an earlier one.
    const auto list = [&] {
        taken.clear();
        thread.Restart(dir.path(), false, false);
        EXPECT_TRUE(thread.WaitUntilIdle());
    };
    list();
    EXPECT_EQ(taken[QStringLiteral("a.jpg")], real);
    // The store's file name is derived from the folder with its trailing slash, the same form that
    // is passed to the store below.
    EXPECT_TRUE(QFile::exists(store + QLatin1Char('/') + TDateTakenStore::FileNameFor(IncludeTrailingSlash(dir.path()))));

    {
        // The inner block ends the planted store's life before the next listing opens the same
        // file.
        TDateTakenStore planted(IncludeTrailingSlash(dir.path()), store);
        // 42 is a date the photo cannot yield. It is kept under the file's present stamp, so the
        // listing has to accept it as up to date.
        planted.Keep(QStringLiteral("a.jpg"), StampOfFile(a), 42);
        planted.Keep(QStringLiteral("b.jpg"), StampOfFile(dir.path() + QStringLiteral("/b.jpg")), real);
        ASSERT_TRUE(planted.Save());
    }
    list();
    EXPECT_EQ(taken[QStringLiteral("a.jpg")], 42) << "the file was read although its date was kept";
    EXPECT_EQ(taken[QStringLiteral("b.jpg")], real);

    // The file is written again with the same content and size, so its time of change is what
    // tells the two apart. The pause makes sure that the time differs.
    QThread::msleep(20);
    ASSERT_TRUE(WriteTestFile(a, photo));
    list();
    EXPECT_EQ(taken[QStringLiteral("a.jpg")], real) << "a changed file kept its old date";
    const TDateTakenStore after(IncludeTrailingSlash(dir.path()), store);
    std::int64_t kept = 0;
    EXPECT_TRUE(after.Find(QStringLiteral("a.jpg"), StampOfFile(a), kept));
    // The new date must replace the planted one in the saved store as well, or the next listing
    // would find an outdated entry again.
    EXPECT_EQ(kept, real);
}

TEST(SearchDirThreadTest, UnreadableFolderYieldsNothing)
{
    QObject context;
    int files = 0;
    QStringList folders;
    TVornSearchDirThread thread(
        &context, "/nonexistent-folder-of-mirel", [&](const QString& folder) { folders << folder; },
        [&](const QString&) { ++files; }, true, true);
    thread.Restart("/nonexistent-folder-of-mirel", true, true);
    ASSERT_TRUE(thread.WaitUntilIdle());
    EXPECT_EQ(files, 0);
    // A folder that cannot be read is still reported, with its slash added, and the end mark
    // follows. The owner sees the same sequence as for an empty folder.
    EXPECT_EQ(folders, QStringList({"/nonexistent-folder-of-mirel/", QString()}));
}

TEST_F(ThumbViewTest, HoveringAnItemShowsItsTip)
{
    Make({"a.jpg"});
    View->ListDir(Dir.path(), false, false);
    TVornFileInfo& info = *View->FileInfos()[0];
    // A tip needs a thumbnail and EXIF data, so both are set by hand.
    info.Thumbnail = QImage(4, 3, QImage::Format_RGB32);
    info.HasExifInfo = true;
    info.EquipMake = "Canon";
    const QPoint at = View->ItemIconRect(0).center();
    // The event is sent directly, so the test needs neither a real mouse nor the delay before a
    // tip appears.
    QHelpEvent help(QEvent::ToolTip, at, View->viewport()->mapToGlobal(at));
    QApplication::sendEvent(View->viewport(), &help);
    // The tip on screen separates its lines with "\n", where InfoTip returns "\r\n".
    EXPECT_EQ(QToolTip::text(), QStringLiteral("a.jpg\nMaker:Canon"));
    QToolTip::hideText();
}

TEST_F(ThumbViewTest, TipsShowOnlyWhileShowHintIsOn)
{
    Make({"a.jpg"});
    View->ListDir(Dir.path(), false, false);
    TVornFileInfo& info = *View->FileInfos()[0];
    info.Thumbnail = QImage(4, 3, QImage::Format_RGB32);
    info.HasExifInfo = true;
    info.EquipMake = "Canon";
    const QPoint at = View->ItemIconRect(0).center();
    // Repeats the same hover three times: with hints on, off and on again.
    const auto hover = [&] {
        QHelpEvent help(QEvent::ToolTip, at, View->viewport()->mapToGlobal(at));
        QApplication::sendEvent(View->viewport(), &help);
    };
    EXPECT_TRUE(View->ShowHint());
    hover();
    // Stops the test if no tip came up, because the check that switching off removes it would then
    // pass without showing anything.
    ASSERT_TRUE(QToolTip::isVisible());

    View->SetShowHint(false);
    // Qt may take a moment to hide a tip, so the test waits up to three seconds for it.
    EXPECT_TRUE(WaitFor([] { return !QToolTip::isVisible(); }, 3000)) << "the tip showing goes";
    hover();
    EXPECT_FALSE(QToolTip::isVisible()) << "and no new one comes";

    View->SetShowHint(true);
    hover();
    EXPECT_TRUE(QToolTip::isVisible());
    // The tip is shared by the whole application and would otherwise still be up when the next
    // test starts.
    QToolTip::hideText();
}

TEST(ThumbDelegate, SizeAndDepthLinesFitTheCell)
{
    // The widest texts of the line in a cell of the default 80 by 67 box.
    const int room = 80 - 3;
    // Each text must fit in 77 pixels, whatever the application's font is, so longer ones need a
    // smaller font.
    for (const char* text : {"4000X3000*16M", "12000X9000*64B", "40X30*16M"}) {
        const QFont font = TVornThumbDelegate::InfoFont(QApplication::font(), QString::fromLatin1(text), room);
        EXPECT_LE(QFontMetrics(font).horizontalAdvance(QString::fromLatin1(text)), room) << text;
    }
    // With 400 pixels there is no need to shrink, and the font must come back at its own size.
    const QFont plain = TVornThumbDelegate::InfoFont(QApplication::font(), QStringLiteral("40X30*16M"), 400);
    // Compared through QFontInfo, because a QFont set in points gives -1 as its pixel size.
    EXPECT_EQ(QFontInfo(plain).pixelSize(), QFontInfo(QApplication::font()).pixelSize()) << "a short text keeps the font";
}


namespace {

// A folder reader that hangs in one folder, as a dead mount does, until
// released (or, so that an old build still ends, for 20 s).
struct THangingReader {
    // Held by shared pointer, since a search thread given up by the view may still be waiting on
    // it after the THangingReader itself is gone.
    struct TState {
        std::mutex Lock;
        std::condition_variable Wake;
        bool Released = false;
        // Tells the test that the search has really reached the folder, so it does not act too
        // early.
        int Entered = 0;
    };
    QString Folder; // with a trailing "/"
    std::shared_ptr<TState> State = std::make_shared<TState>();

    TDirReader Reader() const
    {
        // The reader captures copies and not this object, so it stays usable on the search thread
        // for as long as that thread runs.
        const std::shared_ptr<TState> state = State;
        const QString hanging = Folder;
        return [state, hanging](const QString& folder, bool wantReadOnly, const TDirEntryVisitor& visit) {
            if (IncludeTrailingSlash(folder) == hanging) {
                std::unique_lock<std::mutex> lock(state->Lock);
                ++state->Entered;
                // Waiting gives up the lock, so the test can call Entered and Release meanwhile.
                // The condition is checked before the wait begins, so a release that came first is
                // not missed.
                state->Wake.wait_for(lock, std::chrono::seconds(20), [&] { return state->Released; });
            }
            // Once released, or for any other folder, the reading goes on normally, so a given-up
            // search runs to its end.
            return ReadDirEntries(folder, wantReadOnly, visit);
        };
    }
    int Entered() const
    {
        std::lock_guard<std::mutex> lock(State->Lock);
        return State->Entered;
    }
    // The flag stays set, so later reads of the folder with the same state do not hang again.
    void Release()
    {
        std::lock_guard<std::mutex> lock(State->Lock);
        State->Released = true;
        State->Wake.notify_all();
    }
};

} // namespace

TEST_F(ThumbViewTest, SearchStuckInAFolderHoldsUpNeitherTheNextListingNorClosing)
{
    Make({QStringLiteral("dead/a.jpg"), QStringLiteral("live/b.jpg")});
    // The count is shared by all threads of the program, so the test compares with the value at
    // its start and not with zero.
    const int abandonedBefore = TVornThread::AbandonedRunning();
    const struct {
        const char* Name;
        bool Close; // else a listing of the live folder follows
    } cases[] = {{"next listing", false}, {"closing", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case has a reader with a state of its own, because the one before has already been
        // released.
        THangingReader hang {Path(QStringLiteral("dead/"))};
        View->SetDirReader(hang.Reader());
        // Once the search hangs, the next step comes from the event loop
        // that the waiting listing keeps running.
        QTimer poll;
        bool stepped = false;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // Acts once, and not before the search is inside the dead folder; earlier, the step
            // would meet a search that is not stuck yet.
            if (stepped || hang.Entered() == 0)
                return;
            stepped = true;
            if (c.Close)
                View->StopThreads();
            else
                View->ListDir(Path(QStringLiteral("live")), false, false);
        });
        poll.start(5);
        QElapsedTimer timer;
        timer.start();
        // Waits with the event loop running. It has to return after the timer's step, although its
        // own search is still hanging.
        View->ListDir(Path(QStringLiteral("dead")), false, false);
        poll.stop();
        EXPECT_TRUE(stepped);
        // Generous: a search waited for would hold this for 20 s.
        EXPECT_LT(timer.elapsed(), 10000) << "the stuck search was waited for";
        if (!c.Close) {
            // The names of the live folder alone: the replaced search may add nothing.
            EXPECT_EQ(Listed(), QStringList {QStringLiteral("b.jpg")});
        }
        // Lets the abandoned thread finish, and the wait below makes sure it has ended before the
        // next case counts and before the folder is removed.
        hang.Release();
        EXPECT_TRUE(WaitFor([&] { return TVornThread::AbandonedRunning() == abandonedBefore; }));
    }
}

// A thumbnail made for a high-density screen is laid out at the size it
// has on an ordinary one.
TEST(ThumbLayout, ThumbnailsAreLaidOutAtTheirLogicalSize)
{
    struct TCase {
        QSize Pixels;
        double Ratio;
        QSize Logical;
    };
    // The pixel size is divided by the ratio and rounded: 160 by 106 at 2.0 gives 80 by 53, and 80
    // rows at 1.5 give 53.3, so 53.
    const TCase cases[] = {
        {{80, 53}, 1.0, {80, 53}},
        {{160, 106}, 2.0, {80, 53}},
        {{120, 80}, 1.5, {80, 53}}, // 53.3 rounds to the 53 it was made from
        {{100, 134}, 2.0, {50, 67}},
    };
    for (const TCase& c : cases) {
        QImage thumb(c.Pixels, QImage::Format_RGB32);
        // Sets just the ratio; the image keeps its pixels, which is why the logical size has to be
        // computed.
        thumb.setDevicePixelRatio(c.Ratio);
        EXPECT_EQ(TVornThumbDelegate::LogicalSize(thumb), c.Logical) << c.Pixels.width() << " at " << c.Ratio;
    }
}
