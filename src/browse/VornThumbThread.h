// TVornThumbThread: the thumbnail view's worker that makes thumbnails on
// demand. The view queues the items it paints without a picture; the thread
// takes them oldest first, skips those no longer visible, makes each
// thumbnail with the imaging layer and hands the result to the UI thread,
// which stores it into the record (only if that record is still the one at
// that index) and repaints the cell. The making itself runs on a pool of
// workers, one per core, each with one more item waiting for it: the thread
// takes the next item whenever one is made, also while a slower one taken
// before it is still being made; the results are stored in the order the
// items were taken, so a made thumbnail may wait for those before it. Owned
// by the view; created idle with it.
// The queue, the resolver of archive members and the maker are the only
// state shared with the UI outside synchronised calls: one lock guards them,
// held for single operations. Outside synchronised calls the thread touches
// nothing of the view's, so that the view may give up a thread stuck in a
// read (EndThread) and go.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

#include <QString>

#include "browse/VornThread.h"
#include "imaging/ThumbnailCache.h"
#include "imaging/ThumbnailMaker.h"
#include "support/WorkerPool.h"

class TVornFileInfoList;
class TVornThumbView;

class TVornThumbThread : public TVornThread {
public:
    // Turns a virtual path into an archive into a readable file (the path
    // unchanged when it cannot); GoOn answers false once the thread is
    // asked to stop.
    using TResolver = std::function<QString(const QString& path, const std::function<bool()>& goOn)>;
    // Makes the thumbnail of a file for a box at a device pixel ratio:
    // MakeThumbnail unless set otherwise.
    using TMaker = std::function<TThumbnailResult(
        const QString& path, int boxWidth, int boxHeight, double ratio, const TThumbnailCache* cache)>;

    TVornThumbThread(TVornThumbView* view, TVornFileInfoList* fileInfos);
    ~TVornThumbThread() override;

    // The thumbnail box (80 x 60 at creation).
    void SetThumbSize(int width, int height);
    int ThumbWidth() const { return FThumbWidth.load(); }
    int ThumbHeight() const { return FThumbHeight.load(); }
    // The device pixel ratio of the view's screen (1 at creation): the box
    // stays logical, the thumbnails are made at its device pixels.
    void SetDeviceRatio(double ratio) { FDeviceRatio.store(ratio); }
    double DeviceRatio() const { return FDeviceRatio.load(); }
    // Thumbnails from and into the desktop's shared cache (off at creation).
    void SetUseCache(bool on) { FUseCache.store(on); }
    bool UseCache() const { return FUseCache.load(); }
    // The thread keeps its own copies: they must not refer to the view.
    void SetResolver(TResolver resolver);
    void SetMaker(TMaker maker);
    TMaker Maker() const;

    // Adds Index unless it is queued already and wakes the thread when it is
    // not running; a wake-up never gets lost, also while the thread is just
    // finding its queue empty.
    void Enqueue(const QString& folder, int index);
    void ClearQueue();
    // Ends the running loop after the current item; items handed to the
    // pool that no worker has begun are not made.
    void Cancel();

    // Set when the UI wakes the thread, cleared when a run ends.
    bool Busy() const;
    int QueueCount() const;

protected:
    void Execute() override;

private:
    struct TJob;
    struct TEvents;
    // The oldest index, or -1; then, with EndRunWhenEmpty, the run is over:
    // busy is cleared under the same lock, so that an Enqueue right after
    // wakes the thread.
    int TakeOldest(QString& folder, bool endRunWhenEmpty);
    void EndRun();
    // Hands the making of the thumbnails of Indexes still wanted to the
    // pool, adding them to Window in that order.
    void StartIndices(
        const QString& folder, const std::vector<int>& indexes, std::deque<std::shared_ptr<TJob>>& window);
    std::uint64_t EventCount() const;
    // Returns once a job was made or an index queued after EventCount gave Seen.
    void WaitForEvent(std::uint64_t seen) const;
    static void SignalEvent(TEvents& events);
    int JobsInFlight(const std::deque<std::shared_ptr<TJob>>& window) const;
    // Stores made thumbnails into their records, in that order, in one call
    // on the UI thread.
    void FinishJobs(const std::vector<std::shared_ptr<TJob>>& jobs);
    // UI thread.
    void StoreJob(TJob& job);

    TVornThumbView* FView;
    TVornFileInfoList* FFileInfos;
    std::atomic<int> FThumbWidth {80};
    std::atomic<int> FThumbHeight {60};
    std::atomic<double> FDeviceRatio {1.0};
    std::atomic<bool> FUseCache {false};
    const TThumbnailCache FCache;

    mutable std::mutex FQueueLock;
    std::deque<int> FQueue;
    std::unordered_set<int> FQueued;
    bool FBusy = false;
    QString FFolder;
    TResolver FResolver;
    TMaker FMaker;
    const std::shared_ptr<TEvents> FEvents;
    TWorkerPool FPool;
};
