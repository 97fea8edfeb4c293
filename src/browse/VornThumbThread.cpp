#include "browse/VornThumbThread.h"

#include <algorithm>
#include <condition_variable>

#include <QRect>
#include <QThread>

#include "browse/VornFileInfoList.h"
#include "browse/VornSearchDirThread.h"
#include "browse/VornThumbView.h"
#include "imaging/ThumbnailMaker.h"
#include "shell/FileAccess.h"

TVornThumbThread::TVornThumbThread(TVornThumbView* view, TVornFileInfoList* fileInfos)
    : TVornThread(view)
    , FView(view)
    , FFileInfos(fileInfos)
    , FEvents(std::make_shared<TEvents>())
    , FPool(QThread::idealThreadCount())
{
    Start();
}

TVornThumbThread::~TVornThumbThread()
{
    Terminate();
}

void TVornThumbThread::SetThumbSize(int width, int height)
{
    FThumbWidth.store(width);
    FThumbHeight.store(height);
}

void TVornThumbThread::SetResolver(TResolver resolver)
{
    std::lock_guard<std::mutex> lock(FQueueLock);
    FResolver = std::move(resolver);
}

void TVornThumbThread::SetMaker(TMaker maker)
{
    std::lock_guard<std::mutex> lock(FQueueLock);
    FMaker = std::move(maker);
}

TVornThumbThread::TMaker TVornThumbThread::Maker() const
{
    std::lock_guard<std::mutex> lock(FQueueLock);
    return FMaker;
}

void TVornThumbThread::Enqueue(const QString& folder, int index)
{
    if (index < 0)
        return;
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(FQueueLock);
        if (FQueued.insert(index).second)
            FQueue.push_back(index);
        if (!FBusy || Idle()) {
            FBusy = true;
            // The members of an archive follow its "|" directly.
            FFolder = folder.endsWith(QLatin1Char('|')) ? folder : IncludeTrailingSlash(folder);
            wake = true;
        }
    }
    if (wake)
        Wake();
    else
        SignalEvent(*FEvents);
}

void TVornThumbThread::ClearQueue()
{
    std::lock_guard<std::mutex> lock(FQueueLock);
    FQueue.clear();
    FQueued.clear();
}

bool TVornThumbThread::Busy() const
{
    std::lock_guard<std::mutex> lock(FQueueLock);
    return FBusy;
}

int TVornThumbThread::QueueCount() const
{
    std::lock_guard<std::mutex> lock(FQueueLock);
    return static_cast<int>(FQueue.size());
}

int TVornThumbThread::TakeOldest(QString& folder, bool endRunWhenEmpty)
{
    std::lock_guard<std::mutex> lock(FQueueLock);
    if (FQueue.empty()) {
        if (endRunWhenEmpty)
            FBusy = false;
        return -1;
    }
    const int index = FQueue.front();
    FQueue.pop_front();
    FQueued.erase(index);
    folder = FFolder;
    return index;
}

void TVornThumbThread::EndRun()
{
    std::lock_guard<std::mutex> lock(FQueueLock);
    FBusy = false;
}

// What the thread waits for between two looks at its jobs: a job made, or
// an index queued. Shared with the pool's tasks, which may outlive the
// thread.
struct TVornThumbThread::TEvents {
    std::mutex Lock;
    std::condition_variable Changed;
    std::uint64_t Count = 0;
    // Set by Cancel, cleared when a run begins: a job of the cancelled run
    // not begun by then is not made.
    std::atomic<bool> DropWaiting {false};
};

void TVornThumbThread::Cancel()
{
    FEvents->DropWaiting.store(true);
    CancelRun();
}

// One thumbnail handed to the pool: what it needs, by value, and its
// result. Done, Failed and Result are guarded by the events' lock.
struct TVornThumbThread::TJob {
    int Index = -1;
    std::uint64_t Serial = 0;
    bool Done = false;
    // Not made, as its run was cancelled: nothing is stored for it.
    bool Dropped = false;
    bool Failed = false;
    TThumbnailResult Result;
};

