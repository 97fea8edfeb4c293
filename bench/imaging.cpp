// Showing one 6000 x 4000 camera JPEG fitted into 1500 x 1000 (DCT scale
// 1/4) through the imaging layer and through the JPEG picture class, beside
// `djpeg -scale 1/4` of the same file, in one run. The picture is
// $MIREL_BENCH_JPEG when set, else made once from a test photo.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "BenchSupport.h"
#include "effects/Bitmap.h"
#include "imaging/GdipImage.h"
#include "imaging/JpegCodec.h"
#include "imaging/JpegImage.h"
#include "imaging/PictureFiles.h"
#include "imaging/ThumbnailMaker.h"

#ifndef MIREL_TESTDATA_DIR
#define MIREL_TESTDATA_DIR "/work/shared/testdata"
#endif

namespace {

QString benchPicture()
{
    static const QString path = [] {
        const QByteArray given = qgetenv("MIREL_BENCH_JPEG");
        if (!given.isEmpty())
            return QString::fromLocal8Bit(given);
        const QString made = QDir::temp().filePath(QStringLiteral("mirel-bench-6000x4000.jpg"));
        if (QFileInfo(made).size() > 0)
            return made;
        const TBitmap big =
            GrainyPhoto(QStringLiteral(MIREL_TESTDATA_DIR "/orientation/Landscape_1.jpg"), 6000, 4000, 1);
        QFile out(made);
        if (out.open(QIODevice::WriteOnly))
            out.write(EncodeJpeg(big, 92));
        return made;
    }();
    return path;
}

void BM_GdipImageDrawInto1500x1000(benchmark::State& state)
{
    const QString path = benchPicture();
    TBitmap box(1500, 1000);
    for (auto _ : state) {
        const TGdipImage image = TGdipImage::FromFile(path);
        if (image.DrawImage(box, 0, 0, 1500, 1000, InterpolationModeBilinear) != Ok)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(box.Scanline(500));
    }
}
BENCHMARK(BM_GdipImageDrawInto1500x1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JpegImageQuarterScale(benchmark::State& state)
{
    const QString path = benchPicture();
    for (auto _ : state) {
        TJpegImage jpeg;
        jpeg.LoadFromFile(path);
        jpeg.SetScale(TJpegImage::ScaleForBox(jpeg.FullWidth(), jpeg.FullHeight(), 1500, 1000));
        benchmark::DoNotOptimize(jpeg.Bitmap().Scanline(500));
    }
}
BENCHMARK(BM_JpegImageQuarterScale)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ThumbnailMaker80x67(benchmark::State& state)
{
    const QString path = benchPicture();
    for (auto _ : state)
        benchmark::DoNotOptimize(MakeThumbnail(path, 80, 67).Thumbnail.constBits());
}
BENCHMARK(BM_ThumbnailMaker80x67)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: a new djpeg process per picture, as a shell loop runs it.
void BM_DjpegScaleQuarter(benchmark::State& state)
{
    const std::string command = "djpeg -scale 1/4 -outfile /dev/null '" + benchPicture().toStdString() + "'";
    // The CPU column counts only this process; the children's CPU time (the
    // shell and djpeg) is reported as a counter to compare with it.
    rusage before{}, after{};
    getrusage(RUSAGE_CHILDREN, &before);
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("djpeg failed (apt-get install libjpeg-turbo-progs)");
    }
    getrusage(RUSAGE_CHILDREN, &after);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    const double childMs = ms(after.ru_utime) - ms(before.ru_utime) + ms(after.ru_stime) - ms(before.ru_stime);
    state.counters["child_cpu_ms"] = childMs / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DjpegScaleQuarter)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
