// The worker pool: tasks run on as many threads at once as it has, and
// letting it go waits for none of them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "support/WorkerPool.h"

namespace {

// A gate tasks wait at until the test opens it.
struct TGate {
    std::mutex Lock;
    std::condition_variable Changed;
    // Counts arrivals and is not lowered when a task leaves, so it reaches 5 once five tasks have
    // come through. Guarded by Lock, like Open.
    int Waiting = 0;
    bool Open = false;

    // Counts the caller in, wakes whoever watches the count, then sleeps until the gate opens.
    // Once it is open, later callers go straight through. The limit of 20 seconds frees the thread
    // even if a failed test never opens the gate.
    void Pass()
    {
        std::unique_lock<std::mutex> lock(Lock);
        ++Waiting;
        Changed.notify_all();
        Changed.wait_for(lock, std::chrono::seconds(20), [&] { return Open; });
    }
    // Gives false if fewer than count tasks arrive within 20 seconds.
    bool WaitForWaiting(int count)
    {
        std::unique_lock<std::mutex> lock(Lock);
        return Changed.wait_for(lock, std::chrono::seconds(20), [&] { return Waiting >= count; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(Lock);
        Open = true;
        Changed.notify_all();
    }
};

} // namespace

TEST(WorkerPool, RunsAsManyTasksAtOnceAsItHasThreads)
{
    // Shared with the tasks by value, because the pool does not wait for them: a task may outlive
    // the test body and must keep the gate and the counter alive itself.
    auto gate = std::make_shared<TGate>();
    auto done = std::make_shared<std::atomic<int>>(0);
    {
        TWorkerPool pool(3);
        EXPECT_EQ(pool.ThreadCount(), 3);
        // Five tasks on three threads leave three at the gate and two queued, which shows both the
        // parallel running and its limit.
        for (int i = 0; i < 5; ++i)
            pool.Submit([gate, done] {
                gate->Pass();
                ++*done;
            });
        EXPECT_TRUE(gate->WaitForWaiting(3)) << "the tasks did not run side by side";
        EXPECT_EQ(gate->Waiting, 3) << "more tasks ran than the pool has threads";
        gate->Release();
        // Taken after Release() has returned, because Release locks the same mutex and would block
        // on it if it were already held here.
        std::unique_lock<std::mutex> lock(gate->Lock);
        EXPECT_TRUE(gate->Changed.wait_for(lock, std::chrono::seconds(20), [&] { return gate->Waiting == 5; }));
    }
    EXPECT_EQ(TWorkerPool(0).ThreadCount(), 1) << "a pool without threads would never run a task";
}

TEST(WorkerPool, LettingGoWaitsForNoTaskAndDropsThoseNotBegun)
{
    auto gate = std::make_shared<TGate>();
    auto ran = std::make_shared<std::atomic<int>>(0);
    {
        TWorkerPool pool(1);
        pool.Submit([gate, ran] {
            gate->Pass();
            ++*ran;
        });
        // Adds 100 so that a wrong run shows in the sum: 1 is expected, 101 would mean this task
        // ran as well.
        pool.Submit([ran] { ran->fetch_add(100); });
        // The first task must have begun before the pool goes, or it would count as not begun and
        // be dropped too.
        ASSERT_TRUE(gate->WaitForWaiting(1));
    }
    // Reached while the first task still waits at the gate.
    gate->Release();
    // Waits for at most 2000 sleeps of a millisecond, ending as soon as the first task has
    // counted. The pause after it gives a wrongly kept second task time to show up.
    for (int i = 0; i < 2000 && ran->load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(ran->load(), 1) << "a task not begun ran after the pool was let go";
}
