// TWorkerPool: a fixed number of worker threads running tasks handed to them
// in the order they were handed. Used where one thread decides what to do
// and in which order, and the work itself may run on every core (the
// thumbnail thread's decodes).
//
// Owns its threads. Destruction stops the workers once their current task
// is done, without waiting for them: a task holds what it uses (by value or
// shared), so that a worker stuck in a read can be left behind. Submit and
// destruction from one owning thread; tasks run on the workers.
#pragma once

#include <functional>
#include <memory>

class TWorkerPool {
public:
    explicit TWorkerPool(int threads);
    ~TWorkerPool();
    TWorkerPool(const TWorkerPool&) = delete;
    TWorkerPool& operator=(const TWorkerPool&) = delete;

    int ThreadCount() const { return FThreads; }
    void Submit(std::function<void()> task);

    struct TState;

private:
    int FThreads;
    std::shared_ptr<TState> FState;
};
