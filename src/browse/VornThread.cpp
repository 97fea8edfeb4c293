#include "browse/VornThread.h"

#include <chrono>
#include <cstdint>

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>

struct TVornThread::TShared {
    std::mutex Mutex;
    // The worker waits here for wake-ups and for its synchronised calls.
    std::condition_variable WorkerCv;
    // The UI waits here (at most 1 ms at a time) for the worker to post a call
    // or to go idle.
    std::condition_variable ActivityCv;
    std::uint64_t Activity = 0;
    bool Terminated = false;
};

namespace {

struct TSyncCall {
    bool Running = false;
    bool Done = false;
    bool Abandoned = false;
};

} // namespace

TVornThread::TVornThread(QObject* context) : FContext(context), FShared(std::make_shared<TShared>()) {}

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
}

bool TVornThread::Idle() const
{
    std::lock_guard<std::mutex> lock(FShared->Mutex);
    return FFinished || (!FPending && !FRunning);
}

void TVornThread::WaitUntilIdle()
{
    while (!Idle()) {
        std::uint64_t seen;
        {
            std::lock_guard<std::mutex> lock(FShared->Mutex);
            seen = FShared->Activity;
        }
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::unique_lock<std::mutex> lock(FShared->Mutex);
        FShared->ActivityCv.wait_for(lock, std::chrono::milliseconds(1),
                                     [&] { return FShared->Activity != seen; });
    }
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
    {
        std::lock_guard<std::mutex> lock(shared->Mutex);
        if (shared->Terminated)
            return false;
    }
    const std::function<void()>* target = &fn;
    const bool posted = QMetaObject::invokeMethod(
        FContext,
        [shared, call, target]() {
            {
                std::lock_guard<std::mutex> lock(shared->Mutex);
                if (call->Abandoned)
                    return;
                call->Running = true;
            }
            try {
                (*target)();
            } catch (...) {
            }
            {
                std::lock_guard<std::mutex> lock(shared->Mutex);
                call->Running = false;
                call->Done = true;
            }
            shared->WorkerCv.notify_all();
        },
        Qt::QueuedConnection);
    if (!posted)
        return false;
    NotifyActivity();
    std::unique_lock<std::mutex> lock(shared->Mutex);
    shared->WorkerCv.wait(lock, [&] { return call->Done || (shared->Terminated && !call->Running); });
    if (call->Done)
        return true;
    call->Abandoned = true;
    return false;
}

void TVornThread::Queue(std::function<void()> fn)
{
    QMetaObject::invokeMethod(FContext, std::move(fn), Qt::QueuedConnection);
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
    }
    FShared->ActivityCv.notify_all();
}
