// Showing a 6000 x 4000 camera JPEG fitted to a 1280 x 800 picture area in
// the real main window (normal and quick mode), beside `djpeg -scale 1/4` of
// the same file, in one run. The picture is MIREL_BENCH_PHOTO, or the first
// file of /tmp/mirel-6000 (make it with make-photo-corpus DIR 1 6000x4000).
#include <cstdlib>

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <benchmark/benchmark.h>

#include "ShowPictureBench.h"
#include "WidgetBenchMain.h"

namespace {

QString photo()
{
    if (const char* env = std::getenv("MIREL_BENCH_PHOTO"))
        return QString::fromLocal8Bit(env);
    const QStringList files = QDir(QStringLiteral("/tmp/mirel-6000")).entryList({QStringLiteral("*.jpg")}, QDir::Files);
    return files.isEmpty() ? QString() : QStringLiteral("/tmp/mirel-6000/") + files.first();
}

void showPicture(benchmark::State& state, bool quick)
{
    const QFileInfo file(photo());
    if (!file.isFile()) {
        state.SkipWithError("no 6000x4000 picture: make one with make-photo-corpus /tmp/mirel-6000 1 6000x4000");
        return;
    }
    TimeShowPicture(state, file, quick);
}

void BM_ShowNormalMode(benchmark::State& state)
{
    showPicture(state, false);
}

void BM_ShowQuickMode(benchmark::State& state)
{
    showPicture(state, true);
}

void BM_DjpegScaleQuarter(benchmark::State& state)
{
    const QString file = photo();
    if (!QFileInfo(file).isFile()) {
        state.SkipWithError("no 6000x4000 picture");
        return;
    }
    for (auto _ : state) {
        QProcess djpeg;
        djpeg.setStandardOutputFile(QProcess::nullDevice());
        djpeg.start(QStringLiteral("djpeg"), {QStringLiteral("-scale"), QStringLiteral("1/4"), file});
        if (!djpeg.waitForFinished(60000) || djpeg.exitCode() != 0) {
            state.SkipWithError("djpeg failed (install libjpeg-turbo-progs)");
            return;
        }
    }
}

} // namespace

BENCHMARK(BM_DjpegScaleQuarter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShowNormalMode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShowQuickMode)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv);
}
