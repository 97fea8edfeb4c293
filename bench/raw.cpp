// The thumbnail of a 24 MP DNG with an embedded 1620 x 1080 JPEG preview
// through the thumbnail maker, beside `exiftool -b -PreviewImage` of the
// same file piped into `djpeg -scale 1/8` (what another program needs to get
// the same picture), in one run. Also the thumbnail of the same file
// without a preview (a half-size decode) and the full decode of normal
// mode, for scale. The DNG files are made once from a test photo by the
// tests' DNG writer.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>

#include "BenchSupport.h"
#include "common/DngWriter.h"
#include "imaging/GdipImage.h"
#include "imaging/ThumbnailMaker.h"

namespace {

QString benchDng(bool withPreview)
{
    const QString path = QDir::temp().filePath(withPreview ? QStringLiteral("mirel-bench-6000x4000.dng")
                                                           : QStringLiteral("mirel-bench-6000x4000-bare.dng"));
    if (QFileInfo(path).size() > 0)
        return path;
    TDngOptions o;
    o.Scene = GrainyPhoto(QStringLiteral(MIREL_TESTDATA_DIR "/orientation/Landscape_1.jpg"), 6000, 4000, 7);
    o.Preview = withPreview ? TDngPreview::JpegInSubIfd : TDngPreview::None;
    if (withPreview) {
        o.PreviewPicture = TBitmap(1620, 1080);
        TGdipImage::FromBitmap(o.Scene).DrawImage(o.PreviewPicture, 0, 0, 1620, 1080, InterpolationModeBilinear);
    }
    WriteDngFile(path, o);
    return path;
}

void BM_RawThumbnailFromPreview80x67(benchmark::State& state)
{
    const QString path = benchDng(true);
    for (auto _ : state) {
        const TThumbnailResult result = MakeThumbnail(path, 80, 67);
        if (!result.Decoded) {
            state.SkipWithError("no thumbnail");
            break;
        }
        benchmark::DoNotOptimize(result.Thumbnail.constBits());
    }
}
BENCHMARK(BM_RawThumbnailFromPreview80x67)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExiftoolPreviewThenDjpegEighth(benchmark::State& state)
{
    TimeShellCommand(state, "exiftool -b -PreviewImage " + benchDng(true).toLocal8Bit() + " | djpeg -scale 1/8");
}
BENCHMARK(BM_ExiftoolPreviewThenDjpegEighth)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawThumbnailWithoutPreview80x67(benchmark::State& state)
{
    const QString path = benchDng(false);
    for (auto _ : state) {
        const TThumbnailResult result = MakeThumbnail(path, 80, 67);
        benchmark::DoNotOptimize(result.Thumbnail.constBits());
    }
}
BENCHMARK(BM_RawThumbnailWithoutPreview80x67)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawFullDecode(benchmark::State& state)
{
    const QString path = benchDng(true);
    for (auto _ : state) {
        const TBitmap full = TGdipImage::FromFile(path).ToBitmap(0xFF000000);
        if (full.Empty()) {
            state.SkipWithError("no decode");
            break;
        }
        benchmark::DoNotOptimize(full.Scanline(0));
    }
}
BENCHMARK(BM_RawFullDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

BENCHMARK_MAIN();
