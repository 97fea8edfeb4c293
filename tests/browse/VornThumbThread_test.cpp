// The thumbnail thread behind the view: thumbnail sizes in the box, the
// ImageInfo texts and EXIF fields stored into the records, the queue (no
// duplicates, no lost wake-up, clearing, cancelling), cells that scrolled
// away, vanished and broken files, and records removed while it works.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <cstdio>

#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "VornThumbViewTestSupport.h"
#include "browse/VornThumbThread.h"
#include "browse/VornThumbView.h"
#include "common/TestSupport.h"
#include "shell/FileNames.h"

using namespace thumbtest;

namespace {

// A thumbnail maker that blocks on the files named, as a read on a dead
// mount does, until the test releases it (or, so that an old build still
// ends, for 20 s). Other files are made at once.
struct THangingMaker {
    // The maker's lambda and the test share this state through one shared pointer, and Lock guards
    // what changes while workers run. Hanging is filled in the constructor, before a maker is
    // handed out.
    struct TState {
        std::mutex Lock;
        std::condition_variable Wake;
        QStringList Hanging; // file names
        // Set once and not set back: after the release a named file passes through without
        // waiting, but is still counted in Entered.
        bool Released = false;
        // Counts arrivals at the named files, not the workers held right now. It does not go down,
        // so a test can compare it after the release to prove that no further file was started.
        int Entered = 0;
    };
    std::shared_ptr<TState> State = std::make_shared<TState>();

    explicit THangingMaker(const QStringList& hanging) { State->Hanging = hanging; }
    TVornThumbThread::TMaker Maker() const
    {
        // The lambda takes its own share of the state instead of this, because a worker given up
        // by the view can still be waiting here after the THangingMaker or the view is gone.
        const std::shared_ptr<TState> state = State;
        return [state](const QString& path, int boxWidth, int boxHeight, double ratio, const TThumbnailCache* cache) {
            {
                // The inner block ends the lock before the thumbnail is made, so files that do not
                // hang are made in parallel. While a worker waits, wait_for gives the lock back,
                // which lets several workers be held at once and lets Entered() and Release() in.
                std::unique_lock<std::mutex> lock(state->Lock);
                // Compares the bare file name, so a file of that name hangs in whichever folder it
                // lies.
                if (state->Hanging.contains(QFileInfo(path).fileName())) {
                    ++state->Entered;
                    state->Wake.notify_all();
                    // The condition sends a worker back to waiting when it is woken merely by
                    // another one arriving. After the release or the time limit it goes on and
                    // makes the thumbnail as usual.
                    state->Wake.wait_for(lock, std::chrono::seconds(20), [&] { return state->Released; });
                }
            }
            // The maker is given the ratio before the cache, while MakeThumbnail takes the cache
            // first.
            return MakeThumbnail(path, boxWidth, boxHeight, cache, ratio);
        };
    }
    int Entered() const
    {
        std::lock_guard<std::mutex> lock(State->Lock);
        return State->Entered;
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(State->Lock);
        State->Released = true;
        State->Wake.notify_all();
    }
};

class ThumbThreadTest : public ::testing::Test {
protected:
    // A fatal failure here skips the test body but not TearDown, which is one reason why TearDown
    // checks View for null.
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        View = std::make_unique<TVornThumbView>();
        View->resize(620, 520);
        View->show();
    }
    void TearDown() override
    {
        // View is also null when a test has closed the view itself, as the one about a stuck
        // worker does.
        if (View)
            View->StopThreads();
        View.reset();
    }

    QString Path(const QString& name) const { return Dir.path() + QLatin1Char('/') + name; }
    TVornThumbThread& Thread() { return *View->ThumbThread(); }
    const TVornFileInfo& Info(const QString& name)
    {
        const int index = View->FileInfos().IndexOf(name);
        // ASSERT_GE cannot be used in a function that returns a value. An unknown name is
        // therefore recorded as a failure and the first record stands in for it.
        EXPECT_GE(index, 0) << name.toStdString();
        return *View->FileInfos()[std::max(index, 0)];
    }

