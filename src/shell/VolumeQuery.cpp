/*
 * Runs the given reader on one detached thread per volume and gathers what arrives before the
 * deadline. Each worker shares a TAnswer with the waiting caller, so either side may finish first.
 * The process-wide set of pending roots, guarded by PendingLock, keeps a volume from getting a
 * second worker while its first still runs.
 */
#include "shell/VolumeQuery.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace {

struct TAnswer {
    std::atomic<bool> Done {false};
    TVolumeDetails Details; // written by the worker before Done is set
};

// Never destroyed: a worker stuck on a dead mount may still come back to
// them while the process exits.
std::mutex& PendingLock()
{
    static std::mutex* lock = new std::mutex;
    return *lock;
}

std::multiset<QString>& PendingRoots()
{
    static std::multiset<QString>* roots = new std::multiset<QString>;
    return *roots;
}

} // namespace

int PendingVolumeQueries()
{
    std::lock_guard<std::mutex> guard(PendingLock());
    return static_cast<int>(PendingRoots().size());
}

std::vector<TVolumeDetails> QueryVolumeDetails(const std::vector<TVolume>& volumes, const TVolumeDetailsReader& read,
    int timeoutMs, const std::function<void()>& idle)
{
    std::vector<TVolumeDetails> result(volumes.size());
    if (!read)
        return result;
    std::vector<std::shared_ptr<TAnswer>> answers(volumes.size());
    for (size_t i = 0; i < volumes.size(); ++i) {
        {
            std::lock_guard<std::mutex> guard(PendingLock());
            // Skipping leaves answers[i] null, which the wait below counts as finished and the
            // result reports as not ready. A root listed twice in one call can end here too.
            if (PendingRoots().count(volumes[i].Root) > 0)
                continue; // an earlier worker still hangs on this volume
            PendingRoots().insert(volumes[i].Root);
        }
        auto answer = std::make_shared<TAnswer>();
        answers[i] = answer;
        try {
            // The worker holds copies of the volume and the reader, since it may outlive this call
            // and the caller's arguments.
            std::thread([answer, volume = volumes[i], read]() {
                TVolumeDetails details;
                try {
                    details = read(volume);
                } catch (...) {
                    // A reader that throws still answers, as not ready, so the caller does not
                    // wait out the time limit for it.
                    details = TVolumeDetails();
                }
                answer->Details = details;
                answer->Done.store(true, std::memory_order_release);
                std::lock_guard<std::mutex> guard(PendingLock());
                PendingRoots().erase(PendingRoots().find(volume.Root));
            }).detach();
        } catch (...) {
            // No thread to be had: the volume reads as not ready.
            std::lock_guard<std::mutex> guard(PendingLock());
            PendingRoots().erase(PendingRoots().find(volumes[i].Root));
            answers[i].reset();
        }
    }
    // A negative limit counts as 0: the answers are then checked once, without idling or sleeping.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    for (;;) {
        bool all = true;
        for (const auto& answer : answers)
            all = all && (!answer || answer->Done.load(std::memory_order_acquire));
        if (all || std::chrono::steady_clock::now() >= deadline)
            break;
        if (idle)
            idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (size_t i = 0; i < answers.size(); ++i) {
        // Details may be read only after Done is seen, as the worker writes them first. An answer
        // that came in after the last check of the loop still counts.
        if (answers[i] && answers[i]->Done.load(std::memory_order_acquire))
            result[i] = answers[i]->Details;
    }
    return result;
}
