#include "app/MemberExtractor.h"

#include <atomic>
#include <mutex>
#include <thread>

#include <QObject>

struct TMemberExtractor::TJob {
    QString Path;
    std::atomic<bool> Stopped {false};
    // Cleared, under the lock, when the extractor goes: the worker posts its
    // report only while the receiver is there.
    std::mutex Lock;
    QObject* Receiver = nullptr;
};

TMemberExtractor::TMemberExtractor()
    : FReceiver(new QObject)
{
}

TMemberExtractor::~TMemberExtractor()
{
    Stop();
    delete FReceiver;
}

void TMemberExtractor::Start(
    const QString& path, const TZippers::TResolver& resolver, const TExtractLimits& limits, TDone done)
{
    Stop();
    auto job = std::make_shared<TJob>();
    job->Path = path;
    job->Receiver = FReceiver;
    TExtractLimits own = limits;
    own.GoOn = [job, goOn = limits.GoOn] {
        return !job->Stopped.load(std::memory_order_acquire) && (!goOn || goOn());
    };
    FJob = job;
    try {
        std::thread([this, job, resolver, own, done = std::move(done)] {
            QString file = job->Path;
            try {
                if (resolver)
                    file = resolver(job->Path, own);
            } catch (...) {
                file = job->Path;
            }
            std::lock_guard<std::mutex> lock(job->Lock);
            if (!job->Receiver || job->Stopped.load(std::memory_order_acquire))
                return;
            // Runs only while the receiver, and so this extractor, is there.
            QMetaObject::invokeMethod(
                job->Receiver, [this, job, file, done] { Report(job, file, done); }, Qt::QueuedConnection);
        }).detach();
    } catch (...) {
        // No thread to be had: the member reads as one that cannot be had.
        QMetaObject::invokeMethod(
            FReceiver, [this, job, done] { Report(job, job->Path, done); }, Qt::QueuedConnection);
    }
}

void TMemberExtractor::Report(const std::shared_ptr<TJob>& job, const QString& file, const TDone& done)
{
    if (FJob != job)
        return;
    FJob.reset();
    if (done)
        done(job->Path, file);
}

void TMemberExtractor::Stop()
{
    if (!FJob)
        return;
    FJob->Stopped.store(true, std::memory_order_release);
    std::lock_guard<std::mutex> lock(FJob->Lock);
    FJob->Receiver = nullptr;
    FJob.reset();
}

bool TMemberExtractor::Busy() const
{
    return FJob != nullptr;
}

QString TMemberExtractor::Path() const
{
    return Busy() ? FJob->Path : QString();
}