    // Lists the folder with an 80 x 67 box, paints the view and waits until
    // every visible record is done.
    void ListAndMake()
    {
        View->ListDir(Dir.path(), false, false);
        // Set after the listing, so that this box is the one in force when the paint below queues
        // the cells, also in tests that gave the view an image list.
        Thread().SetThumbSize(80, 67);
        Paint();
        ASSERT_TRUE(WaitUntilVisibleDone());
    }
    void Paint()
    {
        // Rendering into an image paints at once, without waiting for the window system to expose
        // the window. Painting is what queues the visible cells, so tests call this to start the
        // work.
        QImage image(View->viewport()->size(), QImage::Format_RGB32);
        View->viewport()->render(&image);
    }
    bool WaitUntilVisibleDone()
    {
        // A record is done when it has a thumbnail, even a null picture, or is marked failed.
        // Cells out of sight are left out because the thread skips them, and waiting for them
        // would not end.
        return WaitFor([&] {
            for (int i = 0; i < View->FileInfos().Count(); ++i) {
                const TVornFileInfo& info = *View->FileInfos()[i];
                if (View->ItemIconVisible(i) && !info.Thumbnail && !info.ThumbFailed)
                    return false;
            }
            // The last record can be finished while the run is still ending, so the thread must be
            // idle too before the test goes on.
            return Thread().Idle();
        });
    }

    // Lists Files slow pictures (all of them held in the maker), paints the
    // view once and waits until every worker is held in one; the rest of
    // them wait for a worker. No paint may queue the cells again (and so
    // change what the thread does next) until updates are enabled again.
    THangingMaker HoldEveryWorker(int files, QStringList& names)
    {
        // There must be at least as many files as workers, or the wait below cannot reach its
        // count. With 4 cores and 10 files, 4 are held and 6 wait for a worker.
        for (int i = 0; i < files; ++i) {
            names << QStringLiteral("h%1.jpg").arg(i);
            EXPECT_TRUE(WriteJpeg(Path(names.last()), 8, 6));
        }
        THangingMaker hang(names);
        Thread().SetMaker(hang.Maker());
        View->ListDir(Dir.path(), false, false);
        Paint();
        // Must come after the paint that queued the cells. The caller enables updates again when
        // its checks are done.
        View->setUpdatesEnabled(false);
        // This function returns a value, so it can only record a failure. Callers check
        // HasFailure() before they rely on the workers being held.
        EXPECT_TRUE(WaitFor([&] { return hang.Entered() == QThread::idealThreadCount(); }))
            << "entered " << hang.Entered();
        // The object returned shares its state with the maker already given to the thread, so the
        // caller's Release() reaches the held workers.
        return hang;
    }

    QTemporaryDir Dir;
    std::unique_ptr<TVornThumbView> View;
};

} // namespace

TEST_F(ThumbThreadTest, ThumbnailSizesInThe80By67Box)
{
    // Small pictures are not enlarged, larger ones keep their shape. 1600 x 1200 is limited by the
    // width: 80/1600 = 0.05 gives 80 x 60. 1200 x 1600 is limited by the height: 67/1600 gives
    // 50.25, so 50 x 67. Orientation 6 turns the picture before it is fitted, hence 50 x 67 again.
    // 3000 x 2000 would give 80 x 53, so the 80 x 60 expected shows that the embedded thumbnail
    // was used.
    struct Case {
        const char* name;
        int width, height;
        int orientation;
        bool embedded;
        QSize expected;
    } cases[] = {
        {"small.jpg", 40, 30, 0, false, QSize(40, 30)},
        {"wide.jpg", 80, 30, 0, false, QSize(80, 30)},
        {"landscape.jpg", 1600, 1200, 0, false, QSize(80, 60)},
        {"portrait.jpg", 1200, 1600, 0, false, QSize(50, 67)},
        {"turned.jpg", 1600, 1200, 6, false, QSize(50, 67)},
        {"embedded.jpg", 3000, 2000, 0, true, QSize(80, 60)},
    };
    for (const Case& c : cases) {
        TExifSpec spec;
        spec.Orientation = c.orientation;
        spec.WithThumbnail = c.embedded;
        ASSERT_TRUE(WriteJpeg(Path(c.name), c.width, c.height, spec)) << c.name;
    }
    ListAndMake();
    for (const Case& c : cases) {
        const TVornFileInfo& info = Info(c.name);
        ASSERT_TRUE(info.Thumbnail.has_value()) << c.name;
        EXPECT_EQ(info.Thumbnail->size(), c.expected) << c.name;
        // The text gives the size as stored in the file: turned.jpg reads 1600X1200 although its
        // thumbnail stands upright, and embedded.jpg gives the size of the full picture.
        EXPECT_EQ(info.ImageInfo, QString("%1X%2*16M").arg(c.width).arg(c.height)) << c.name;
        EXPECT_EQ(info.HasThumbData, c.embedded) << c.name;
        EXPECT_EQ(info.Orientation, c.orientation) << c.name;
        EXPECT_FALSE(info.ThumbFailed) << c.name;
    }
}

