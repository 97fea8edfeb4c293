/*
 * Runs the procedure on the UI object's thread while this thread waits, then calls the done
 * callback there and has the thread object deleted.
 */
#include "app/InitThread.h"

#include <QMetaObject>

TInitThread::TInitThread(QObject* uiObject, std::function<void()> procedure, std::function<void()> done)
    : FUiObject(uiObject), FProcedure(std::move(procedure)), FDone(std::move(done))
{
    connect(this, &QThread::finished, uiObject, [this] {
        if (FDone)
            FDone();
        deleteLater();
    });
}

void TInitThread::run()
{
    QMetaObject::invokeMethod(FUiObject, [this] { FProcedure(); }, Qt::BlockingQueuedConnection);
}
