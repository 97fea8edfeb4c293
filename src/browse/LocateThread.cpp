/*
 * Waits until woken, looks the name up and selects it on the UI thread, then queues the done
 * callback there.
 */
#include "browse/LocateThread.h"

#include "browse/VornThumbView.h"

TLocateThread::TLocateThread(
    TVornThumbView* view, const QString& name, std::function<void(const QString&, int)> onLocated, TDoneEvent onDone)
    : TVornThread(view)
    , FView(view)
    , FName(name)
    , FOnLocated(std::move(onLocated))
    , FOnDone(std::move(onDone))
{
    // Started last, since Execute uses the members set above.
    Start();
}

TLocateThread::~TLocateThread()
{
    Terminate();
}

void TLocateThread::Execute()
{
    if (!WaitForWake())
        return;
    Synchronize([this] {
        // A name not found gives -1 and leaves the selection as it was.
        FIndex = FView->FileInfos().IndexOf(FName);
        if (FIndex >= 0) {
            FView->SetSelected(FIndex, true);
            FView->SetItemFocused(FIndex);
            FView->MakeVisible(FIndex);
        }
    });
    // A thread terminated by now ends without calling FOnDone.
    if (Terminated())
        return;
    // The end notification: runs on the UI thread once the body is over.
    Queue([this] {
        if (FOnDone)
            FOnDone(this);
    });
}
