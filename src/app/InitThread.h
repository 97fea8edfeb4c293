// TInitThread: a one-shot thread whose only work is to hand a procedure to the
// UI thread and wait for it to run there, so that the procedure runs from the
// message loop after the window has painted. Its Done handler also runs on the
// UI thread. Deletes itself when finished.
#pragma once

#include <functional>

#include <QThread>

class TInitThread : public QThread {
    Q_OBJECT
public:
    TInitThread(QObject* uiObject, std::function<void()> procedure, std::function<void()> done);

protected:
    void run() override;

private:
    QObject* FUiObject;
    std::function<void()> FProcedure;
    std::function<void()> FDone;
};
