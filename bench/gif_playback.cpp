// GIF playback in the real main window: the work of the timer ticks that
// play every frame of a 200-frame 800x600 GIF once (no timer waits), beside
// one sequential QImageReader pass over the same file in the same run
// (counters vs_reader_cpu and vs_reader_real; each iteration runs both), and
// the peak resident memory while a 200-frame 1000x1000 GIF plays against the
// memory before it was opened.
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "WidgetBenchMain.h"
#include "app/GifPlayer.h"
#include "app/MainCommands.h"
#include "app/PictureView.h"
#include "app/ScrollBox.h"
#include "app/fMain.h"
#include "imaging/ImageEncoding.h"

namespace {

constexpr int kFrames = 200;

// Diagonal bands of 64 colours with a square that moves from frame to frame:
// GIF-like content that compresses as real animations do.
QImage frameImage(int i, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int band = ((x + y + 4 * i) / 12) % 64;
            row[x] = qRgb(band * 4, 255 - band * 3, (band * 37) % 256);
        }
    }
    const int side = std::min(width, height) / 5;
    const int left = (i * 7) % (width - side), top = (i * 5) % (height - side);
    for (int y = top; y < top + side; ++y)
        for (int x = left; x < left + side; ++x)
            image.setPixel(x, y, qRgb(255, 255, 255));
    return image;
}

QString makeGif(const QTemporaryDir& dir, int width, int height)
{
    const QString path = dir.filePath(QStringLiteral("anim-%1x%2.gif").arg(width).arg(height));
    if (QFile::exists(path))
        return path;
    QByteArray bytes;
    {
        std::vector<QImage> frames;
        for (int i = 0; i < kFrames; ++i)
            frames.push_back(frameImage(i, width, height));
        bytes = EncodeGifAnimation(frames, std::vector<int>(kFrames, 4));
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

QTemporaryDir& tempDir()
{
    static QTemporaryDir dir;
    return dir;
}

// CPU time of this thread in ns: on a busy machine the fair measure of
// work done on one thread.
double threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e9 + t.tv_nsec;
}

struct TSpent {
    double Real = 0;
    double Cpu = 0;
};

template <typename TWork>
TSpent spent(TWork work)
{
    QElapsedTimer timer;
    timer.start();
    const double cpu = threadCpuNs();
    work();
    return {static_cast<double>(timer.nsecsElapsed()), threadCpuNs() - cpu};
}

TSpent readerPass(const QString& path)
{
    return spent([&] {
        QImageReader reader(path);
        QImage frame;
        int n = 0;
        while (reader.read(&frame))
            ++n;
        benchmark::DoNotOptimize(n);
    });
}

// Resident memory of this process in kB: the current value or the peak.
long statusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::strtol(line.c_str() + key.size(), nullptr, 10);
    return -1;
}

void resetPeakRss()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

struct TPlayingWindow {
    TfMain Window{false};
    explicit TPlayingWindow(const QString& path)
    {
        Window.resize(1600, 1200);
        Window.ScrollBox1->setFrameShape(QFrame::NoFrame);
        Window.ScrollBox1->setFixedSize(1280, 1050);
        Window.show();
        QApplication::processEvents();
        Window.Commands->actQuickShow->setChecked(false);
        const QFileInfo file(path);
        Window.PictureView().ShowPicture(file.absolutePath() + QLatin1Char('/'), file.fileName());
    }
};

void BM_QImageReaderPass(benchmark::State& state)
{
    const QString path = makeGif(tempDir(), 800, 600);
    for (auto _ : state)
        benchmark::DoNotOptimize(readerPass(path).Cpu);
    state.counters["frames"] = kFrames;
}

void BM_PlaybackTicksAllFrames(benchmark::State& state)
{
    const QString path = makeGif(tempDir(), 800, 600);
    TPlayingWindow playing(path);
    TGifPlayer& player = playing.Window.GifPlayer();
    if (!player.Playing()) {
        state.SkipWithError("the GIF does not play");
        return;
    }
    // The reader pass and the ticks alternate, so that both see the same
    // load of the machine.
    TSpent reader, ticks;
    for (auto _ : state) {
        const TSpent pass = readerPass(path);
        const TSpent cycle = spent([&] {
            for (int i = 0; i < kFrames; ++i)
                player.tmGifShowTimer();
        });
        benchmark::DoNotOptimize(playing.Window.FDispBitmap.Scanline(0));
        reader.Real += pass.Real;
        reader.Cpu += pass.Cpu;
        ticks.Real += cycle.Real;
        ticks.Cpu += cycle.Cpu;
    }
    state.counters["vs_reader_cpu"] = ticks.Cpu / reader.Cpu;
    state.counters["vs_reader_real"] = ticks.Real / reader.Real;
    state.counters["tick_cpu_ms"] = ticks.Cpu / state.iterations() / kFrames / 1e6;
    state.counters["scaled"] = playing.Window.FScaled ? 1 : 0;
}

void BM_PlaybackPeakRss(benchmark::State& state)
{
    const QString path = makeGif(tempDir(), 1000, 1000);
    for (auto _ : state) {
        TfMain* window = nullptr;
        const long before = statusKb("VmRSS");
        resetPeakRss();
        {
            TPlayingWindow playing(path);
            window = &playing.Window;
            for (int i = 0; i < kFrames; ++i)
                window->GifPlayer().tmGifShowTimer();
            state.counters["peak_MB"] = statusKb("VmHWM") / 1024.0;
        }
        state.counters["before_MB"] = before / 1024.0;
        state.counters["file_MB"] = QFileInfo(path).size() / 1048576.0;
        state.counters["one_frame_MB"] = 1000.0 * 1000 * 4 / 1048576.0;
    }
}

} // namespace

BENCHMARK(BM_QImageReaderPass)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlaybackTicksAllFrames)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlaybackPeakRss)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv);
}
