#include "browse/VornThread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QThread>

namespace {

struct TSyncCall {
    const std::function<void()>* Fn = nullptr;
    bool Running = false;
    bool Done = false;
    bool Abandoned = false;
};

} // namespace

struct TVornThread::TShared {
    std::mutex Mutex;
    // The owner gave the thread up; it ends on its own.
    bool Abandoned = false;
    // The worker waits here for wake-ups and for its synchronised calls.
    std::condition_variable WorkerCv;
    // The UI waits here (at most 1 ms at a time) for the worker to post a call
    // or to go idle.
    std::condition_variable ActivityCv;
    std::uint64_t Activity = 0;
    bool Terminated = false;
    // The thread that runs the calls (the context's), fixed at construction.
    QThread* Target = nullptr;
    // Synchronised calls running on the UI thread now (read and written there only).
    int UiCallDepth = 0;
    // Calls posted and not yet taken: the UI runs them from its event loop,
    // or directly while it waits for this thread.
    std::deque<std::shared_ptr<TSyncCall>> Calls;

    // UI side: runs the call unless it ran, runs or was abandoned.
    void Run(const std::shared_ptr<TSyncCall>& call)
    {
        {
            std::lock_guard<std::mutex> lock(Mutex);
            if (call->Abandoned || call->Running || call->Done)
                return;
            call->Running = true;
            Calls.erase(std::remove(Calls.begin(), Calls.end(), call), Calls.end());
        }
        ++UiCallDepth;
        try {
            (*call->Fn)();
        } catch (...) {
        }
        --UiCallDepth;
        {
            std::lock_guard<std::mutex> lock(Mutex);
            call->Running = false;
            call->Done = true;
        }
        WorkerCv.notify_all();
    }

    // UI side: runs the calls that are waiting, oldest first.
    void RunPending()
    {
        for (;;) {
            std::shared_ptr<TSyncCall> call;
            {
                std::lock_guard<std::mutex> lock(Mutex);
                if (Calls.empty())
                    return;
                call = Calls.front();
            }
            Run(call);
        }
    }
};

namespace {

std::atomic<int> AbandonedThreads {0};

// Work handed to the UI thread. The event posted to the context only says
// "look here"; what to run travels through this queue, under a lock of ours,
// so that nothing a worker made is read by the UI without that lock.
struct TPosted {
    std::shared_ptr<TVornThread::TShared> Shared;
    std::shared_ptr<TSyncCall> Call; // a synchronised call, or
    std::function<void()> Fn; // a queued one
};

std::mutex& PostedMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::deque<TPosted>& Posted()
{
    static std::deque<TPosted> posted;
    return posted;
}

// Runs, on the calling thread, everything posted for it.
void RunPosted()
{
    QThread* const current = QThread::currentThread();
    for (;;) {
        TPosted item;
        {
            std::lock_guard<std::mutex> lock(PostedMutex());
            auto& posted = Posted();
            auto it = std::find_if(
                posted.begin(), posted.end(), [current](const TPosted& p) { return p.Shared->Target == current; });
            if (it == posted.end())
                return;
            item = std::move(*it);
            posted.erase(it);
        }
        if (item.Call) {
            item.Shared->Run(item.Call);
        } else {
            bool terminated;
            {
                std::lock_guard<std::mutex> lock(item.Shared->Mutex);
                terminated = item.Shared->Terminated;
            }
            if (!terminated && item.Fn) {
                try {
                    item.Fn();
                } catch (...) {
                }
            }
        }
    }
}

void Post(QObject* context, TPosted item)
{
    {
        std::lock_guard<std::mutex> lock(PostedMutex());
        Posted().push_back(std::move(item));
    }
    QMetaObject::invokeMethod(
        context, [] { RunPosted(); }, Qt::QueuedConnection);
}

// Drops what is still posted for a thread that ends.
void Unpost(const std::shared_ptr<TVornThread::TShared>& shared, const std::shared_ptr<TSyncCall>& call)
{
    std::lock_guard<std::mutex> lock(PostedMutex());
    auto& posted = Posted();
    posted.erase(std::remove_if(posted.begin(), posted.end(),
                     [&](const TPosted& p) { return p.Shared == shared && (!call || p.Call == call); }),
        posted.end());
}

} // namespace

TVornThread::TVornThread(QObject* context)
    : FContext(context)
    , FShared(std::make_shared<TShared>())
{
    FShared->Target = context ? context->thread() : nullptr;
}

TVornThread::~TVornThread()
{
    Terminate();
}

void TVornThread::Start()
{
    if (FThread.joinable())
        return;
    FThread = std::thread([this] { ThreadMain(); });
}

