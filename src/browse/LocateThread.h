// TLocateThread: a short-lived thread of the thumbnail view that selects an
// item by name. Its body hands one call to the UI thread (find the record,
// select, focus and scroll to it); its end notification, queued to the UI
// thread, reports the result to the view, which then frees the thread.
// Created on the UI thread by TVornThumbView::LocateItem.
#pragma once

#include <functional>

#include <QString>

#include "browse/VornThread.h"

class TVornThumbView;

class TLocateThread : public TVornThread {
public:
    using TDoneEvent = std::function<void(TLocateThread* thread)>;

    // Created idle; Go() wakes it.
    TLocateThread(TVornThumbView* view, const QString& name, std::function<void(const QString&, int)> onLocated,
        TDoneEvent onDone);
    ~TLocateThread() override;

    void Go() { Wake(); }
    const QString& Name() const { return FName; }
    // The index found, -1 when none (or before the body ran).
    int Index() const { return FIndex; }
    // The caller's callback, given to LocateItem.
    const std::function<void(const QString&, int)>& OnLocated() const { return FOnLocated; }

protected:
    void Execute() override;

private:
    TVornThumbView* FView;
    QString FName;
    int FIndex = -1;
    std::function<void(const QString&, int)> FOnLocated;
    TDoneEvent FOnDone;
};
