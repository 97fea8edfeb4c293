// The thumbnail view, each against a reference in the same run:
// - BM_ListDir100k: listing a folder of 100,000 files (a tenth of them
//   pictures) into the view, painted, against BM_FindSortReference
//   (`find DIR -type f | sort -f`). Counters: the UI's timer ticks and a
//   probe widget's repaints during the listing (the window keeps painting).
// - BM_VisibleThumbnails: ListDir of 30 camera-size JPEGs with the view sized
//   so that all 30 cells show, until the last thumbnail is painted, against
//   BM_MirelToolThumbsReference (`mirel-tool thumbs --jobs 1` on the same
//   files, same box).
// - BM_ListDir5kSorted/1: listing 5,000 photos sorted by date taken, listed
//   before (the dates come from the store kept between listings, each
//   file's status checked) against BM_ListDir5kSorted/0, the same folder
//   sorted by name; goal: at most 1.5 times as long. /2: the same without
//   a store (each file's head read, on every core), as at a first listing;
//   /3: sorted by date modified (each file's status only), for the floor.
//   Each of the 5,000 files has a date taken and a modification time of its
//   own, as in a camera's folder (the head of a corpus photo, EXIF and all,
//   with its dates made distinct): the records are ordered by their dates,
//   not by their names as they would be if most dates were equal.
// - BM_ScrollPeakRss: scrolling page by page through a 2,000-picture folder
//   until every thumbnail is made; counters: peak resident size (VmHWM).
// Pictures: MIREL_PHOTO_CORPUS (default /tmp/mirel-corpus, made with
// ../shared/bench/make-photo-corpus). mirel-tool: MIREL_TOOL, else the one of
// this build folder.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <cstring>
#include <unistd.h>

#include "browse/VornThumbThread.h"
#include "browse/VornThumbView.h"