void TVornThread::Terminate()
{
    {
        std::lock_guard<std::mutex> lock(FShared->Mutex);
        FTerminated.store(true, std::memory_order_release);
        FShared->Terminated = true;
    }
    FShared->WorkerCv.notify_all();
    if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id())
        FThread.join();
    Unpost(FShared, nullptr);
}

bool TVornThread::TerminateWithin(int timeoutMs)
{
    {
        std::unique_lock<std::mutex> lock(FShared->Mutex);
        FTerminated.store(true, std::memory_order_release);
        FShared->Terminated = true;
        FShared->WorkerCv.notify_all();
        if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id()) {
            FShared->ActivityCv.wait_for(
                lock, std::chrono::milliseconds(std::max(0, timeoutMs)), [this] { return FFinished; });
            if (!FFinished) {
                FShared->Abandoned = true;
                ++AbandonedThreads;
                FThread.detach();
            }
        }
    }
    if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id())
        FThread.join();
    Unpost(FShared, nullptr);
    std::lock_guard<std::mutex> lock(FShared->Mutex);
    return !FShared->Abandoned;
}

int TVornThread::AbandonedRunning()
{
    return AbandonedThreads.load();
}

bool TVornThread::Idle() const
{
    std::lock_guard<std::mutex> lock(FShared->Mutex);
    return FFinished || (!FPending && !FRunning);
}

bool TVornThread::InCall() const
{
    return FShared->UiCallDepth > 0;
}

bool TVornThread::WaitUntilIdle()
{
    return WaitUntilIdle(-1);
}

bool TVornThread::WaitUntilIdle(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    while (!Idle()) {
        // A thread given up never comes back to be waited for.
        if (Terminated())
            return false;
        if (timeoutMs >= 0 && std::chrono::steady_clock::now() >= deadline)
            return false;
        if (InCall())
            return false;
        // The calls this thread waits for run here directly, so that the wait
        // makes progress even inside an event handler whose own posted events
        // the event loop does not deliver again.
        FShared->RunPending();
        if (Idle())
            break;
        std::uint64_t seen;
        {
            std::lock_guard<std::mutex> lock(FShared->Mutex);
            seen = FShared->Activity;
        }
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::unique_lock<std::mutex> lock(FShared->Mutex);
        FShared->ActivityCv.wait_for(lock, std::chrono::milliseconds(1), [&] { return FShared->Activity != seen; });
    }
    return true;
}

void TVornThread::Wake()
{
    {
        std::lock_guard<std::mutex> lock(FShared->Mutex);
        FPending = true;
    }
    FShared->WorkerCv.notify_all();
}

void TVornThread::CancelRun()
{
    std::lock_guard<std::mutex> lock(FShared->Mutex);
    FCancel.store(true, std::memory_order_release);
    FPending = false;
}

bool TVornThread::WaitForWake()
{
    std::unique_lock<std::mutex> lock(FShared->Mutex);
    FRunning = false;
    ++FShared->Activity;
    FShared->ActivityCv.notify_all();
    FShared->WorkerCv.wait(lock, [this] { return FPending || FShared->Terminated; });
    if (FShared->Terminated)
        return false;
    FPending = false;
    FCancel.store(false, std::memory_order_release);
    FRunning = true;
    return true;
}

void TVornThread::NotifyActivity()
{
    {
        std::lock_guard<std::mutex> lock(FShared->Mutex);
        ++FShared->Activity;
    }
    FShared->ActivityCv.notify_all();
}

bool TVornThread::Synchronize(const std::function<void()>& fn)
{
    auto shared = FShared;
    auto call = std::make_shared<TSyncCall>();
    call->Fn = &fn;
    {
        std::lock_guard<std::mutex> lock(shared->Mutex);
        if (shared->Terminated)
            return false;
        shared->Calls.push_back(call);
    }
    Post(FContext, TPosted {shared, call, {}});
    NotifyActivity();
    std::unique_lock<std::mutex> lock(shared->Mutex);
    shared->WorkerCv.wait(lock, [&] { return call->Done || (shared->Terminated && !call->Running); });
    if (call->Done)
        return true;
    call->Abandoned = true;
    shared->Calls.erase(std::remove(shared->Calls.begin(), shared->Calls.end(), call), shared->Calls.end());
    lock.unlock();
    Unpost(shared, call);
    return false;
}

void TVornThread::Queue(std::function<void()> fn)
{
    Post(FContext, TPosted {FShared, nullptr, std::move(fn)});
    NotifyActivity();
}

void TVornThread::ThreadMain()
{
    try {
        Execute();
    } catch (...) {
    }
    {
        std::lock_guard<std::mutex> lock(FShared->Mutex);
        FRunning = false;
        FFinished = true;
        ++FShared->Activity;
        if (FShared->Abandoned)
            --AbandonedThreads;
    }
    FShared->ActivityCv.notify_all();
}
