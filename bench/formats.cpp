// The thumbnail of a 12 MP HEIC photo through the thumbnail maker beside
// `heif-thumbnailer` of the same file, and the largest WMF and EMF of the
// test pictures drawn into a 100 x 100 box beside drawing them at full size;
// all in one run. The HEIC (with an embedded thumbnail, as cameras write
// them) is made once from a test photo.
#include <cstdlib>

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "BenchSupport.h"
#include "effects/Bitmap.h"
#include "imaging/GdipImage.h"
#include "imaging/PictureFiles.h"
#include "imaging/ThumbnailMaker.h"

#ifndef MIREL_TESTDATA_DIR
#define MIREL_TESTDATA_DIR "/work/shared/testdata"
#endif

namespace {

QString benchHeic()
{
    static const QString path = [] {
        const QString made = QDir::temp().filePath(QStringLiteral("mirel-bench-4000x3000.heic"));
        if (QFileInfo(made).size() > 0)
            return made;
        TBitmap photo;
        LoadWorkingBitmap(QStringLiteral(MIREL_TESTDATA_DIR "/orientation/Landscape_1.jpg"), photo);
        TBitmap big(4000, 3000);
        TGdipImage::FromBitmap(photo).DrawImage(big, 0, 0, 4000, 3000, InterpolationModeBilinear);
        const QString png = QDir::temp().filePath(QStringLiteral("mirel-bench-4000x3000.png"));
        SaveWorkingBitmap(png, big);
        QProcess::execute(QStringLiteral("heif-enc"), {QStringLiteral("-q"), QStringLiteral("80"), QStringLiteral("-t"),
                                                       QStringLiteral("320"), QStringLiteral("-p"),
                                                       QStringLiteral("preset=ultrafast"), QStringLiteral("-o"), made, png});
        QFile::remove(png);
        return made;
    }();
    return path;
}

void BM_HeicThumbnailMaker80x67(benchmark::State& state)
{
    const QString path = benchHeic();
    for (auto _ : state) {
        const TThumbnailResult result = MakeThumbnail(path, 80, 67);
        if (!result.Decoded) {
            state.SkipWithError("no thumbnail");
            break;
        }
        benchmark::DoNotOptimize(result.Thumbnail.constBits());
    }
}
BENCHMARK(BM_HeicThumbnailMaker80x67)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HeifThumbnailer80(benchmark::State& state)
{
    const QByteArray out = QDir::temp().filePath(QStringLiteral("mirel-bench-heif-thumb.png")).toLocal8Bit();
    TimeShellCommand(state, "heif-thumbnailer -s 80 " + benchHeic().toLocal8Bit() + " " + out);
}
BENCHMARK(BM_HeifThumbnailer80)->Unit(benchmark::kMillisecond)->UseRealTime();

QByteArray readFile(const char* path)
{
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Draws the metafile at state.range(0) 0: into 100 x 100, 1: at its own size.
void drawMetafile(benchmark::State& state, const char* path)
{
    const QByteArray bytes = readFile(path);
    const TGdipImage probe = TGdipImage::FromBytes(bytes);
    if (!probe.IsValid()) {
        state.SkipWithError("no metafile");
        return;
    }
    const bool full = state.range(0) == 1;
    const int w = full ? probe.Width() : 100, h = full ? probe.Height() : 100;
    TBitmap canvas(w, h);
    for (auto _ : state) {
        const TGdipImage image = TGdipImage::FromBytes(bytes);
        image.DrawImage(canvas, 0, 0, w, h);
        benchmark::DoNotOptimize(canvas.Scanline(0));
    }
    state.SetLabel(QStringLiteral("%1x%2").arg(w).arg(h).toStdString());
}

void BM_LargestWmf(benchmark::State& state)
{
    drawMetafile(state, MIREL_TESTDATA_DIR "/metafile/wmf/cell.wmf");
}
BENCHMARK(BM_LargestWmf)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LargestEmf(benchmark::State& state)
{
    drawMetafile(state, MIREL_TESTDATA_DIR "/metafile/emf/test-138.emf");
}
BENCHMARK(BM_LargestEmf)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