TEST_F(ThumbThreadTest, BoxComesFromTheImageListAndTheCaptionHeight)
{
    ASSERT_TRUE(WriteJpeg(Path("a.jpg"), 8, 6));
    View->SetLargeImages(QSize(67, 80), QPixmap());
    View->ListDir(Dir.path(), false, false);
    EXPECT_EQ(Thread().ThumbWidth(), 80);
    // The caption line and one more pixel are taken off the image height. A caption line of 12
    // pixels would leave 80 - 12 - 1 = 67, the box most other tests set by hand.
    EXPECT_EQ(Thread().ThumbHeight(), 80 - View->CaptionLineHeight() - 1);

    // A view without an image list shows the default box of 80 x 60, and that a listing does not
    // change it.
    TVornThumbView bare;
    EXPECT_EQ(bare.ThumbThread()->ThumbWidth(), 80);
    EXPECT_EQ(bare.ThumbThread()->ThumbHeight(), 60);
    bare.ListDir(Dir.path(), false, false);
    EXPECT_EQ(bare.ThumbThread()->ThumbHeight(), 60) << "without an image list the box stays";
}

TEST_F(ThumbThreadTest, ImageInfoTexts)
{
    ASSERT_TRUE(WriteJpeg(Path("colour.jpg"), 640, 480));
    // One channel of 8 bits, so the text ends in 256 where a colour JPEG has 16M.
    QImage grey(64, 48, QImage::Format_Grayscale8);
    grey.fill(90);
    ASSERT_TRUE(grey.save(Path("grey.jpg"), "JPEG"));
    QImage palette(32, 16, QImage::Format_Indexed8);
    // Three colours are in the table, yet 256 is expected below: the text goes by the 8-bit index,
    // not by the number of colours in use.
    palette.setColorTable({qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0)});
    palette.fill(1);
    ASSERT_TRUE(palette.save(Path("palette.png"), "PNG"));
    // Four channels of 8 bits make the 32B in the text.
    QImage rgba(20, 10, QImage::Format_ARGB32);
    rgba.fill(qRgba(10, 20, 30, 128));
    ASSERT_TRUE(rgba.save(Path("alpha.png"), "PNG"));
    ListAndMake();
    EXPECT_EQ(Info("colour.jpg").ImageInfo, QStringLiteral("640X480*16M"));
    EXPECT_EQ(Info("grey.jpg").ImageInfo, QStringLiteral("64X48*256"));
    EXPECT_EQ(Info("palette.png").ImageInfo, QStringLiteral("32X16*256"));
    EXPECT_EQ(Info("alpha.png").ImageInfo, QStringLiteral("20X10*32B"));
}

TEST_F(ThumbThreadTest, ExifFieldsOfJpegFilesMakeTheTip)
{
    TExifSpec full;
    full.Make = "Canon";
    full.Model = "Canon EOS 40D";
    // 10/600 s is to be stored in its reduced form, 1/60.
    full.ExposureNum = 10;
    full.ExposureDen = 600;
    full.Orientation = 6;
    ASSERT_TRUE(WriteJpeg(Path("full.jpg"), 64, 48, full));
    // Orientation 1 needs no turning and adds no line to the tip. With no other field set the tip
    // stays empty, although the file does have EXIF data.
    TExifSpec upright;
    upright.Orientation = 1;
    ASSERT_TRUE(WriteJpeg(Path("upright.jpg"), 64, 48, upright));
    QImage png(16, 16, QImage::Format_RGB32);
    png.fill(Qt::red);
    ASSERT_TRUE(png.save(Path("plain.png"), "PNG"));
    ListAndMake();

    const TVornFileInfo& info = Info("full.jpg");
    EXPECT_TRUE(info.HasExifInfo);
    EXPECT_EQ(info.EquipMake, QStringLiteral("Canon"));
    EXPECT_EQ(info.ExposureTime, QStringLiteral("1/60"));
    EXPECT_EQ(View->InfoTip(View->FileInfos().IndexOf("full.jpg")),
        QStringLiteral("full.jpg\r\nMaker:Canon\r\nModel:Canon EOS 40D\r\nExposure:1/60s\r\n"
                       "Levorotation 90 Degrees"));
    EXPECT_TRUE(Info("upright.jpg").HasExifInfo);
    EXPECT_EQ(View->InfoTip(View->FileInfos().IndexOf("upright.jpg")), QString());
    EXPECT_FALSE(Info("plain.png").HasExifInfo);
    EXPECT_EQ(View->InfoTip(View->FileInfos().IndexOf("plain.png")), QString());
}

