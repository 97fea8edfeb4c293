// mirel-tool info FILE...: what the imaging layer reads from each picture,
// one block of "Key: value" lines per file.
#include <cstdio>
#include <memory>
#include <vector>

#include <QStringList>

#include "imaging/ExifProperties.h"
#include "imaging/GdipImage.h"
#include "imaging/GifFrames.h"
#include "imaging/ThumbnailMaker.h"
#include "shell/FileAccess.h"
#include "shell/FileNames.h"
#include "tool/ToolCommand.h"

namespace {

void printLine(const char* key, const QString& value)
{
    std::printf("%s: %s\n", key, value.toUtf8().constData());
}

// A file name is printed as its bytes, so that it can be given back to us
// or to any other program.
void printName(const char* key, const QString& path)
{
    std::printf("%s: %s\n", key, EncodeFileName(path).constData());
}

// Prints every key for each file, with an empty or default value where the picture has none, so
// that all blocks have the same lines in the same order. The blank line at the end separates the
// blocks.
void printInfo(const QString& path)
{
    const TGdipImage image = TGdipImage::FromFile(path);
    printName("File", path);
    // Gives text such as "640X480*" followed directly by the colour depth.
    printLine("ImageInfo",
              QString::asprintf("%dX%d*", image.Width(), image.Height()) + ColorDepthText(image.PixelFormat()));
    // The casts drop the fraction instead of rounding: 71.98 prints as 71.
    printLine("Resolution", QStringLiteral("%1x%2")
                                .arg(static_cast<long long>(image.HorizontalResolution()))
                                .arg(static_cast<long long>(image.VerticalResolution())));
    unsigned frames = 0, delayBytes = 0;
    std::unique_ptr<TPropertyItem> delayItem;
    GetGifFrameInfo(image, frames, delayBytes, delayItem);
    printLine("Frames", QString::number(frames));
    QStringList delays;
    if (delayItem) {
        // delayBytes is a length in bytes and each delay takes four, so 12 bytes make three
        // values. The vector must have its full size before the copy, which writes straight into
        // its storage.
        std::vector<std::uint32_t> values(delayBytes / 4);
        CopyGifDelays(*delayItem, values.data());
        for (std::uint32_t v : values)
            delays << QString::number(v);
    }
    printLine("Delays", delays.join(QLatin1Char(',')));
    // Stays at its defaults when the file name is not one that can carry EXIF; the lines below are
    // printed all the same.
    TExifFields exif;
    if (IsExifFileName(path))
        exif = ReadExifFields(image);
    printLine("Make", exif.EquipMake);
    printLine("Model", exif.EquipModel);
    printLine("ExposureTime", exif.ExposureTime);
    printLine("FocalLength", exif.FocalLength);
    printLine("DTOrigin", exif.DTOrigin);
    printLine("Orientation", QString::number(exif.Orientation));
    printLine("HasThumbData", exif.HasThumbData ? QStringLiteral("1") : QStringLiteral("0"));
    printLine("HasExifInfo", exif.HasExifInfo ? QStringLiteral("1") : QStringLiteral("0"));
    std::printf("\n");
}

int runInfo(const QStringList& args)
{
    if (args.isEmpty()) {
        std::fprintf(stderr, "Usage: mirel-tool info FILE...\n");
        return 2;
    }
    int status = 0;
    for (const QString& path : args) {
        // A path that is not a regular file is reported on stderr and skipped, which keeps stdout
        // to complete blocks. The remaining files are still read, and the exit status becomes 1.
        if (!IsRegularFile(path)) {
            std::fprintf(stderr, "mirel-tool info: %s: no such file\n", EncodeFileName(path).constData());
            status = 1;
            continue;
        }
        printInfo(path);
    }
    std::fflush(stdout);
    return status;
}

} // namespace

MIREL_TOOL_COMMAND(info, "info", "info FILE...", runInfo);
