/*
 * Runs submitted tasks on detached threads that share one queue under one lock. Submit appends a
 * task and wakes a worker, which takes it from the front and runs it unlocked. Each thread holds
 * the state through its own shared_ptr, so the state can outlive the pool.
 */
#include "support/WorkerPool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

struct TWorkerPool::TState {
    std::mutex Lock;
    std::condition_variable Wake;
    std::deque<std::function<void()>> Tasks;
    bool Stop = false;
};

namespace {

void workerMain(std::shared_ptr<TWorkerPool::TState> state)
{
    std::unique_lock<std::mutex> lock(state->Lock);
    for (;;) {
        state->Wake.wait(lock, [&] { return state->Stop || !state->Tasks.empty(); });
        if (state->Stop)
            return;
        std::function<void()> task = std::move(state->Tasks.front());
        state->Tasks.pop_front();
        lock.unlock();
        try {
            task();
        } catch (...) {
            // A task reports its own failures; one that throws ends alone.
        }
        // Whatever the task held goes before the lock is taken again.
        task = nullptr;
        lock.lock();
    }
}

} // namespace

TWorkerPool::TWorkerPool(int threads) : FThreads(std::max(1, threads)), FState(std::make_shared<TState>())
{
    for (int i = 0; i < FThreads; ++i)
        std::thread(workerMain, FState).detach();
}

TWorkerPool::~TWorkerPool()
{
    std::lock_guard<std::mutex> lock(FState->Lock);
    FState->Stop = true;
    // Tasks not yet started are dropped unrun. Their captures are destroyed with the lock held, so
    // a captured object's destructor must not call Submit.
    FState->Tasks.clear();
    FState->Wake.notify_all();
}

void TWorkerPool::Submit(std::function<void()> task)
{
    std::lock_guard<std::mutex> lock(FState->Lock);
    FState->Tasks.push_back(std::move(task));
    FState->Wake.notify_one();
}
