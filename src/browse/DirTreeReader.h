// TDirTreeReader: reads levels of the folder tree and probes folders for an
// expand button on worker threads, so that a folder that never answers (a
// dead network mount, or a link to one) cannot block its caller. Each worker
// owns copies of everything it uses; one that does not answer within the time
// limit is abandoned, never joined, and while it hangs no second worker reads
// the same folder, so a dead mount costs one stuck thread. The object itself
// is used on one thread (the folder tree's UI thread); its destructor returns
// at once whatever its workers do.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <QStringList>

#include "browse/DirLevel.h"
#include "browse/FileTypeMasks.h"

class TDirTreeReader {
public:
    enum TLevelResult {
        lrRead, // the level was read (possibly as unreadable: TDirLevel::Readable)
        lrTimedOut, // the folder did not answer in time
    };
    enum TProbeAnswer {
        paEmpty, // nothing that would become a child
        paContent, // at least one entry that would become a child
        paNoAnswer, // the folder did not answer in time
    };
    struct TProbeResult {
        int Job;
        int Index; // into the job's paths
        TProbeAnswer Answer;
    };

    TDirTreeReader() = default;
    ~TDirTreeReader();
    TDirTreeReader(const TDirTreeReader&) = delete;
    TDirTreeReader& operator=(const TDirTreeReader&) = delete;

    // The folder reader; the running system when unset.
    void SetReader(const TDirReader& reader) { FReader = reader; }
    // Longest wait for one folder, in milliseconds.
    void SetTimeout(int ms) { FTimeoutMs = ms; }
    int Timeout() const { return FTimeoutMs; }

    // Reads the level of Folder on a worker and waits for it at most the time
    // limit, calling Idle between short sleeps. The filter's masks and
    // archive test are copied for the worker (the archive test must be
    // callable on any thread and own what it uses).
    TLevelResult ReadLevel(const QString& folder, const TDirLevelFilter& filter, const std::function<void()>& idle,
        TDirLevel& level);

    // Starts probing Paths in order on a worker; gives the job's number.
    int StartProbes(const QStringList& paths, const TDirLevelFilter& filter);
    // The answers that came in since the last call, at most MaxCount. A path
    // that has not answered within the time limit answers paNoAnswer, and the
    // job goes on with the next path on a new worker.
    std::vector<TProbeResult> TakeProbeResults(int maxCount);
    // Forgets a job (its worker stops after the path at hand) or all of them.
    void CancelProbes(int job);
    void CancelAllProbes();
    bool ProbesPending() const { return !FJobs.empty(); }
    // False once all answers of the job were taken, or it was cancelled.
    bool ProbeJobPending(int job) const { return FJobs.count(job) > 0; }

    // Workers still running, of all readers (answered late or not at all).
    static int PendingWorkers();

private:
    struct TFilterCopy;
    struct TProbeWorker;
    struct TProbeJob {
        std::shared_ptr<const QStringList> Paths;
        std::shared_ptr<const TFilterCopy> Filter;
        std::shared_ptr<TProbeWorker> Worker;
    };

    static std::shared_ptr<const TFilterCopy> CopyFilter(const TDirLevelFilter& filter);
    bool StartWorker(TProbeJob& job, int from);

    TDirReader FReader;
    int FTimeoutMs = 1000;
    int FNextJob = 1;
    std::map<int, TProbeJob> FJobs;
};
