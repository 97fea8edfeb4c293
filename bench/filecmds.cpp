// "All File &Information" over 10,000 pictures: opening the dialog (which
// must not wait for the sizes) and the combined-size pass of its worker,
// against `du -sb` of the same 10,000 files in the same run; moving one
// picture to the trash; and Move To Folder's work on 1,000 pictures within
// one file system (each file moved, its cached thumbnails forgotten)
// against `mv` of the same files into the same folder. After the benchmarks
// the program prints the ratios of the medians of the passes.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "imaging/ThumbnailCache.h"
#include "shell/FileTransfer.h"
#include "shell/SizeCounter.h"
#include "shell/Trash.h"
#include "shell/dialogs/fProperties.h"

extern char** environ;

namespace {

constexpr int FileCount = 10000;

struct TFiles {
    QTemporaryDir Dir;
    QStringList Paths;
    std::vector<QByteArray> Args;
    std::uint64_t Bytes = 0;

    TFiles()
    {
        for (int i = 0; i < FileCount; ++i) {
            const QString path = Dir.filePath(QStringLiteral("picture-%1.jpg").arg(i, 5, 10, QLatin1Char('0')));
            QFile out(path);
            if (!out.open(QIODevice::WriteOnly))
                std::abort();
            const int size = 1000 + (i * 7919) % 60000;
            out.write(QByteArray(size, 'x'));
            Bytes += static_cast<std::uint64_t>(size);
            Paths.append(path);
            Args.push_back(QFile::encodeName(path));
        }
    }
};

TFiles& files()
{
    static TFiles instance;
    return instance;
}

std::uint64_t countOnce()
{
    std::atomic<bool> stop {false};
    TSizeTotals totals;
    CountSizes(files().Paths, totals, stop);
    return totals.Bytes;
}

// du -sb over the same files, as one process with every path as an argument.
bool duOnce()
{
    std::vector<char*> argv {const_cast<char*>("du"), const_cast<char*>("-sbc")};
    for (QByteArray& arg : files().Args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, "du", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        return false;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// 1,000 pictures that go back and forth between two folders of one file
// system: each pass moves them all from where they are to the other folder.
constexpr int MoveCount = 1000;

struct TMoveSet {
    QTemporaryDir Dir;
    QString Folders[2];
    QStringList Names;
    int At = 0;

    TMoveSet()
    {
        // A cache as one in use has it: the two sizes a browser writes.
        const QString cache = Dir.filePath(QStringLiteral("cache"));
        QDir().mkpath(cache + QStringLiteral("/thumbnails/normal"));
        QDir().mkpath(cache + QStringLiteral("/thumbnails/large"));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
        for (int f = 0; f < 2; ++f) {
            Folders[f] = Dir.filePath(f ? QStringLiteral("b") : QStringLiteral("a"));
            QDir().mkpath(Folders[f]);
        }
        for (int i = 0; i < MoveCount; ++i) {
            const QString name = QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
            QFile out(Folders[0] + QLatin1Char('/') + name);
            if (!out.open(QIODevice::WriteOnly) || out.write(QByteArray(20000, 'x')) != 20000)
                std::abort();
            Names.append(name);
        }
    }
    const QString& From() const { return Folders[At]; }
    const QString& To() const { return Folders[1 - At]; }
};

TMoveSet& moveSet()
{
    static TMoveSet instance;
    return instance;
}

bool moveOurs()
{
    TMoveSet& set = moveSet();
    const TFileTransfer transfer;
    QStringList moved;
    for (const QString& name : set.Names) {
        const QString path = set.From() + QLatin1Char('/') + name;
        if (transfer.Transfer(path, set.To(), TTransferKind::Move).Status != TTransferResult::Done)
            return false;
        moved << path;
    }
    TThumbnailCache().Forget(moved);
    set.At = 1 - set.At;
    return true;
}

// mv of the same files, as one process with every path as an argument.
bool moveMv()
{
    TMoveSet& set = moveSet();
    std::vector<QByteArray> args {QByteArrayLiteral("mv"), QByteArrayLiteral("-t"), QFile::encodeName(set.To())};
    for (const QString& name : set.Names)
        args.push_back(QFile::encodeName(set.From() + QLatin1Char('/') + name));
    std::vector<char*> argv;
    for (QByteArray& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "mv", nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    ::waitpid(pid, &status, 0);
    set.At = 1 - set.At;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_MoveToFolder(benchmark::State& state)
{
    moveSet();
    for (auto _ : state)
        if (!moveOurs())
            state.SkipWithError("a move failed");
    state.SetItemsProcessed(state.iterations() * MoveCount);
}

void BM_MvReference(benchmark::State& state)
{
    moveSet();
    for (auto _ : state)
        if (!moveMv())
            state.SkipWithError("mv failed");
    state.SetItemsProcessed(state.iterations() * MoveCount);
}

void BM_CombinedSize(benchmark::State& state)
{
    files();
    for (auto _ : state) {
        if (countOnce() != files().Bytes)
            state.SkipWithError("wrong total");
    }
    state.SetItemsProcessed(state.iterations() * FileCount);
}

void BM_DuSb(benchmark::State& state)
{
    files();
    for (auto _ : state) {
        if (!duOnce())
            state.SkipWithError("du failed");
    }
    state.SetItemsProcessed(state.iterations() * FileCount);
}

// Until the dialog is on screen with every row but the size filled in.
void BM_OpenAllFileInformation(benchmark::State& state)
{
    files();
    for (auto _ : state) {
        auto* dialog = new TfProperties(files().Paths);
        dialog->show();
        QApplication::processEvents();
        state.PauseTiming();
        delete dialog;
        state.ResumeTiming();
    }
}

// One picture to the home trash (a private one): the information file
// written and flushed, the picture renamed.
void BM_MoveToTrash(benchmark::State& state)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    const QByteArray bytes(50000, 'x');
    int count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString file = home.filePath(QStringLiteral("picture-%1.jpg").arg(++count));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            state.SkipWithError("cannot write");
        out.close();
        state.ResumeTiming();
        if (!MoveToTrash(file).Ok)
            state.SkipWithError("trash failed");
    }
}

BENCHMARK(BM_CombinedSize)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DuSb)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenAllFileInformation)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MoveToTrash)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_MoveToFolder)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MvReference)->Unit(benchmark::kMillisecond)->UseRealTime();

double medianMs(bool (*pass)(), int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!pass())
            return -1;
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const double ours = medianMs([] { return countOnce() == files().Bytes; }, 21);
    const double du = medianMs(duOnce, 21);
    std::printf("combined size of %d files: ours %.2f ms, du -sb %.2f ms, ratio %.2f (goal <= 1.5)\n", FileCount, ours,
        du, du > 0 ? ours / du : 0.0);
    // Interleaved, so that both meet the same state of the machine.
    std::vector<double> moves[2];
    for (int i = 0; i < 11; ++i) {
        moves[0].push_back(medianMs(moveOurs, 1));
        moves[1].push_back(medianMs(moveMv, 1));
    }
    for (auto& times : moves)
        std::sort(times.begin(), times.end());
    const double move = moves[0][moves[0].size() / 2];
    const double mv = moves[1][moves[1].size() / 2];
    std::printf("moving %d files within a file system: ours %.2f ms, mv %.2f ms, ratio %.2f (goal <= 1.5)\n",
        MoveCount, move, mv, mv > 0 ? move / mv : 0.0);
    benchmark::Shutdown();
    return 0;
}
