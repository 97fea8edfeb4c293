/*
 * Reads and probes folders on detached threads, so that a folder that does not answer costs the
 * caller a timeout and not a hang. ReadLevel waits for one folder; StartProbes sends a worker
 * along a list of paths, and TakeProbeResults collects its answers and replaces it when it hangs.
 * Threads share state with the caller through shared pointers and hold nothing of the
 * TDirTreeReader itself, so they may outlive it. The claims and the worker count belong to the
 * whole process. FJobs has no lock, so calls on one reader must not overlap.
 */
#include "browse/DirTreeReader.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

namespace {

using TClock = std::chrono::steady_clock;

// Never destroyed: a worker stuck on a dead mount may come back to them
// while the process exits.
std::mutex& ClaimLock()
{
    static std::mutex* lock = new std::mutex;
    return *lock;
}

std::set<QString>& ClaimedFolders()
{
    static std::set<QString>* folders = new std::set<QString>;
    return *folders;
}

// Raised before a thread is started and lowered as the thread's last step, or by the starter when
// no thread could be made.
std::atomic<int> Workers {0};

// One worker at a time reads a folder: the others wait for it, so that a
// folder that hangs holds at most one thread.
bool TryClaim(const QString& folder)
{
    std::lock_guard<std::mutex> guard(ClaimLock());
    return ClaimedFolders().insert(folder).second;
}

void Release(const QString& folder)
{
    std::lock_guard<std::mutex> guard(ClaimLock());
    ClaimedFolders().erase(folder);
}

// Waits until Folder is free for this worker; false when the worker was
// given up meanwhile.
bool WaitForClaim(const QString& folder, const std::atomic<bool>& abandoned)
{
    while (!TryClaim(folder)) {
        if (abandoned.load(std::memory_order_acquire))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Held by both the caller and the thread, so it lasts until the later of them lets go. Lock guards
// Done and Level; Abandoned is atomic because WaitForClaim reads it without the lock.
struct TLevelTask {
    std::mutex Lock;
    std::condition_variable Answered;
    bool Done = false;
    TDirLevel Level;
    std::atomic<bool> Abandoned {false};
};

} // namespace

// The filter as a worker needs it: the masks are copied by value, since the caller's pointer may
// not outlast a detached thread. FindArchiveType is copied too, and runs on the worker's thread.
struct TDirTreeReader::TFilterCopy {
    TVornDirFileOptions Options;
    TFileTypeMasks Masks;
    bool HasMasks = false;
    std::function<int(const QString&)> FindArchiveType;

    TDirLevelFilter Filter() const
    {
        TDirLevelFilter filter;
        filter.Options = Options;
        // Points into this object, so the returned filter is good only while the copy lives. A
        // null pointer stays null and is not turned into an empty set of masks.
        filter.Masks = HasMasks ? &Masks : nullptr;
        filter.FindArchiveType = FindArchiveType;
        return filter;
    }
};

// Lock guards the fields up to Finished. Since has a meaning only while Current is not -1.
struct TDirTreeReader::TProbeWorker {
    std::mutex Lock;
    std::deque<std::pair<int, TProbeAnswer>> Answers;
    int Current = -1; // the path being read, -1 between paths
    TClock::time_point Since;
    bool Finished = false;
    std::atomic<bool> Abandoned {false};
};

TDirTreeReader::~TDirTreeReader()
{
    // Does not wait for the threads: they are told to stop and finish on their own shared state.
    CancelAllProbes();
}

int TDirTreeReader::PendingWorkers()
{
    return Workers.load();
}

std::shared_ptr<const TDirTreeReader::TFilterCopy> TDirTreeReader::CopyFilter(const TDirLevelFilter& filter)
{
    auto copy = std::make_shared<TFilterCopy>();
    copy->Options = filter.Options;
    copy->HasMasks = filter.Masks != nullptr;
    if (filter.Masks)
        copy->Masks = *filter.Masks;
    copy->FindArchiveType = filter.FindArchiveType;
    return copy;
}

TDirTreeReader::TLevelResult TDirTreeReader::ReadLevel(
    const QString& folder, const TDirLevelFilter& filter, const std::function<void()>& idle, TDirLevel& level)
{
    level = TDirLevel();
    auto task = std::make_shared<TLevelTask>();
    const std::shared_ptr<const TFilterCopy> copy = CopyFilter(filter);
    const TDirReader reader = FReader;
    ++Workers;
    try {
        std::thread([task, copy, reader, folder] {
            if (WaitForClaim(folder, task->Abandoned)) {
                TDirLevel read;
                // An exception leaving a thread's function would end the process, and one passing
                // Release would keep the folder claimed. A read that throws therefore arrives as
                // an unreadable level, with lrRead.
                try {
                    read = ReadDirLevel(folder, copy->Filter(), reader);
                } catch (...) {
                    read = TDirLevel();
                }
                // Freed before the answer is published, so a caller that reads the same folder
                // again at once finds no claim left by this worker.
                Release(folder);
                std::lock_guard<std::mutex> guard(task->Lock);
                task->Level = std::move(read);
                task->Done = true;
                task->Answered.notify_all();
            }
            --Workers;
        }).detach();
    } catch (...) {
        // No thread to be had: the folder reads as one that does not answer.
        --Workers;
        return lrTimedOut;
    }
    const auto start = TClock::now();
    const auto deadline = start + std::chrono::milliseconds(std::max(0, FTimeoutMs));
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(task->Lock);
            // Waits in slices of 1 ms, so that the deadline and idle get their turn. The wait
            // comes before the deadline check, so even a timeout of 0 gives the folder one slice.
            if (task->Answered.wait_for(lock, std::chrono::milliseconds(1), [&] { return task->Done; })) {
                level = std::move(task->Level);
                return lrRead;
            }
        }
        const auto now = TClock::now();
        if (now >= deadline) {
            // This stops a worker still waiting for its claim. One already inside the read goes
            // on, releases the claim when the read returns, and leaves its result in a task nobody
            // looks at.
            task->Abandoned.store(true, std::memory_order_release);
            return lrTimedOut;
        }
        // A healthy folder answers at once; only a slow one lets the caller
        // do other work meanwhile.
        if (idle && now - start >= std::chrono::milliseconds(20))
            idle();
    }
}

