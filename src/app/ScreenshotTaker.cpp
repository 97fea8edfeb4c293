/*
 * Drives a one-shot capture from a repeating timer: Start arms it, Poll counts quiet ticks or runs
 * into the time limit, and Save grabs the window and ends the event loop with the exit status.
 * Ticks arrive only while the event loop runs, and the window must outlive this object's polling.
 */
#include "app/ScreenshotTaker.h"

#include <cstdio>

#include <QApplication>
#include <QPixmap>

#include "app/fMain.h"

namespace {

constexpr int kPollMs = 50;
// Two quiet polls in a row, so that a repaint queued by the last start-up
// step has been drawn.
constexpr int kIdlePollsNeeded = 2;
constexpr qint64 kGiveUpMs = 120000;

} // namespace

TScreenshotTaker::TScreenshotTaker(TfMain* window, const QString& fileName, QObject* parent)
    : QObject(parent), FWindow(window), FFileName(fileName)
{
    FTimer.setInterval(kPollMs);
    connect(&FTimer, &QTimer::timeout, this, &TScreenshotTaker::Poll);
}

void TScreenshotTaker::Start()
{
    FTimer.start();
}

void TScreenshotTaker::Poll()
{
    // Time is counted in ticks, not read from a clock: the limit is reached at tick 2400 (120000 /
    // 50).
    FWaitedMs += kPollMs;
    if (FWindow->StartupBusy() && FWaitedMs < kGiveUpMs) {
        FIdlePolls = 0;
        return;
    }
    // Still busy here means the limit was reached, so the quiet polls are not waited for.
    if (FWindow->StartupBusy())
        std::fprintf(stderr, "mirel: start-up still busy after %lld s; saving the window as it is\n",
                     static_cast<long long>(kGiveUpMs / 1000));
    else if (++FIdlePolls < kIdlePollsNeeded)
        return;
    FTimer.stop();
    Save();
}

void TScreenshotTaker::Save()
{
    const QPixmap shot = FWindow->grab();
    if (!shot.save(FFileName, "PNG")) {
        std::fprintf(stderr, "mirel: cannot write the screenshot %s\n", qPrintable(FFileName));
        QApplication::exit(1);
        return;
    }
    QApplication::exit(0);
}