void TVornThumbThread::Execute()
{
    // Made thumbnails wait for those taken before them, so that the records
    // get them in order; those waiting never keep a worker from the next
    // item. Each worker has one more item waiting for it in the pool, so
    // that it goes on at once while the results go to the UI thread. At
    // most eight items per worker are taken and not yet stored.
    const int maxInFlight = 2 * FPool.ThreadCount();
    const std::size_t maxWindow = static_cast<std::size_t>(8 * FPool.ThreadCount());
    while (WaitForWake()) {
        FEvents->DropWaiting.store(false);
        // Thumbnails being made or made, in the order they were taken.
        std::deque<std::shared_ptr<TJob>> window;
        bool cancelled = false;
        for (;;) {
            const std::uint64_t seen = EventCount();
            // Items are taken while fewer than maxInFlight are being made,
            // and looked at on the UI thread in one call: each call waits for
            // the UI.
            QString folder;
            std::vector<int> taken;
            const int inFlight = JobsInFlight(window);
            while (!cancelled && inFlight + static_cast<int>(taken.size()) < maxInFlight
                && window.size() + taken.size() < maxWindow) {
                const int index = TakeOldest(folder, window.empty() && taken.empty());
                if (index < 0)
                    break;
                taken.push_back(index);
            }
            if (!taken.empty()) {
                try {
                    StartIndices(folder, taken, window);
                } catch (...) {
                    // Only the handling of these indexes ends.
                }
                cancelled = RunCancelled();
                continue;
            }
            if (window.empty() || cancelled)
                break;
            // The first in line, and all made after it, go in together.
            std::vector<std::shared_ptr<TJob>> done;
            {
                std::lock_guard<std::mutex> lock(FEvents->Lock);
                while (!window.empty() && window.front()->Done) {
                    done.push_back(window.front());
                    window.pop_front();
                }
            }
            if (done.empty()) {
                WaitForEvent(seen);
                continue;
            }
            try {
                FinishJobs(done);
            } catch (...) {
            }
            cancelled = RunCancelled();
        }
        // What is still being made is waited for (a decode ends soon), so
        // that nothing of this run is at work when the next one begins (after
        // Cancel, what still waits for a worker is not made at all).
        {
            std::unique_lock<std::mutex> lock(FEvents->Lock);
            FEvents->Changed.wait(lock, [&] {
                return std::all_of(
                    window.begin(), window.end(), [](const std::shared_ptr<TJob>& job) { return job->Done; });
            });
        }
        if (cancelled)
            EndRun();
    }
}

std::uint64_t TVornThumbThread::EventCount() const
{
    std::lock_guard<std::mutex> lock(FEvents->Lock);
    return FEvents->Count;
}

void TVornThumbThread::WaitForEvent(std::uint64_t seen) const
{
    std::unique_lock<std::mutex> lock(FEvents->Lock);
    FEvents->Changed.wait(lock, [&] { return FEvents->Count != seen; });
}

void TVornThumbThread::SignalEvent(TEvents& events)
{
    {
        std::lock_guard<std::mutex> lock(events.Lock);
        ++events.Count;
    }
    events.Changed.notify_all();
}

int TVornThumbThread::JobsInFlight(const std::deque<std::shared_ptr<TJob>>& window) const
{
    std::lock_guard<std::mutex> lock(FEvents->Lock);
    return static_cast<int>(
        std::count_if(window.begin(), window.end(), [](const std::shared_ptr<TJob>& job) { return !job->Done; }));
}