// Probes the paths from index from onwards. job.Worker changes only on success; on false the
// caller must deal with the paths left.
bool TDirTreeReader::StartWorker(TProbeJob& job, int from)
{
    auto worker = std::make_shared<TProbeWorker>();
    const std::shared_ptr<const QStringList> paths = job.Paths;
    const std::shared_ptr<const TFilterCopy> filter = job.Filter;
    const TDirReader reader = FReader;
    ++Workers;
    try {
        std::thread([worker, paths, filter, reader, from] {
            const TDirLevelFilter f = filter->Filter();
            for (int i = from; i < paths->size() && !worker->Abandoned.load(std::memory_order_acquire); ++i) {
                const QString& path = paths->at(i);
                {
                    std::lock_guard<std::mutex> guard(worker->Lock);
                    worker->Current = i;
                    // The clock starts before the wait for the claim, so time spent behind another
                    // reader of the same folder counts towards the timeout.
                    worker->Since = TClock::now();
                }
                // Leaves without an answer: the worker was given up, so TakeProbeResults has
                // already answered for this path or the job was cancelled.
                if (!WaitForClaim(path, worker->Abandoned))
                    break;
                TProbeAnswer answer = paNoAnswer;
                try {
                    answer = ProbeDirLevel(path, f, reader) ? paContent : paEmpty;
                } catch (...) {
                    answer = paNoAnswer;
                }
                Release(path);
                std::lock_guard<std::mutex> guard(worker->Lock);
                // Cleared under the same lock that queues the answer, so TakeProbeResults cannot
                // take an answered path for a hanging one.
                worker->Current = -1;
                worker->Answers.emplace_back(i, answer);
            }
            {
                std::lock_guard<std::mutex> guard(worker->Lock);
                worker->Current = -1;
                worker->Finished = true;
            }
            --Workers;
        }).detach();
    } catch (...) {
        --Workers;
        return false;
    }
    job.Worker = worker;
    return true;
}

int TDirTreeReader::StartProbes(const QStringList& paths, const TDirLevelFilter& filter)
{
    const int id = FNextJob++;
    // An empty list uses up an id but gets no thread and no entry in FJobs, so no results come for
    // it.
    if (paths.isEmpty())
        return id;
    TProbeJob job;
    job.Paths = std::make_shared<const QStringList>(paths);
    job.Filter = CopyFilter(filter);
    if (StartWorker(job, 0))
        FJobs.emplace(id, std::move(job));
    return id;
}

std::vector<TDirTreeReader::TProbeResult> TDirTreeReader::TakeProbeResults(int maxCount)
{
    std::vector<TProbeResult> results;
    const auto now = TClock::now();
    const auto limit = std::chrono::milliseconds(std::max(0, FTimeoutMs));
    for (auto it = FJobs.begin(); it != FJobs.end() && static_cast<int>(results.size()) < maxCount;) {
        const int id = it->first;
        TProbeJob& job = it->second;
        bool finished = false;
        int hanging = -1;
        {
            TProbeWorker& w = *job.Worker;
            // The guard must end with this block: StartWorker below may replace job.Worker and so
            // drop the last pointer to the worker that holds this mutex.
            std::lock_guard<std::mutex> guard(w.Lock);
            while (!w.Answers.empty() && static_cast<int>(results.size()) < maxCount) {
                results.push_back({id, w.Answers.front().first, w.Answers.front().second});
                w.Answers.pop_front();
            }
            finished = w.Finished && w.Answers.empty();
            // Judged only once the queue is empty, so answers already given are handed out before
            // the worker is dropped.
            if (w.Answers.empty() && w.Current >= 0 && now - w.Since >= limit)
                hanging = w.Current;
        }
        if (hanging >= 0) {
            // The worker hangs in this folder: leave it there and go on with
            // the next path on a new one.
            job.Worker->Abandoned.store(true, std::memory_order_release);
            results.push_back({id, hanging, paNoAnswer});
            // With five paths and a hang at index 2, that path gets paNoAnswer and a new worker
            // starts at 3. If no thread can be made, 3 and 4 get paNoAnswer as well and the job
            // ends.
            const int next = hanging + 1;
            if (next < job.Paths->size() && StartWorker(job, next)) {
                ++it;
                continue;
            }
            for (int i = next; i < job.Paths->size(); ++i)
                results.push_back({id, i, paNoAnswer});
            finished = true;
        }
        if (finished)
            it = FJobs.erase(it);
        else
            ++it;
    }
    return results;
}

void TDirTreeReader::CancelProbes(int job)
{
    auto it = FJobs.find(job);
    // A job whose results were all taken is already gone from FJobs, so cancelling it late does
    // nothing.
    if (it == FJobs.end())
        return;
    it->second.Worker->Abandoned.store(true, std::memory_order_release);
    FJobs.erase(it);
}

void TDirTreeReader::CancelAllProbes()
{
    // Marked before the jobs are cleared, because the pointers used to reach the workers go with
    // them.
    for (auto& entry : FJobs)
        entry.second.Worker->Abandoned.store(true, std::memory_order_release);
    FJobs.clear();
}
