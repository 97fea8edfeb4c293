// Where a person waits on the window, timed in the whole program on a real
// display: bench/viewer-speed.sh runs this under Xvfb with a window manager,
// the window maximised at 1400 x 900 and the thumbnail list wide enough for
// 30 cells. Each figure ends when the pixels are painted, not when the work
// behind them is done.
// - BM_OpenFolder/<set>/<cold|warm>: choosing a folder until every visible
//   cell shows its thumbnail, painted. Cold: a thumbnail cache of its own,
//   empty; warm: the cache the cold run filled.
//   Sets: mixed60 (60 camera photos of 12 MP, every other one with an EXIF
//   thumbnail), plain30 (30 without EXIF thumbnails), large1000 (1,000).
// - BM_EndOfLargeFolder: End in the list of 1,000 photos until the last
//   visible thumbnails are painted (cold).
// - BM_NextPicture/<window|fullscreen>: F5 (Right in full screen) until the
//   next 12 MP picture is painted.
// - BM_FirstPicture: a new window on a 12 MP picture until it is painted.
// Pictures: MIREL_PHOTO_CORPUS (default /tmp/mirel-corpus, at least 20 photos
// made with ../shared/bench/make-photo-corpus, used in turn); the sets are
// made from it once in MIREL_SPEED_SETS (default /tmp/mirel-speed-sets).
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "WidgetBenchMain.h"
#include "app/FullScreen.h"
#include "app/fMain.h"
#include "browse/VornFileInfoList.h"
#include "browse/VornThumbView.h"
#include "widgets/PaintBox.h"

namespace {

QString Env(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return QString::fromLocal8Bit(value && *value ? value : fallback);
}

QStringList CorpusFiles()
{
    const QString dir = Env("MIREL_PHOTO_CORPUS", "/tmp/mirel-corpus");
    QStringList files = QDir(dir).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    for (QString& file : files)
        file = dir + QLatin1Char('/') + file;
    return files;
}

// The folder of a set, made once from the corpus: links to its photos under
// names of their own, the EXIF thumbnails taken out for plain30.
QString SetFolder(const QString& set)
{
    const QString folder = Env("MIREL_SPEED_SETS", "/tmp/mirel-speed-sets") + QLatin1Char('/') + set;
    const QStringList corpus = CorpusFiles();
    if (corpus.size() < 20)
        return QString();
    const int count = set == QLatin1String("mixed60") ? 60 : set == QLatin1String("plain30") ? 30 : 1000;
    if (QDir(folder).entryList(QDir::Files).size() == count)
        return folder;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        const QString target = folder + QStringLiteral("/P%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        if (set == QLatin1String("plain30")) {
            // Every other corpus photo carries a thumbnail; none here does.
            QFile::copy(corpus[(2 * i) % corpus.size()], target);
            QProcess::execute(QStringLiteral("exiftool"),
                              {QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                               QStringLiteral("-ThumbnailImage="), target});
        } else if (::link(QFile::encodeName(corpus[i % corpus.size()]).constData(), QFile::encodeName(target).constData())
                   != 0) {
            QFile::copy(corpus[i % corpus.size()], target);
        }
    }
    return folder;
}

// A window of the program as a person starts it, on Start, with a settings
// file and a thumbnail cache of its own; maximised, its list 30 cells wide.
class TSession {
public:
    explicit TSession(const QString& cacheHome)
    {
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheHome));
        QFile ini(FDir.filePath(QStringLiteral("mirel.ini")));
        ini.open(QIODevice::WriteOnly);
        ini.write("[Form]\nMaximized=1\n[View]\nListWidth=440\nTreeWidth=200\n");
    }

    // Makes the window (not shown yet).
    TfMain& Make(const QString& start)
    {
        FWindow = std::make_unique<TfMain>(true, FDir.filePath(QStringLiteral("mirel.ini")), QStringList {start});
        return *FWindow;
    }

    // Makes and shows the window and waits until its start-up is over.
    TfMain& Open(const QString& start)
    {
        Make(start);
        FWindow->show();
        FWindow->activateWindow();
        if (QTest::qWaitForWindowExposed(FWindow.get(), 10000) && QTest::qWaitForWindowActive(FWindow.get(), 10000))
            Settle();
        return *FWindow;
    }

    bool Settle(int timeoutMs = 60000)
    {
        return QTest::qWaitFor([&] { return !FWindow->StartupBusy() && !FWindow->ThumbView->ListingBusy(); }, timeoutMs);
    }

    TfMain& Window() { return *FWindow; }

private:
    QTemporaryDir FDir;
    std::unique_ptr<TfMain> FWindow;
};

// Watches a widget's paint events: the time of the first one at which Done
// holds (a paint may come while the work is still in its handler).
class TPaintWatch : public QObject {
public:
    TPaintWatch(QWidget* widget, const QElapsedTimer& clock, std::function<bool()> done)
        : FClock(clock), FDone(std::move(done))
    {
        widget->installEventFilter(this);
    }
    qint64 DonePaint = -1;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && DonePaint < 0 && FDone())
            DonePaint = FClock.nsecsElapsed();
        return false;
    }

private:
    const QElapsedTimer& FClock;
    std::function<bool()> FDone;
};

bool VisibleThumbnailsDone(TVornThumbView& view)
{
    bool any = false;
    for (int i = 0; i < view.Count(); ++i) {
        // The visible cells are one run.
        if (!view.ItemIconVisible(i)) {
            if (any)
                break;
            continue;
        }
        any = true;
        const TVornFileInfo* info = view.FileInfos().Items(i);
        if (!info->Thumbnail && !info->ThumbFailed)
            return false;
    }
    return any;
}

