// Closing the window never waits for a worker that may not come back: a pipe
// planted in the shared thumbnail cache, a thumbnail worker stuck in a read.
// The window is gone within a second.
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTest>

#include "browse/VornThread.h"
#include "browse/VornThumbThread.h"
#include "browse/VornThumbView.h"
#include "imaging/ThumbnailCache.h"
#include "imaging/ThumbnailMaker.h"
#include "journeys/JourneyTest.h"

namespace {

class ClosingJourneys : public JourneyTest {
protected:
    void SetUp() override
    {
        JourneyTest::SetUp();
        FOldCache = qgetenv("XDG_CACHE_HOME");
        Cache = MakeFolder(QStringLiteral("cache"));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(Cache));
    }
    void TearDown() override
    {
        JourneyTest::TearDown();
        qputenv("XDG_CACHE_HOME", FOldCache);
    }

    // A JPEG without an embedded EXIF thumbnail: its thumbnail is looked up
    // in the shared cache.
    QString RedPicture(const QString& folder, const QString& name)
    {
        QImage red(640, 480, QImage::Format_RGB32);
        red.fill(Qt::red);
        const QString path = folder + QLatin1Char('/') + name;
        EXPECT_TRUE(red.save(path, "JPEG"));
        return path;
    }

    qint64 TimedClose()
    {
        QElapsedTimer timer;
        timer.start();
        Close();
        return timer.elapsed();
    }

    QString Cache;
    QByteArray FOldCache;
};

// A thumbnail maker that blocks, as a read on a dead mount does, once armed,
// until released (or, so that an old build still ends, for 20 s).
struct TStuckMaker {
    struct TState {
        std::mutex Lock;
        std::condition_variable Wake;
        bool Armed = false;
        bool Released = false;
        int Entered = 0;
    };
    std::shared_ptr<TState> State = std::make_shared<TState>();

    TVornThumbThread::TMaker Maker() const
    {
        const std::shared_ptr<TState> state = State;
        return [state](const QString& path, int boxWidth, int boxHeight, double ratio, const TThumbnailCache* cache) {
            {
                std::unique_lock<std::mutex> lock(state->Lock);
                if (state->Armed) {
                    ++state->Entered;
                    state->Wake.wait_for(lock, std::chrono::seconds(20), [&] { return state->Released; });
                }
            }
            return MakeThumbnail(path, boxWidth, boxHeight, cache, ratio);
        };
    }
    void Arm()
    {
        std::lock_guard<std::mutex> lock(State->Lock);
        State->Armed = true;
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

} // namespace

TEST_F(ClosingJourneys, PipeInTheThumbnailCache)
{
    const QString folder = MakeFolder(QStringLiteral("photos"));
    const QString picture = RedPicture(folder, QStringLiteral("r.jpg"));
    const QString entries = Cache + QStringLiteral("/thumbnails/normal");
    QDir().mkpath(entries);
    ASSERT_EQ(mkfifo(QFile::encodeName(entries + QLatin1Char('/') + TThumbnailCache::CacheName(TThumbnailCache::FileUri(picture)))
                         .constData(),
                  0600),
        0);
    Start({folder});
    ASSERT_EQ(Listed(), QStringList {QStringLiteral("r.jpg")});
    EXPECT_TRUE(W().ThumbView->FileInfos()[0]->Thumbnail) << "the thumbnail was never made";
    EXPECT_LT(TimedClose(), 1000);
}

TEST_F(ClosingJourneys, ThumbnailWorkerStuckInARead)
{
    const QString folder = MakeFolder(QStringLiteral("photos"));
    RedPicture(folder, QStringLiteral("a.jpg"));
    const QString other = MakeFolder(QStringLiteral("other"));
    RedPicture(other, QStringLiteral("b.jpg"));
    const int abandonedBefore = TVornThread::AbandonedRunning();
    TStuckMaker stuck;
    StartWith({folder}, [&](TfMain& w) { w.ThumbView->ThumbThread()->SetMaker(stuck.Maker()); });
    stuck.Arm();
    User().ClickFolder(other);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stuck.Entered() > 0; }, 20000)) << "no thumbnail was asked for";
    EXPECT_LT(TimedClose(), 1000);
    // The worker, given up, ends on its own once its read comes back.
    stuck.Release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return TVornThread::AbandonedRunning() == abandonedBefore; }, 20000));
}