void TVornThumbThread::StartIndices(
    const QString& folder, const std::vector<int>& indexes, std::deque<std::shared_ptr<TJob>>& window)
{
    // The records and the items' places are the UI's: look at them there.
    struct TWanted {
        int Index;
        std::uint64_t Serial;
        QString FileName;
    };
    std::vector<TWanted> wanted;
    if (!Synchronize([&] {
            for (const int index : indexes) {
                if (index >= FFileInfos->Count() || !FView->ItemIconVisible(index))
                    continue;
                const TVornFileInfo* info = FFileInfos->Items(index);
                if (info->Thumbnail || info->ThumbFailed)
                    continue;
                // A paint asks again for what is still being made: it is not
                // made twice (a slow file would take every worker).
                const std::uint64_t serial = info->Serial();
                if (std::any_of(window.begin(), window.end(),
                        [&](const std::shared_ptr<TJob>& job) { return job->Index == index && job->Serial == serial; }))
                    continue;
                wanted.push_back({index, serial, info->FileName});
            }
        }))
        return;

    TResolver resolver;
    TMaker maker;
    {
        std::lock_guard<std::mutex> lock(FQueueLock);
        resolver = FResolver;
        maker = FMaker;
    }
    const int width = FThumbWidth.load();
    const int height = FThumbHeight.load();
    const double ratio = FDeviceRatio.load();
    const bool useCache = FUseCache.load();
    const TThumbnailCache cache = FCache;
    for (const TWanted& item : wanted) {
        auto job = std::make_shared<TJob>();
        job->Index = item.Index;
        job->Serial = item.Serial;
        QString path = folder + item.FileName;
        // A member of an archive is made from its extracted file. Extractions
        // stay on this thread, one at a time; only the decoding goes to the pool.
        if (path.contains(QLatin1Char('|')) && resolver)
            path = resolver(path, [this] { return !RunCancelled(); });
        // An extraction stopped by a cancel says nothing about the member.
        if (RunCancelled())
            return;
        if (path.contains(QLatin1Char('|')) || !PathExists(path)) {
            job->Failed = true;
            job->Done = true;
            window.push_back(std::move(job));
            continue;
        }
        FPool.Submit([job, events = FEvents, path, width, height, ratio, useCache, cache, maker] {
            TThumbnailResult result;
            bool failed = true;
            const bool dropped = events->DropWaiting.load();
            if (!dropped) {
                try {
                    const TThumbnailCache* usedCache = useCache ? &cache : nullptr;
                    result = maker ? maker(path, width, height, ratio, usedCache)
                                   : MakeThumbnail(path, width, height, usedCache, ratio);
                    failed = result.Failed;
                } catch (...) {
                    failed = true;
                }
            }
            {
                std::lock_guard<std::mutex> lock(events->Lock);
                job->Result = std::move(result);
                job->Failed = failed;
                job->Dropped = dropped;
                job->Done = true;
            }
            SignalEvent(*events);
        });
        window.push_back(std::move(job));
    }
}

void TVornThumbThread::FinishJobs(const std::vector<std::shared_ptr<TJob>>& jobs)
{
    if (jobs.empty())
        return;
    Synchronize([&] {
        for (const std::shared_ptr<TJob>& job : jobs)
            StoreJob(*job);
    });
}

void TVornThumbThread::StoreJob(TJob& job)
{
    // Stores into the record only when it is still the one at that index:
    // a record that was removed or moved in the meantime is left alone.
    const int index = job.Index;
    if (job.Dropped || index >= FFileInfos->Count() || FFileInfos->Items(index)->Serial() != job.Serial)
        return;
    TVornFileInfo& info = *FFileInfos->Items(index);
    if (info.Thumbnail || info.ThumbFailed)
        return;
    if (job.Failed) {
        info.ThumbFailed = true;
        return;
    }
    const TThumbnailResult& result = job.Result;
    info.ImageInfo = result.ImageInfo;
    static_cast<TExifFields&>(info) = result.Exif;
    // The picture comes last: the record shows it only once it is complete.
    info.Thumbnail = result.Thumbnail;
    if (info.HasExifInfo && FView->OnGetExifInfo && FView->ItemFocused() == index)
        FView->OnGetExifInfo(info.HasExifInfo, info.EquipMake, info.EquipModel, info.ExposureTime, info.FocalLength,
            info.DTOrigin, info.Orientation);
    FView->ThumbDone(FView->ItemBoundsRect(index));
}