TEST_F(ThumbThreadTest, BrokenFilesKeepTheirFrameAndVanishedOnesThePlaceholder)
{
    const QString broken[] = {"corrupted.jpg", "image00971.jpg", "image01088.jpg"};
    for (const QString& name : broken)
        ASSERT_TRUE(QFile::copy(TestDataPath("invalid/" + name), Path(name)));
    ASSERT_TRUE(WriteText(Path("empty.jpg"), ""));
    ASSERT_TRUE(WriteJpeg(Path("gone.jpg"), 30, 20));
    // The frame colour and the placeholder colour differ, so a single pixel of the painted view
    // tells which of the two was drawn.
    View->SetThumbColor(RGB(10, 200, 30));
    QPixmap placeholder(67, 80);
    placeholder.fill(QColor(1, 2, 3));
    View->SetLargeImages(QSize(67, 80), placeholder);
    View->ListDir(Dir.path(), false, false);
    // Removed after the listing and before the first paint: the record exists, but the file is
    // gone by the time its thumbnail is asked for.
    ASSERT_TRUE(QFile::remove(Path("gone.jpg")));
    Thread().SetThumbSize(80, 67);
    Paint();
    ASSERT_TRUE(WaitUntilVisibleDone());

    const TVornFileInfo& gone = Info("gone.jpg");
    EXPECT_TRUE(gone.ThumbFailed);
    EXPECT_FALSE(gone.Thumbnail.has_value());
    EXPECT_TRUE(gone.ImageInfo.isEmpty());
    EXPECT_EQ(View->InfoTip(View->FileInfos().IndexOf("gone.jpg")), QString());

    const TVornFileInfo& empty = Info("empty.jpg");
    // A file that is there but cannot be read as a picture counts as made, with a null picture as
    // its thumbnail. The vanished file above has no thumbnail at all and is marked failed.
    ASSERT_TRUE(empty.Thumbnail.has_value()) << "an undecodable file gets an empty picture";
    EXPECT_TRUE(empty.Thumbnail->isNull());
    EXPECT_FALSE(empty.ImageInfo.isEmpty());
    EXPECT_FALSE(empty.ThumbFailed);

    // Every cell still shows its frame (the fill just inside its left edge,
    // which no thumbnail of the box covers).
    QImage shot(View->viewport()->size(), QImage::Format_RGB32);
    View->viewport()->render(&shot);
    for (int i = 0; i < View->FileInfos().Count(); ++i) {
        const QRect r = View->ItemIconRect(i);
        // The frame is the 80 pixel box with 2 pixels more on each side, centred in the icon area.
        // In an area 100 wide it starts (100 - 84) / 2 = 8 pixels in, and the pixel read below is
        // the one at 9.
        const int frameLeft = r.left() + (r.width() - (80 + 4)) / 2;
        EXPECT_EQ(QColor(shot.pixel(frameLeft + 1, r.top() + 3)), QColor(10, 200, 30))
            << View->FileInfos()[i]->FileName.toStdString();
    }
    const QRect goneRect = View->ItemIconRect(View->FileInfos().IndexOf("gone.jpg"));
    EXPECT_EQ(QColor(shot.pixel(goneRect.center())), QColor(1, 2, 3)) << "the placeholder stays";
}

TEST_F(ThumbThreadTest, PixelsThatDoNotDecodeKeepThePlaceholder)
{
    // The header reads, but the first Huffman table holds two one-bit codes.
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(qRgb(200, 60, 30));
    QByteArray bytes = detail::JpegBytes(image);
    // FF C4 starts a Huffman table segment. Two length bytes and one table id byte follow the
    // marker, so the 16 counts of codes per length begin 5 bytes after it.
    const qsizetype dht = bytes.indexOf(QByteArray("\xFF\xC4", 2));
    ASSERT_GT(dht, 0);
    auto* counts = reinterpret_cast<unsigned char*>(bytes.data() + dht + 5);
    // Moves codes from the longer lengths to length one until there are two of them. Counts
    // beginning 0, 1, 5 become 2, 0, 4. Two one-bit codes use up the whole code space, so the
    // longer codes left have no room and the table is invalid. The sum of the counts is unchanged,
    // so the segment keeps its length and the header can still be read.
    for (int length = 1; length < 16 && counts[0] < 2; ++length) {
        while (counts[length] > 0 && counts[0] < 2) {
            --counts[length];
            ++counts[0];
        }
    }
    ASSERT_TRUE(WriteText(Path("damaged.jpg"), bytes));
    QPixmap placeholder(67, 80);
    placeholder.fill(QColor(1, 2, 3));
    View->SetLargeImages(QSize(67, 80), placeholder);
    ListAndMake();

    const TVornFileInfo& damaged = Info("damaged.jpg");
    // Here the header gave a size and the pixels failed, which marks the record failed. The empty
    // file in the test above gets a null picture instead.
    EXPECT_TRUE(damaged.ThumbFailed);
    EXPECT_FALSE(damaged.Thumbnail.has_value());
    QImage shot(View->viewport()->size(), QImage::Format_RGB32);
    View->viewport()->render(&shot);
    const QRect r = View->ItemIconRect(View->FileInfos().IndexOf("damaged.jpg"));
    EXPECT_EQ(QColor(shot.pixel(r.center())), QColor(1, 2, 3)) << "the placeholder stays";
}

