// mirel-tool thumbs [--box WxH] [--jobs N] [--cache] FOLDER OUTDIR: the thumbnails of a
// folder's pictures, made as the thumbnail list makes them, written as PNG;
// with --cache through the desktop's shared thumbnail cache.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <QRegularExpression>
#include <QStringList>

#include "imaging/RawCodec.h"
#include "imaging/ThumbnailCache.h"
#include "imaging/ThumbnailMaker.h"
#include "shell/DirReader.h"
#include "shell/FileAccess.h"
#include "shell/FileNames.h"
#include "tool/ToolCommand.h"

namespace {

// The thumbnail list's default picture extensions.
const QStringList PictureExtensions = QStringList {
    QStringLiteral("bmp"),  QStringLiteral("ico"),  QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("jpe"),
    QStringLiteral("jfif"), QStringLiteral("wmf"),  QStringLiteral("emf"), QStringLiteral("exif"), QStringLiteral("tiff"),
    QStringLiteral("tif"),  QStringLiteral("png"),  QStringLiteral("gif"),  QStringLiteral("heic"), QStringLiteral("heif"),
    QStringLiteral("avif"), QStringLiteral("jxl"),
} + RawExtensions();

int usage()
{
    std::fprintf(stderr, "Usage: mirel-tool thumbs [--box WxH] [--jobs N] [--cache] FOLDER OUTDIR\n");
    return 2;
}

// The extension as the thumbnail list takes it: after the last "." of the name.
bool isPictureName(const QString& name)
{
    // Only the last dot counts, so "a.b.PNG" is tested as "PNG" and matches regardless of case. A
    // name such as ".png" also passes, as its dot at index 0 is accepted.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && PictureExtensions.contains(name.mid(dot + 1), Qt::CaseInsensitive);
}

// Written by its name's bytes, which need not be UTF-8.
bool writeThumbnail(const QImage& thumbnail, const QString& path)
{
    // The picture is encoded in memory first, so a failed encoding never reaches WriteWholeFile
    // and creates no file.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setCompression(1);
    return writer.write(thumbnail) && WriteWholeFile(path, png);
}

int runThumbs(const QStringList& args)
{
    int boxW = 80, boxH = 67;
    // hardware_concurrency may return 0 when the number is unknown; the maximum keeps at least one
    // job.
    int jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    bool useCache = false;
    QStringList positional;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // When --box or --jobs is the last argument it has no value, fails this test and ends in
        // the branch for unknown options, which prints the usage text.
        if (a == QLatin1String("--box") && i + 1 < args.size()) {
            // At most four digits a side, so toInt cannot overflow. The pattern still admits
            // "0x67", hence the test for zero below.
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("^(\\d{1,4})[xX](\\d{1,4})$")).match(args[++i]);
            if (!m.hasMatch())
                return usage();
            boxW = m.captured(1).toInt();
            boxH = m.captured(2).toInt();
            if (boxW <= 0 || boxH <= 0)
                return usage();
        } else if (a == QLatin1String("--cache")) {
            useCache = true;
        } else if (a == QLatin1String("--jobs") && i + 1 < args.size()) {
            bool ok = false;
            jobs = args[++i].toInt(&ok);
            if (!ok || jobs < 1 || jobs > 256)
                return usage();
        } else if (a.startsWith(QLatin1String("--"))) {
            return usage();
        } else {
            positional << a;
        }
    }
    if (positional.size() != 2)
        return usage();
    // File names are appended directly to folder further down, so it must end in a slash.
    const QString folder = positional[0].endsWith(QLatin1Char('/')) ? positional[0] : positional[0] + QLatin1Char('/');
    if (StatFile(folder).Kind != TFileKind::Folder) {
        std::fprintf(stderr, "mirel-tool thumbs: %s: no such folder\n", EncodeFileName(positional[0]).constData());
        return 1;
    }
    const QString outDir = positional[1];
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "mirel-tool thumbs: cannot create %s\n", outDir.toUtf8().constData());
        return 1;
    }
    QStringList names;
    ReadDirEntries(folder, false, [&](const TDirEntry& entry) {
        if (!entry.IsDir && isPictureName(entry.Name))
            names << entry.Name;
        return true;
    });
    // The list does not change after this point, which lets the workers read it without a lock.
    names.sort();

    const TThumbnailCache cache;
    // Shared by all workers, hence atomic. A picture that cannot be decoded and a thumbnail that
    // cannot be written both count as failed.
    std::atomic<int> next{0}, made{0}, failed{0};
    auto work = [&] {
        // Each increment hands an index to exactly one thread. A thread stops at its first index
        // past the end, so with 3 names and 2 threads next finishes at 5.
        for (int i = next++; i < names.size(); i = next++) {
            const TThumbnailResult result = MakeThumbnail(folder + names[i], boxW, boxH, useCache ? &cache : nullptr);
            // The suffix is added to the full name, so "a.jpg" and "a.gif" become "a.jpg.png" and
            // "a.gif.png" and do not overwrite each other.
            if (result.Decoded && writeThumbnail(result.Thumbnail, QDir(outDir).filePath(names[i] + QStringLiteral(".png"))))
                ++made;
            else
                ++failed;
        }
    };
    // No more threads than pictures: 8 jobs for 3 names start 3. An empty folder still gives 1,
    // whose loop ends at once.
    const int threads = std::min<int>(jobs, std::max<int>(1, static_cast<int>(names.size())));
    std::vector<std::thread> pool;
    // Counts from 1 because the calling thread is itself a worker, through the direct call below.
    // The joins must come before the function returns, since work refers to its local variables,
    // and before the totals are printed.
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();
    std::printf("%d thumbnails, %d failed\n", made.load(), failed.load());
    return 0;
}

} // namespace

MIREL_TOOL_COMMAND(thumbs, "thumbs", "thumbs [--box WxH] [--jobs N] [--cache] FOLDER OUTDIR", runThumbs);
