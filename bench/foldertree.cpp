// Opening a folder with 10,000 sub-folders in the folder tree, against
// `find DIR -maxdepth 1 -type d | sort -f` on the same folder in the same run.
// BM_ReadDirLevel is the tree's reading and sorting of the level; the tree
// benchmarks add making the nodes (FillChildren) and probing every sub-folder
// for an expand button (LoadChildren, until the last probe has answered).
// BM_TreeProbingTimerGap reports how long the UI thread goes without running a
// 1 ms timer while those probes answer (max_gap_ms), and BM_TreeCloseWithStuckWorker
// how long destroying the tree takes while a worker hangs in a folder that
// never answers, beside the wait for such a folder's level (the time limit).
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "WidgetBenchMain.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include "browse/DirLevel.h"
#include "browse/DirTreeReader.h"
#include "browse/FileTypeMasks.h"
#include "browse/VornDirFileTree.h"

namespace {

constexpr int kFolders = 10000;

const QString& Folder()
{
    static QTemporaryDir temp;
    static const QString folder = [] {
        const QString path = temp.path() + QStringLiteral("/big");
        QDir().mkpath(path);
        QDir dir(path);
        for (int i = 0; i < kFolders; ++i) {
            // Mixed case and a scrambled order, so that sorting has work to do.
            const int n = (i * 7919) % kFolders;
            dir.mkdir(QStringLiteral("%1older %2")
                          .arg(n % 3 == 0 ? QLatin1Char('F') : QLatin1Char('f'))
                          .arg(n, 5, 10, QLatin1Char('0')));
        }
        return path;
    }();
    return folder;
}

void BM_FindSortReference(benchmark::State& state)
{
    const QByteArray command = "find '" + QFile::encodeName(Folder()) + "' -maxdepth 1 -type d | sort -f";
    TimeShellCommand(state, command);
}

void BM_ReadDirLevel(benchmark::State& state)
{
    TFileTypeMasks masks;
    TDirLevelFilter filter;
    filter.Options = vdfFindHidden;
    filter.Masks = &masks;
    const QString folder = Folder() + QLatin1Char('/');
    for (auto _ : state) {
        const TDirLevel level = ReadDirLevel(folder, filter);
        if (level.Folders.size() != kFolders)
            state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(level.Folders.constData());
    }
}

std::unique_ptr<TVornDirFileTree> TreeOnFolder(QTreeWidgetItem*& node)
{
    auto tree = std::make_unique<TVornDirFileTree>();
    TVolumeSource source;
    const QString root = Folder() + QLatin1Char('/');
    source.ReadMountInfo = [root] {
        return "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n2 1 8:2 / " + QFile::encodeName(root.chopped(1))
            + " rw - ext4 /dev/sdb1 rw\n";
    };
    source.ReadDetails = [](const TVolume&) {
        TVolumeDetails d;
        d.Ready = true;
        d.Serial = 1;
        return d;
    };
    tree->SetVolumeSource(source);
    tree->SetOptions(vdfFindHidden);
    tree->SetQuickSearch(true);
    tree->InitTree(false);
    node = tree->RootNode()->child(1);
    qDeleteAll(node->takeChildren()); // the placeholder
    return tree;
}

void BM_TreeFillChildren(benchmark::State& state)
{
    QTreeWidgetItem* node = nullptr;
    auto tree = TreeOnFolder(node);
    bool wrong = false;
    for (auto _ : state) {
        tree->FillChildren(node);
        state.PauseTiming();
        wrong = wrong || node->childCount() != kFolders;
        qDeleteAll(node->takeChildren());
        state.ResumeTiming();
    }
    if (wrong)
        state.SkipWithError("wrong count");
}

void WaitForProbes(const TVornDirFileTree& tree)
{
    while (tree.ProbesPending())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void BM_TreeLoadChildrenProbing(benchmark::State& state)
{
    QTreeWidgetItem* node = nullptr;
    auto tree = TreeOnFolder(node);
    tree->SetQuickSearch(false);
    for (auto _ : state) {
        tree->LoadChildren(node);
        WaitForProbes(*tree);
        state.PauseTiming();
        qDeleteAll(node->takeChildren());
        state.ResumeTiming();
    }
}

void BM_TreeProbingTimerGap(benchmark::State& state)
{
    QTreeWidgetItem* node = nullptr;
    auto tree = TreeOnFolder(node);
    tree->SetQuickSearch(false);
    tree->resize(300, 600);
    tree->show();
    double worstGap = 0;
    double openMs = 0;
    for (auto _ : state) {
        QElapsedTimer since;
        qint64 gap = 0;
        QTimer timer;
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            gap = std::max(gap, since.nsecsElapsed());
            since.restart();
        });
        QElapsedTimer opening;
        opening.start();
        since.start();
        timer.start();
        // The level itself is read, made into nodes and laid out before the
        // first tick (open_ms); the gap that counts is the one while the
        // probes answer.
        tree->LoadChildren(node);
        QCoreApplication::processEvents();
        openMs = opening.nsecsElapsed() / 1e6;
        since.restart();
        gap = 0;
        WaitForProbes(*tree);
        timer.stop();
        worstGap = std::max(worstGap, gap / 1e6);
        state.PauseTiming();
        qDeleteAll(node->takeChildren());
        state.ResumeTiming();
    }
    state.counters["max_gap_ms"] = worstGap;
    state.counters["open_ms"] = openMs;
}

// A reader that never answers for one folder until it is released.
struct THang {
    std::mutex Lock;
    std::condition_variable Wake;
    bool Released = false;
    bool Entered = false;
};

void BM_TreeCloseWithStuckWorker(benchmark::State& state)
{
    auto hang = std::make_shared<THang>();
    const QString dead = Folder() + QStringLiteral("/Folder 00000/");
    double levelWaitMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTreeWidgetItem* node = nullptr;
        auto tree = TreeOnFolder(node);
        tree->SetFolderTimeout(1000);
        tree->OnError = [](QObject*, QString&, bool& handled) { handled = true; };
        tree->SetDirReader([hang, dead](const QString& folder, bool wantReadOnly, const TDirEntryVisitor& visit) {
            if (folder == dead) {
                std::unique_lock<std::mutex> lock(hang->Lock);
                hang->Entered = true;
                hang->Wake.wait(lock, [&] { return hang->Released; });
            }
            return ReadDirEntries(folder, wantReadOnly, visit);
        });
        QElapsedTimer level;
        level.start();
        tree->SelectPath(dead);
        levelWaitMs = level.nsecsElapsed() / 1e6;
        state.ResumeTiming();
        tree.reset();
    }
    state.counters["level_wait_ms"] = levelWaitMs;
    {
        std::lock_guard<std::mutex> guard(hang->Lock);
        hang->Released = true;
        hang->Wake.notify_all();
    }
    while (TDirTreeReader::PendingWorkers() > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

BENCHMARK(BM_FindSortReference)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadDirLevel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TreeFillChildren)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TreeLoadChildrenProbing)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TreeProbingTimerGap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_TreeCloseWithStuckWorker)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv, true);
}