TEST_F(ThumbThreadTest, QueueRefusesDuplicates)
{
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(WriteJpeg(Path(QString::asprintf("p%d.jpg", i)), 8, 6));
    View->ListDir(Dir.path(), false, false);
    // The thread takes index 0 and then waits for the UI, which does not
    // run events here: the queue stays as it is.
    Thread().Enqueue(Dir.path(), 0);
    // Sleeps without running events on purpose: once the queue is empty the thread has taken item
    // 0, and it cannot hand the result over before events run.
    while (Thread().QueueCount() != 0)
        QThread::msleep(1);
    // Four calls name two different items, so two entries remain.
    Thread().Enqueue(Dir.path(), 1);
    Thread().Enqueue(Dir.path(), 1);
    Thread().Enqueue(Dir.path(), 2);
    Thread().Enqueue(Dir.path(), 1);
    EXPECT_EQ(Thread().QueueCount(), 2);
    EXPECT_TRUE(Thread().Busy());
    // Clearing drops the waiting entries, not the item already taken. That one is finished in the
    // wait below, which lets the thread go idle.
    Thread().ClearQueue();
    EXPECT_EQ(Thread().QueueCount(), 0);
    ASSERT_TRUE(WaitFor([&] { return Thread().Idle(); }));
    EXPECT_FALSE(Thread().Busy());
}

TEST_F(ThumbThreadTest, CancelStopsAfterTheCurrentItemAndTheNextListingStartsEmpty)
{
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(WriteJpeg(Path(QString::asprintf("p%d.jpg", i)), 8, 6));
    View->ListDir(Dir.path(), false, false);
    Thread().Enqueue(Dir.path(), 0);
    while (Thread().QueueCount() != 0)
        QThread::msleep(1);
    for (int i = 1; i < 6; ++i)
        Thread().Enqueue(Dir.path(), i);
    // No paint may queue the cells again (and start a new run) meanwhile.
    View->setUpdatesEnabled(false);
    Thread().Cancel();
    ASSERT_TRUE(WaitFor([&] { return Thread().Idle(); }));
    View->setUpdatesEnabled(true);
    // Items 1 to 5 are still queued, so a cancel ends the run without emptying the queue. Emptying
    // it is left to the next listing, checked at the end.
    EXPECT_EQ(Thread().QueueCount(), 5) << "nothing after the current item was taken";
    EXPECT_FALSE(Thread().Busy());
    int made = 0;
    for (int i = 0; i < View->FileInfos().Count(); ++i)
        made += View->FileInfos()[i]->Thumbnail ? 1 : 0;
    // Item 0 was in progress at the cancel, and its thumbnail may or may not have been stored.
    EXPECT_LE(made, 1);

    View->ListDir(Dir.path(), false, false);
    EXPECT_EQ(Thread().QueueCount(), 0);
}

TEST_F(ThumbThreadTest, NoWakeUpIsLost)
{
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(WriteJpeg(Path(QString::asprintf("p%02d.jpg", i)), 16, 12));
    for (int round = 0; round < 40; ++round) {
        View->ListDir(Dir.path(), false, false);
        // Work arrives while the thread is ending its runs.
        for (int i = 0; i < 12; ++i) {
            Thread().Enqueue(View->ImageDir(), i);
            // Events run after items 0, 3, 6, 9 in one round, after 1, 4, 7, 10 in the next and so
            // on, which shifts the moment a run ends against the moment new work arrives.
            if (i % 3 == round % 3)
                QCoreApplication::processEvents();
        }
        ASSERT_TRUE(WaitFor([&] { return Thread().Idle() && Thread().QueueCount() == 0; }, 10000))
            << "round " << round << ": " << Thread().QueueCount() << " left queued with the thread idle";
        // This holds because the view is large enough to show all 12 cells. Hidden ones would be
        // skipped.
        for (int i = 0; i < 12; ++i)
            ASSERT_TRUE(View->FileInfos()[i]->Thumbnail.has_value()) << "round " << round << " item " << i;
    }
}

