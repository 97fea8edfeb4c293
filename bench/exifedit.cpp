// Editing the EXIF items of a 12 MP camera photo (maker, model, date and
// orientation, last-write time kept) through the program's writer, beside
// `exiftool -overwrite_original -P` setting the same four tags on a copy, in
// one run. The photo is $MIREL_BENCH_EXIF_JPEG when set, else made once from
// a test photo with its camera's EXIF data.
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
#include "imaging/ExifWriter.h"
#include "imaging/GdipImage.h"
#include "imaging/JpegCodec.h"
#include "imaging/PictureFiles.h"

namespace {

QString cameraPhoto()
{
    return QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../tests/data/camera/Canon_40D.jpg");
}

QString benchPhoto()
{
    static const QString path = [] {
        const QByteArray given = qgetenv("MIREL_BENCH_EXIF_JPEG");
        if (!given.isEmpty())
            return QString::fromLocal8Bit(given);
        const QString made = QDir::temp().filePath(QStringLiteral("mirel-bench-exif-4000x3000.jpg"));
        if (QFileInfo(made).size() > 0)
            return made;
        const TBitmap big = GrainyPhoto(cameraPhoto(), 4000, 3000, 7);
        QFile out(made);
        if (out.open(QIODevice::WriteOnly))
            out.write(EncodeJpeg(big, 92));
        out.close();
        // The camera's EXIF block (maker notes, thumbnail) as a camera file has it.
        const std::string copyTags = "exiftool -q -q -overwrite_original -TagsFromFile '" +
                                     cameraPhoto().toStdString() + "' -all:all '" + made.toStdString() + "'";
        if (std::system(copyTags.c_str()) != 0)
            std::fprintf(stderr, "exiftool could not copy the camera tags; the photo has none\n");
        return made;
    }();
    return path;
}

// A fresh copy of the photo for each edit, made outside the timing.
QString freshCopy(benchmark::State& state, const QString& name)
{
    state.PauseTiming();
    const QString target = QDir::temp().filePath(name);
    QFile::remove(target);
    QFile::copy(benchPhoto(), target);
    state.ResumeTiming();
    return target;
}

void BM_EditExif12MP(benchmark::State& state)
{
    benchPhoto();
    TExifChanges changes;
    changes.Make = QStringLiteral("Mirel Maker");
    changes.Model = QStringLiteral("Model X-1");
    changes.DateTimeOriginal = QStringLiteral("2005:03:12 10:20:30");
    changes.Orientation = 6;
    for (auto _ : state) {
        const QString target = freshCopy(state, QStringLiteral("mirel-bench-exif-ours.jpg"));
        QString error;
        if (!EditExifFile(target, changes, false, &error))
            state.SkipWithError(error.toUtf8().constData());
    }
    state.counters["MB"] = static_cast<double>(QFileInfo(benchPhoto()).size()) / 1e6;
}
BENCHMARK(BM_EditExif12MP)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: exiftool run once per photo, keeping the file's time (-P).
void BM_ExiftoolSameFourTags(benchmark::State& state)
{
    benchPhoto();
    rusage before{}, after{};
    getrusage(RUSAGE_CHILDREN, &before);
    for (auto _ : state) {
        const QString target = freshCopy(state, QStringLiteral("mirel-bench-exif-exiftool.jpg"));
        const std::string command = "exiftool -q -q -overwrite_original -P -Make='Mirel Maker' -Model='Model X-1' "
                                    "-DateTimeOriginal='2005:03:12 10:20:30' -Orientation#=6 '" +
                                    target.toStdString() + "'";
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("exiftool failed (apt-get install libimage-exiftool-perl)");
    }
    getrusage(RUSAGE_CHILDREN, &after);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    const double childMs = ms(after.ru_utime) - ms(before.ru_utime) + ms(after.ru_stime) - ms(before.ru_stime);
    state.counters["child_cpu_ms"] = childMs / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ExiftoolSameFourTags)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
