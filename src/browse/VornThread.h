// TVornThread: the worker thread behind the view's folder-search, locate and
// thumbnail threads. Owns one OS thread that runs Execute(); offers an idle
// flag the UI thread polls, wake-ups that are never lost, a run-cancel flag,
// and synchronised calls that hand a function to the UI thread (the thread of
// the context object) and block until it has run there. A thread that does
// not end in time (stuck in the kernel or in a library) can be given up
// instead of waited for: see EndThread.
// Created and destroyed on the UI thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QObject;

class TVornThread {
public:
    // Synchronised calls run on the thread of Context, which must outlive the
    // OS thread (the owner terminates this thread before it goes away).
    explicit TVornThread(QObject* context);
    virtual ~TVornThread();
    TVornThread(const TVornThread&) = delete;
    TVornThread& operator=(const TVornThread&) = delete;

    // Starts the OS thread; Execute() begins at once.
    void Start();
    // Marks the thread terminated, releases a pending synchronised call
    // without running it, wakes the thread and joins it. Every subclass calls
    // it first in its destructor, while its own members still exist.
    void Terminate();
    // Marks the thread terminated as Terminate does, but waits at most
    // TimeoutMs for it to end. True when it ended (and was joined); false
    // when it still runs: it was detached and is abandoned, and its object
    // must then never be destroyed, since the OS thread may still use it
    // when it comes back. Used through EndThread.
    bool TerminateWithin(int timeoutMs);
    // Threads given up and still running, of all owners.
    static int AbandonedRunning();

    bool Terminated() const { return FTerminated.load(std::memory_order_acquire); }
    // True while the thread waits for a wake-up (and before its first one),
    // and after Execute() has returned.
    bool Idle() const;

    // UI side: lets the UI process its events until the thread is idle,
    // sleeping at most 1 ms between looks (and waking as soon as the thread
    // posts a synchronised call or goes idle). Returns false at once when
    // called from inside one of this thread's synchronised calls: the thread
    // waits for that call, so waiting for the thread would never end.
    bool WaitUntilIdle();
    // The same, for at most TimeoutMs; false when the thread was still not
    // idle then.
    bool WaitUntilIdle(int timeoutMs);
    // UI side: one of this thread's synchronised calls is running.
    bool InCall() const;

protected:
    virtual void Execute() = 0;

    // UI side: asks for one more run; a wake that arrives while a run is
    // ending is kept, so the thread runs again.
    void Wake();
    // UI side: asks the current run to end and drops a wake not yet taken.
    void CancelRun();

    // Worker side: waits for a wake-up. Clears the cancel flag as the wake is
    // taken. False when the thread was terminated.
    bool WaitForWake();
    // Worker side: the current run was asked to end (or the thread to stop).
    bool RunCancelled() const
    {
        return FCancel.load(std::memory_order_acquire) || FTerminated.load(std::memory_order_acquire);
    }
    // Worker side: runs Fn on the context's thread and waits for it. False
    // when the thread was terminated first (Fn then never runs). Exceptions
    // thrown by Fn are swallowed on the UI side.
    bool Synchronize(const std::function<void()>& fn);
    // Worker side: posts Fn to the context's thread without waiting. It does
    // not run when the context object is gone.
    void Queue(std::function<void()> fn);

public:
    struct TShared;

private:
    void ThreadMain();
    void NotifyActivity();

    QObject* FContext;
    std::shared_ptr<TShared> FShared;
    std::thread FThread;
    std::atomic<bool> FTerminated {false};
    std::atomic<bool> FCancel {false};
    bool FPending = false; // guarded by FShared->Mutex
    bool FRunning = false; // guarded by FShared->Mutex
    bool FFinished = false; // guarded by FShared->Mutex
};

// Ends Thread and frees it, waiting at most TimeoutMs. A thread that does
// not end in time is abandoned: its object is left to its OS thread for good
// (never freed), so that nothing it may still touch goes away; the owner
// must have handed it nothing of its own that the thread reads outside
// synchronised calls. Thread is empty afterwards either way.
template <class T> void EndThread(std::unique_ptr<T>& thread, int timeoutMs)
{
    if (thread && !thread->TerminateWithin(timeoutMs))
        static_cast<void>(thread.release());
    thread.reset();
}