TEST_F(ThumbThreadTest, CellsThatScrolledAwayAreSkipped)
{
    for (int i = 0; i < 80; ++i)
        ASSERT_TRUE(WriteJpeg(Path(QString::asprintf("p%02d.jpg", i)), 16, 12));
    // Small enough that 80 cells do not fit and the last one lies out of sight.
    View->resize(300, 200);
    View->ListDir(Dir.path(), false, false);
    const int last = View->Count() - 1;
    ASSERT_FALSE(View->ItemIconVisible(last));
    // The hidden item is queued first, so it has been taken and passed over by the time item 0 is
    // made. Queued second, it might just not have had its turn yet.
    Thread().Enqueue(View->ImageDir(), last);
    Thread().Enqueue(View->ImageDir(), 0);
    ASSERT_TRUE(WaitFor([&] { return View->FileInfos()[0]->Thumbnail.has_value() && Thread().Idle(); }));
    EXPECT_FALSE(View->FileInfos()[last]->Thumbnail.has_value());
    // A skipped cell must not count as failed, since it has to be made once it comes into view.
    EXPECT_FALSE(View->FileInfos()[last]->ThumbFailed);

    // Scrolled into view and painted, it is made.
    View->MakeVisible(last);
    Paint();
    ASSERT_TRUE(WaitFor([&] { return View->FileInfos()[last]->Thumbnail.has_value(); }));
}

TEST_F(ThumbThreadTest, RemovedOrMovedRecordsAreNeverWritten)
{
    // Each file has its own width, so a result stored into the wrong record shows.
    const int files = 16;
    for (int i = 0; i < files; ++i)
        ASSERT_TRUE(WriteJpeg(Path(QString::asprintf("p%02d.jpg", i)), 900 + i, 700));
    View->ListDir(Dir.path(), false, false);
    Thread().SetThumbSize(80, 67);
    Paint();
    int deleted = 0;
    QElapsedTimer timer;
    timer.start();
    while (deleted < 6 && timer.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(7);
        // Removing the first record shifts all others down by one, so an index the thread took
        // before the removal now means another record or none.
        View->SetSelected(0, true);
        View->DeleteSelected();
        ++deleted;
        Paint();
    }
    ASSERT_TRUE(WaitUntilVisibleDone());
    ASSERT_EQ(View->FileInfos().Count(), files - deleted);
    for (int i = 0; i < View->FileInfos().Count(); ++i) {
        const TVornFileInfo& info = *View->FileInfos()[i];
        // The width is read back from the name: p03.jpg must be 903 wide. A record without a text
        // was not made, for instance because it is out of sight, and is passed over.
        const int width = 900 + info.FileName.mid(1, 2).toInt();
        if (!info.ImageInfo.isEmpty()) {
            EXPECT_EQ(info.ImageInfo, QString("%1X700*16M").arg(width)) << info.FileName.toStdString();
        }
    }
}

TEST_F(ThumbThreadTest, FocusedItemReportsItsExifOnceRead)
{
    TExifSpec spec;
    spec.Make = "Nikon";
    spec.FocalNum = 500;
    spec.FocalDen = 10;
    ASSERT_TRUE(WriteJpeg(Path("a.jpg"), 64, 48, spec));
    View->ListDir(Dir.path(), false, false);
    QStringList reports;
    View->OnGetExifInfo = [&](bool has, const QString& make, const QString&, const QString&, const QString& focal,
                              const QString&, int) { reports << QString("%1 %2 %3").arg(has).arg(make, focal); };
    View->SetSelected(0, true);
    View->SetItemFocused(0);
    Paint();
    ASSERT_TRUE(WaitUntilVisibleDone());
    // The first report comes with the selection, before anything is read: no EXIF and two empty
    // texts, hence the two spaces. The second follows once the fields are stored, with 500/10
    // given as 50. The exact list also rules out repeated reports.
    EXPECT_EQ(reports, QStringList({"0  ", "1 Nikon 50"}));
}