namespace {

constexpr int kListFiles = 100000;
constexpr int kVisible = 30;
constexpr int kScrollPictures = 2000;

QString gToolPath;

QTemporaryDir& Temp()
{
    static QTemporaryDir temp;
    return temp;
}

QString CorpusDir()
{
    const char* env = std::getenv("MIREL_PHOTO_CORPUS");
    return QString::fromLocal8Bit(env ? env : "/tmp/mirel-corpus");
}

QStringList CorpusFiles()
{
    QStringList files = QDir(CorpusDir()).entryList({"*.jpg"}, QDir::Files, QDir::Name);
    for (QString& file : files)
        file = CorpusDir() + QLatin1Char('/') + file;
    return files;
}

const QString& ListFolder()
{
    static const QString folder = [] {
        const QString path = Temp().path() + QStringLiteral("/list");
        QDir().mkpath(path);
        for (int i = 0; i < kListFiles; ++i) {
            const int n = (i * 7919) % kListFiles;
            QFile file(path
                + QStringLiteral("/%1ile %2.%3")
                      .arg(n % 3 ? QLatin1Char('f') : QLatin1Char('F'))
                      .arg(n, 6, 10, QLatin1Char('0'))
                      .arg(n % 10 == 0 ? QStringLiteral("jpg") : QStringLiteral("dat")));
            file.open(QIODevice::WriteOnly);
        }
        return path;
    }();
    return folder;
}

// The folder Name in the temporary folder, filled by Fill (with the corpus
// pictures and the folder's path) the first time it is asked for; empty
// when there is no corpus.
QString CorpusFolder(const QString& name, const std::function<void(const QStringList&, const QString&)>& fill)
{
    const QStringList corpus = CorpusFiles();
    if (corpus.isEmpty())
        return QString();
    const QString path = Temp().path() + QLatin1Char('/') + name;
    if (!QDir(path).exists()) {
        QDir().mkpath(path);
        fill(corpus, path);
    }
    return path;
}

// A folder of Count links to the corpus pictures (empty when there is no corpus).
QString PictureFolder(const QString& name, int count)
{
    return CorpusFolder(name, [count](const QStringList& corpus, const QString& path) {
        for (int i = 0; i < count; ++i) {
            const QString from = corpus[i % corpus.size()];
            const QString to = path + QStringLiteral("/IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
            if (::link(QFile::encodeName(from), QFile::encodeName(to)) != 0)
                QFile::copy(from, to);
        }
    });
}

// A folder of Count photos, each the head of a corpus picture (up to the
// end of its EXIF block, which is all a listing reads) whose dates are
// replaced by a date of its own; the dates run in another order than the
// names. Empty when there is no corpus.
QString DatedPictureFolder(const QString& name, int count)
{
    return CorpusFolder(name, [count](const QStringList& corpus, const QString& path) {
        std::vector<QByteArray> heads;
        for (const QString& file : corpus) {
            QFile in(file);
            if (in.open(QIODevice::ReadOnly))
                heads.push_back(in.read(128 * 1024));
        }
        if (heads.empty())
            return;
        const QRegularExpression date(QStringLiteral("\\d{4}:\\d\\d:\\d\\d \\d\\d:\\d\\d:\\d\\d"));
        const QDateTime first(QDate(2020, 1, 1), QTime(8, 0));
        for (int i = 0; i < count; ++i) {
            QByteArray bytes = heads[static_cast<std::size_t>(i) % heads.size()];
            const QByteArray taken =
                first.addSecs(qint64((i * 7919) % count) * 97).toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")).toLatin1();
            QString text = QString::fromLatin1(bytes);
            text.replace(date, QString::fromLatin1(taken));
            QFile out(path + QStringLiteral("/IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
            if (out.open(QIODevice::WriteOnly))
                out.write(text.toLatin1());
        }
    });
}

std::unique_ptr<TVornThumbView> MakeView(int columns, int rows)
{
    auto view = std::make_unique<TVornThumbView>();
    QPixmap placeholder(67, 80);
    placeholder.fill(Qt::lightGray);
    view->SetLargeImages(QSize(67, 80), placeholder);
    const QSize cell = view->CellSize();
    const int frame = 2 * view->frameWidth();
    view->resize(columns * cell.width() + frame + view->verticalScrollBar()->sizeHint().width() + 4,
        rows * cell.height() + frame);
    view->show();
    QCoreApplication::processEvents();
    return view;
}

bool AllVisibleDone(TVornThumbView& view)
{
    for (int i = 0; i < view.Count(); ++i) {
        if (!view.ItemIconVisible(i))
            continue;
        const TVornFileInfo& info = *view.FileInfos()[i];
        if (!info.Thumbnail && !info.ThumbFailed)
            return false;
    }
    return true;
}

void WaitUntilVisibleDone(TVornThumbView& view)
{
    while (!AllVisibleDone(view)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::usleep(200);
    }
    // The last repaint.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

class TProbe : public QWidget {
public:
    int Paints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        ++Paints;
        QPainter(this).fillRect(rect(), Paints % 2 ? Qt::red : Qt::blue);
    }
};

void BM_FindSortReference(benchmark::State& state)
{
    const QByteArray command = "find '" + QFile::encodeName(ListFolder()) + "' -type f | sort -f";
    TimeShellCommand(state, command);
}

void BM_ListDir100k(benchmark::State& state)
{
    const QString folder = ListFolder();
    auto view = MakeView(5, 6);
    TProbe probe;
    probe.resize(50, 50);
    probe.show();
    int ticks = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        probe.update();
    });
    int files = 0;
    view->OnFindFile = [&](const QString&) { ++files; };
    double totalTicks = 0, totalPaints = 0;
    for (auto _ : state) {
        ticks = 0;
        probe.Paints = 0;
        files = 0;
        timer.start();
        view->ListDir(folder, false, false);
        timer.stop();
        QCoreApplication::processEvents();
        totalTicks += ticks;
        totalPaints += probe.Paints;
        if (view->Count() != kListFiles / 10 || files != kListFiles)
            state.SkipWithError("wrong count");
    }
    state.counters["ui_ticks"] = benchmark::Counter(totalTicks, benchmark::Counter::kAvgIterations);
    state.counters["probe_paints"] = benchmark::Counter(totalPaints, benchmark::Counter::kAvgIterations);
    view->StopThreads();
}

void BM_ListDir5kSorted(benchmark::State& state)
{
    constexpr int kSortPictures = 5000;
    const QString folder = DatedPictureFolder(QStringLiteral("sort"), kSortPictures);
    if (folder.isEmpty()) {
        state.SkipWithError("no photo corpus");
        return;
    }
    auto view = MakeView(5, 6);
    // The listing alone is timed: thumbnails come out failed at once, so
    // that decodes left running from one listing do not take the cores
    // from the next.
    view->ThumbThread()->SetMaker(
        [](const QString&, int, int, double, const TThumbnailCache*) { return TThumbnailResult(); });
    TSortOptions options;
    options.Key = state.range(0) == 3 ? TSortKey::DateModified
                  : state.range(0)    ? TSortKey::DateTaken
                                      : TSortKey::Name;
    view->SetSortOptions(options);
    view->SetDateStoreFolder(state.range(0) == 1 ? Temp().path() + QStringLiteral("/dates") : QString());
    // The store is filled by a first listing, as by a person's first visit.
    view->ListDir(folder, false, false);
    for (auto _ : state) {
        view->ListDir(folder, false, false);
        if (view->Count() != kSortPictures)
            state.SkipWithError("wrong count");
    }
    view->StopThreads();
}

void BM_MirelToolThumbsReference(benchmark::State& state)
{
    const QString folder = PictureFolder(QStringLiteral("visible"), kVisible);
    if (folder.isEmpty() || !QFileInfo(gToolPath).isExecutable()) {
        state.SkipWithError("no corpus or no mirel-tool");
        return;
    }
    const QString out = Temp().path() + QStringLiteral("/tool-out");
    QDir().mkpath(out);
    for (auto _ : state) {
        QProcess tool;
        tool.start(gToolPath, {"thumbs", "--box", "80x67", "--jobs", "1", folder, out});
        if (!tool.waitForFinished(-1) || tool.exitCode() != 0) {
            state.SkipWithError("mirel-tool thumbs failed");
            break;
        }
    }
}

void BM_VisibleThumbnails(benchmark::State& state)
{
    const QString folder = PictureFolder(QStringLiteral("visible"), kVisible);
    if (folder.isEmpty()) {
        state.SkipWithError("no corpus");
        return;
    }
    auto view = MakeView(5, 6);
    for (auto _ : state) {
        view->ListDir(folder, false, false);
        // The box as a 12-pixel caption line gives it, as in the main window.
        view->ThumbThread()->SetThumbSize(80, 67);
        WaitUntilVisibleDone(*view);
    }
    int visible = 0;
    for (int i = 0; i < view->Count(); ++i)
        visible += view->ItemIconVisible(i) ? 1 : 0;
    if (visible != kVisible)
        state.SkipWithError("not all 30 cells visible");
    view->StopThreads();
}

long ProcStatusKb(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(std::strlen(key))).trimmed().split(' ').value(0).toLong();
    return -1;
}

void BM_ScrollPeakRss(benchmark::State& state)
{
    const QString folder = PictureFolder(QStringLiteral("scroll"), kScrollPictures);
    if (folder.isEmpty()) {
        state.SkipWithError("no corpus");
        return;
    }
    auto view = MakeView(5, 6);
    const long before = ProcStatusKb("VmHWM:");
    for (auto _ : state) {
        view->ListDir(folder, false, false);
        view->ThumbThread()->SetThumbSize(80, 67);
        for (;;) {
            WaitUntilVisibleDone(*view);
            QScrollBar* bar = view->verticalScrollBar();
            if (bar->value() >= bar->maximum())
                break;
            bar->setValue(bar->value() + bar->pageStep());
            QCoreApplication::processEvents();
        }
    }
    int made = 0;
    for (int i = 0; i < view->FileInfos().Count(); ++i)
        made += view->FileInfos()[i]->Thumbnail ? 1 : 0;
    state.counters["thumbnails"] = made;
    state.counters["peak_rss_MB_before"] = before / 1024.0;
    state.counters["peak_rss_MB"] = ProcStatusKb("VmHWM:") / 1024.0;
    state.counters["rss_MB"] = ProcStatusKb("VmRSS:") / 1024.0;
    view->StopThreads();
}

BENCHMARK(BM_FindSortReference)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListDir100k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListDir5kSorted)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MirelToolThumbsReference)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_VisibleThumbnails)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_ScrollPeakRss)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    QApplication app(argc, argv);
    const char* tool = std::getenv("MIREL_TOOL");
    gToolPath = tool ? QString::fromLocal8Bit(tool)
                     : QCoreApplication::applicationDirPath() + QStringLiteral("/../src/tool/mirel-tool");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
