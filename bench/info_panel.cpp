// The information panel's reading of a 24 MP camera JPEG (every metadata
// item, grouped, and the file's facts, as its worker does it) and the
// histogram of a display-sized bitmap, beside showing the same picture in
// the real main window (quick and normal mode, fitted to 1280 x 800), in one
// run: the panel's work must stay below the picture's own. The JPEG is made
// once from a test photo, with a camera's EXIF block and maker notes.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "BenchSupport.h"
#include "ShowPictureBench.h"
#include "WidgetBenchMain.h"
#include "effects/Histogram.h"
#include "imaging/JpegCodec.h"
#include "imaging/PictureMetadata.h"

namespace {

QString benchJpeg()
{
    static const QString path = [] {
        const QString made = QDir::temp().filePath(QStringLiteral("mirel-bench-6000x4000-exif.jpg"));
        if (QFileInfo(made).size() > 0)
            return made;
        const TBitmap photo =
            GrainyPhoto(QStringLiteral(MIREL_TESTDATA_DIR "/orientation/Landscape_1.jpg"), 6000, 4000, 11);
        QFile file(made);
        if (file.open(QIODevice::WriteOnly))
            file.write(EncodeJpeg(photo, 90));
        file.close();
        QProcess::execute(QStringLiteral("exiftool"),
                          {QStringLiteral("-q"), QStringLiteral("-overwrite_original"), QStringLiteral("-TagsFromFile"),
                           QStringLiteral(MIREL_TESTDATA_DIR "/camera/Canon_PowerShot_S40.jpg"),
                           QStringLiteral("-all:all"), made});
        return made;
    }();
    return path;
}

void BM_PanelReadsTheItems(benchmark::State& state)
{
    const QString path = benchJpeg();
    std::size_t rows = 0;
    for (auto _ : state) {
        const TPictureMetadata metadata = ReadPictureMetadata(path);
        rows = 0;
        for (const TMetadataSection& s : metadata.Sections)
            rows += s.Entries.size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_PanelReadsTheItems)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PanelCountsTheHistogram(benchmark::State& state)
{
    const TBitmap shown = GrainyPhoto(QStringLiteral(MIREL_TESTDATA_DIR "/orientation/Landscape_1.jpg"), 1200, 800, 3);
    for (auto _ : state) {
        const THistogram h = THistogram::Of(shown);
        benchmark::DoNotOptimize(h.Pixels);
    }
}
BENCHMARK(BM_PanelCountsTheHistogram)->Unit(benchmark::kMillisecond)->UseRealTime();

void showPicture(benchmark::State& state, bool quick)
{
    const QFileInfo file(benchJpeg());
    TimeShowPicture(state, file, quick);
}

void BM_ShowThePictureQuickMode(benchmark::State& state)
{
    showPicture(state, true);
}
BENCHMARK(BM_ShowThePictureQuickMode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ShowThePictureNormalMode(benchmark::State& state)
{
    showPicture(state, false);
}
BENCHMARK(BM_ShowThePictureNormalMode)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv);
}