TEST_F(ThumbThreadTest, ANewListingNeverGetsResultsOfTheOldOne)
{
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    for (int i = 0; i < 12; ++i) {
        // Both folders hold the same names, so a result matched by name or index alone would go
        // unnoticed but for the widths: 1200 and up in the first, 300 and up in the second.
        ASSERT_TRUE(WriteJpeg(Path(QString::asprintf("p%02d.jpg", i)), 1200 + i, 900));
        ASSERT_TRUE(WriteJpeg(other.path() + QString::asprintf("/p%02d.jpg", i), 300 + i, 200));
    }
    for (int round = 0; round < 3; ++round) {
        View->ListDir(Dir.path(), false, false);
        Paint();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Waits 0, 5 and 10 ms in the three rounds, so the folder is left at different stages of
        // the work.
        QThread::msleep(5 * round);
        View->ListDir(other.path(), false, false);
        Thread().SetThumbSize(80, 67);
        Paint();
        ASSERT_TRUE(WaitUntilVisibleDone());
        for (int i = 0; i < View->FileInfos().Count(); ++i) {
            const TVornFileInfo& info = *View->FileInfos()[i];
            const int width = 300 + info.FileName.mid(1, 2).toInt();
            if (!info.ImageInfo.isEmpty()) {
                EXPECT_EQ(info.ImageInfo, QString("%1X200*16M").arg(width)) << info.FileName.toStdString();
            }
        }
    }
}

TEST_F(ThumbThreadTest, NameThatIsNotUtf8IsListedAndMadeByItsBytes)
{
    ASSERT_TRUE(WriteJpeg(Path("plain.jpg"), 160, 120));
    const TByteNamesCleaner cleaner(Dir.path());
    // A lone E9 byte followed by a full stop is not valid UTF-8. The name is put together as bytes
    // and renamed with the C call, so no conversion from QString can alter it.
    const QByteArray raw = QFile::encodeName(Dir.path()) + "/lat\xe9.jpg";
    ASSERT_EQ(::rename(QFile::encodeName(Path("plain.jpg")).constData(), raw.constData()), 0);
    ListAndMake();
    ASSERT_EQ(View->FileInfos().Count(), 1);
    const TVornFileInfo& info = *View->FileInfos()[0];
    EXPECT_EQ(EncodeFileName(info.FileName), QByteArray("lat\xe9.jpg"));
    // The caption shows the replacement character (EF BF BD) for the bad byte, while the record's
    // name still encodes back to the original bytes.
    EXPECT_EQ(DisplayFileName(View->ItemCaption(0)), QString::fromUtf8("lat\xEF\xBF\xBD.jpg"));
    EXPECT_FALSE(info.ThumbFailed);
    ASSERT_TRUE(info.Thumbnail.has_value());
    EXPECT_EQ(info.ImageInfo, QStringLiteral("160X120*16M"));
}

TEST_F(ThumbThreadTest, StoppingGivesUpAWorkerStuckInARead)
{
    ASSERT_TRUE(WriteJpeg(Path(QStringLiteral("stuck.jpg")), 8, 6));
    // The count is shared by all threads of the program, so the test compares with its value at
    // the start and not with zero.
    const int abandonedBefore = TVornThread::AbandonedRunning();
    THangingMaker hang({QStringLiteral("stuck.jpg")});
    Thread().SetMaker(hang.Maker());
    View->ListDir(Dir.path(), false, false);
    Paint();
    ASSERT_TRUE(WaitFor([&] { return hang.Entered() == 1; })) << "entered " << hang.Entered();

    QElapsedTimer timer;
    timer.start();
    View->StopThreads();
    // The view is destroyed while the worker is still held. The worker goes on using the maker's
    // state, which its lambda keeps alive.
    View.reset();
    // Generous: a stuck worker waited for would hold this for 20 s.
    EXPECT_LT(timer.elapsed(), 5000) << "closing waited for the stuck worker";
    EXPECT_EQ(TVornThread::AbandonedRunning(), abandonedBefore + 1);

    // Once its read comes back, the worker ends on its own.
    hang.Release();
    EXPECT_TRUE(WaitFor([&] { return TVornThread::AbandonedRunning() == abandonedBefore; }));
}

TEST_F(ThumbThreadTest, NextListingGoesOnPastAWorkerStuckInARead)
{
    ASSERT_TRUE(WriteJpeg(Path(QStringLiteral("stuck.jpg")), 8, 6));
    QTemporaryDir other;
    ASSERT_TRUE(WriteJpeg(other.path() + QStringLiteral("/fine.jpg"), 8, 6));
    const int abandonedBefore = TVornThread::AbandonedRunning();
    THangingMaker hang({QStringLiteral("stuck.jpg")});
    Thread().SetMaker(hang.Maker());
    View->ListDir(Dir.path(), false, false);
    Paint();
    ASSERT_TRUE(WaitFor([&] { return hang.Entered() == 1; }));

    QElapsedTimer timer;
    timer.start();
    View->ListDir(other.path(), false, false);
    EXPECT_LT(timer.elapsed(), 10000) << "the listing waited for the stuck worker";
    ASSERT_EQ(View->Count(), 1);
    Thread().SetThumbSize(80, 67);
    Paint();
    ASSERT_TRUE(WaitUntilVisibleDone());
    EXPECT_TRUE(Info(QStringLiteral("fine.jpg")).Thumbnail);

    // Releasing and waiting for the count to fall lets the worker end within this test, so it does
    // not disturb the counts taken by later ones.
    hang.Release();
    EXPECT_TRUE(WaitFor([&] { return TVornThread::AbandonedRunning() == abandonedBefore; }));
}

