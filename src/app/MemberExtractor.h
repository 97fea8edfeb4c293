// TMemberExtractor: extracts one member of an archive for the picture view on
// a worker thread of its own, so that the window goes on answering while a
// large member is unpacked, and reports on the UI thread once the file is
// there. A new start, or Stop, stops the extraction under way: the plug-in is
// asked to stop and its result is dropped. The worker owns copies of all it
// uses and is never waited for: one still running when the extractor goes
// ends on its own and reports to nobody.
// Made, used and destroyed on the UI thread; owns the receiver of the
// reports.
#pragma once

#include <functional>
#include <memory>

#include <QString>

#include "archive/Zippers.h"

class QObject;

class TMemberExtractor {
public:
    // The virtual path asked for, and its extracted file (the path itself
    // when the member could not be had).
    using TDone = std::function<void(const QString& path, const QString& file)>;

    TMemberExtractor();
    ~TMemberExtractor();
    TMemberExtractor(const TMemberExtractor&) = delete;
    TMemberExtractor& operator=(const TMemberExtractor&) = delete;

    // Stops the extraction under way and starts extracting Path through
    // Resolver with Limits (whose GoOn is the extractor's own). Done runs on
    // the UI thread when it has ended, unless it was stopped first.
    void Start(const QString& path, const TZippers::TResolver& resolver, const TExtractLimits& limits, TDone done);
    void Stop();
    // An extraction runs and will report.
    bool Busy() const;
    // The path of that extraction, empty when none runs.
    QString Path() const;

private:
    struct TJob;
    void Report(const std::shared_ptr<TJob>& job, const QString& file, const TDone& done);

    std::shared_ptr<TJob> FJob;
    QObject* FReceiver;
};