// Handles the events that come within Ms milliseconds, sleeping while none
// come: a wait that spins would take a core from the program's workers.
void HandleEvents(int ms)
{
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(ms);
    QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// Runs Act and waits until Widget paints with Done holding; the seconds
// from Act's start to that paint, or -1 after a minute.
double TimeUntilPainted(QWidget* widget, const std::function<void()>& act, const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    TPaintWatch watch(widget, clock, done);
    act();
    while (watch.DonePaint < 0 && clock.elapsed() < 60000) {
        // A widget whose work is done but that got no paint for it yet.
        if (done())
            widget->update();
        HandleEvents(2);
    }
    return watch.DonePaint < 0 ? -1 : watch.DonePaint / 1e9;
}

const char* const kSets[] = {"mixed60", "plain30", "large1000"};

void BM_OpenFolder(benchmark::State& state)
{
    const QString set = QLatin1String(kSets[state.range(0)]);
    const bool warm = state.range(1) != 0;
    const QString folder = SetFolder(set);
    if (folder.isEmpty()) {
        state.SkipWithError("no photo corpus: make one with make-photo-corpus /tmp/mirel-corpus 100");
        return;
    }
    const QString empty = QDir::temp().filePath(QStringLiteral("mirel-speed-empty"));
    QDir().mkpath(empty);
    for (auto _ : state) {
        QTemporaryDir cache;
        if (warm) {
            // The cache a first visit fills.
            TSession first(cache.path());
            TfMain& w = first.Open(folder);
            if (!QTest::qWaitFor([&] { return VisibleThumbnailsDone(*w.ThumbView); }, 60000)) {
                state.SkipWithError("the thumbnails never came");
                return;
            }
            first.Settle();
        }
        TSession session(cache.path());
        TfMain& w = session.Open(empty);
        const double seconds = TimeUntilPainted(
            w.ThumbView->viewport(), [&] { w.OpenFolder(folder); }, [&] { return VisibleThumbnailsDone(*w.ThumbView); });
        if (seconds < 0) {
            state.SkipWithError("the thumbnails never came");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.SetLabel((set + (warm ? QStringLiteral(" warm") : QStringLiteral(" cold"))).toStdString());
}
BENCHMARK(BM_OpenFolder)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void BM_EndOfLargeFolder(benchmark::State& state)
{
    const QString folder = SetFolder(QStringLiteral("large1000"));
    if (folder.isEmpty()) {
        state.SkipWithError("no photo corpus");
        return;
    }
    for (auto _ : state) {
        QTemporaryDir cache;
        TSession session(cache.path());
        TfMain& w = session.Open(folder);
        if (!QTest::qWaitFor([&] { return VisibleThumbnailsDone(*w.ThumbView); }, 60000)) {
            state.SkipWithError("the thumbnails never came");
            return;
        }
        session.Settle();
        w.ThumbView->setFocus();
        const double seconds = TimeUntilPainted(
            w.ThumbView->viewport(), [&] { QTest::keyClick(w.windowHandle(), Qt::Key_End); },
            [&] {
                return w.ThumbView->ItemIconVisible(w.ThumbView->Count() - 1) && VisibleThumbnailsDone(*w.ThumbView);
            });
        if (seconds < 0) {
            state.SkipWithError("the thumbnails never came");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_EndOfLargeFolder)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void BM_NextPicture(benchmark::State& state)
{
    const bool fullScreen = state.range(0) != 0;
    const QString folder = SetFolder(QStringLiteral("mixed60"));
    if (folder.isEmpty()) {
        state.SkipWithError("no photo corpus");
        return;
    }
    QTemporaryDir cache;
    TSession session(cache.path());
    TfMain& w = session.Open(folder + QStringLiteral("/P0000.jpg"));
    if (fullScreen) {
        QTest::keyClick(w.windowHandle(), Qt::Key_Return);
        QTest::qWait(1500);
    }
    // A person looks at each picture for a while before the next key.
    QTest::qWait(1000);
    for (auto _ : state) {
        const QString before = w.FCurFilePath;
        const double seconds = TimeUntilPainted(
            w.PaintBox1, [&] { QTest::keyClick(w.windowHandle(), fullScreen ? Qt::Key_Right : Qt::Key_F5); },
            [&] { return w.FCurFilePath != before && !w.FDispBitmap.Empty(); });
        if (seconds < 0) {
            state.SkipWithError("the picture never came");
            return;
        }
        state.SetIterationTime(seconds);
        QTest::qWait(1000);
    }
    state.SetLabel(fullScreen ? "full screen (Right)" : "window (F5)");
}
BENCHMARK(BM_NextPicture)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void BM_FirstPicture(benchmark::State& state)
{
    const QString folder = SetFolder(QStringLiteral("mixed60"));
    if (folder.isEmpty()) {
        state.SkipWithError("no photo corpus");
        return;
    }
    const QString picture = folder + QStringLiteral("/P0001.jpg");
    for (auto _ : state) {
        QTemporaryDir cache;
        TSession session(cache.path());
        QElapsedTimer clock;
        clock.start();
        // As the program starts: the window is made, shown, and reads its
        // folder and picture after its first paint.
        TfMain& w = session.Make(picture);
        TPaintWatch watch(w.PaintBox1, clock, [&] { return w.FCurFilePath == picture && !w.FDispBitmap.Empty(); });
        w.show();
        w.activateWindow();
        while (watch.DonePaint < 0 && clock.elapsed() < 60000)
            HandleEvents(2);
        if (watch.DonePaint < 0) {
            state.SkipWithError("the picture never came");
            return;
        }
        state.SetIterationTime(watch.DonePaint / 1e9);
        session.Settle();
    }
}
BENCHMARK(BM_FirstPicture)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv);
}