// A folder left while its thumbnails are being made: those being made are
// waited for, those still waiting for a worker are not made at all, so the
// next listing does not wait for them.
TEST_F(ThumbThreadTest, AFolderLeftMakesNoneOfTheThumbnailsWaitingForAWorker)
{
    const int workers = QThread::idealThreadCount();
    QTemporaryDir other;
    ASSERT_TRUE(WriteJpeg(other.path() + QStringLiteral("/fine.jpg"), 8, 6));
    QStringList names;
    THangingMaker hang = HoldEveryWorker(2 * workers + 2, names);
    ASSERT_FALSE(HasFailure());
    // The workers come back while the next listing waits for them.
    std::thread releaser([&] {
        QThread::msleep(300);
        hang.Release();
    });
    View->ListDir(other.path(), false, false);
    // Joined before the next ASSERT: returning from the test with a joinable std::thread would end
    // the whole program.
    releaser.join();
    ASSERT_EQ(View->Count(), 1);
    QTest::qWait(100);
    // After the release a named file no longer hangs but is still counted, so a number equal to
    // the workers means that none of the waiting files was begun.
    EXPECT_EQ(hang.Entered(), workers) << "thumbnails of the folder left were made after it was left";
    View->setUpdatesEnabled(true);
}

// A cancel while every worker is busy and as many items wait for them: the
// waiting ones are not made, and their cells are not marked failed for it.
TEST_F(ThumbThreadTest, ThumbnailsNotMadeForACancelAreNotFailed)
{
    const int workers = QThread::idealThreadCount();
    QStringList names;
    THangingMaker hang = HoldEveryWorker(2 * workers, names);
    ASSERT_FALSE(HasFailure());
    // The cancel must come before the release. The other way round, the freed workers could take
    // waiting items before they learn of it.
    Thread().Cancel();
    hang.Release();
    ASSERT_TRUE(WaitFor([&] { return Thread().Idle(); }));
    EXPECT_EQ(hang.Entered(), workers);
    for (const QString& name : names)
        EXPECT_FALSE(Info(name).ThumbFailed)
            << name.toStdString() << ": a thumbnail not made was taken for a failed one";
    View->setUpdatesEnabled(true);
}

// Thumbnails are made on every core, but go into the records in the order
// they were taken: those after a slow file are made meanwhile and wait. A
// made one waiting keeps no worker from the next: with two workers and the
// first file slow, both files after it are made.
TEST_F(ThumbThreadTest, ThumbnailsMadeMeanwhileAreStoredInTheirOrder)
{
    if (QThread::idealThreadCount() < 2)
        GTEST_SKIP() << "one core: thumbnails are made one at a time";
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        ASSERT_TRUE(WriteJpeg(Path(QLatin1String(name)), 64, 48));
    THangingMaker hang({QStringLiteral("a.jpg")});
    // Shared with the maker and atomic, as the workers raise it while this thread reads it.
    auto made = std::make_shared<std::atomic<int>>(0);
    const TVornThumbThread::TMaker hanging = hang.Maker();
    Thread().SetMaker([hanging, made](const QString& path, int w, int h, double ratio, const TThumbnailCache* cache) {
        TThumbnailResult result = hanging(path, w, h, ratio, cache);
        // Raised after the thumbnail is made, so the held a.jpg is not in it: 2 means that both
        // b.jpg and c.jpg are ready.
        ++*made;
        return result;
    });
    View->ListDir(Dir.path(), false, false);
    Paint();
    ASSERT_TRUE(WaitFor([&] { return hang.Entered() == 1 && made->load() >= 2; }))
        << made->load() << " made while the first file was slow";
    // Gives the thread time to store b.jpg or c.jpg too early, which the next two checks would
    // then show.
    QTest::qWait(50);
    EXPECT_FALSE(Info(QStringLiteral("b.jpg")).Thumbnail) << "a later thumbnail went in before the slow one";
    EXPECT_FALSE(Info(QStringLiteral("c.jpg")).Thumbnail) << "a later thumbnail went in before the slow one";
    hang.Release();
    ASSERT_TRUE(WaitUntilVisibleDone());
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        EXPECT_TRUE(Info(QLatin1String(name)).Thumbnail) << name;
}
