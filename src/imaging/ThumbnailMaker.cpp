#include "imaging/ThumbnailMaker.h"

#include <algorithm>
#include <cmath>

#include "imaging/GdipImage.h"
#include "imaging/ThumbnailCache.h"
#include "imaging/LibraryFormats.h"

namespace {

int roundEven(double value)
{
    return static_cast<int>(std::nearbyint(value));
}

} // namespace

QSize ThumbnailSize(int width, int height, int boxWidth, int boxHeight, int orientation, bool hasThumbData)
{
    if (width <= 0 || height <= 0 || boxWidth <= 0 || boxHeight <= 0)
        return QSize(std::max(width, 0), std::max(height, 0));
    // A quarter turn follows for these orientations: fit the turned box.
    const bool turned = orientation >= 5 && orientation <= 8;
    const int limitW = turned ? boxHeight : boxWidth;
    const int limitH = turned ? boxWidth : boxHeight;
    if (height < limitH && width < limitW)
        return QSize(width, height);
    const double r = std::min(static_cast<double>(limitH) / height, static_cast<double>(limitW) / width);
    int w, h;
    if (hasThumbData) {
        // The embedded EXIF thumbnail is 4:3 or 3:4 whatever the picture.
        if (width > height) {
            w = roundEven(width * r);
            h = roundEven(w * 0.75);
        } else {
            h = roundEven(height * r);
            w = roundEven(h * 0.75);
        }
    } else {
        w = roundEven(width * r);
        h = roundEven(height * r);
    }
    // A very long, thin picture would round to nothing.
    return QSize(std::max(w, 1), std::max(h, 1));
}

int OrientationRotateFlip(int orientation)
{
    switch (orientation) {
    case 2: return RotateNoneFlipX;
    case 3: return Rotate180FlipNone;
    case 4: return Rotate180FlipX;
    // Orientation 5 is stored transposed and 7 transversed. With the turn
    // done before the flip, the transpose is Rotate90FlipX and the transverse
    // Rotate270FlipX; the other pairing would show both upside down.
    case 5: return Rotate90FlipX;
    case 6: return Rotate90FlipNone;
    case 7: return Rotate270FlipX;
    case 8: return Rotate270FlipNone;
    default: return -1;
    }
}

QString ColorDepthText(std::uint32_t pixelFormat)
{
    switch (pixelFormat) {
    case PixelFormatUndefined: return QStringLiteral("??");
    case PixelFormat1bppIndexed: return QStringLiteral("1");
    case PixelFormat4bppIndexed: return QStringLiteral("16");
    case PixelFormat8bppIndexed: return QStringLiteral("256");
    case PixelFormat16bppRGB555: return QStringLiteral("32K");
    case PixelFormat16bppRGB565:
    case PixelFormat16bppARGB1555: return QStringLiteral("64K");
    case PixelFormat16bppGrayScale: return QStringLiteral("512G");
    case PixelFormat24bppRGB: return QStringLiteral("16M");
    case PixelFormat32bppRGB:
    case PixelFormat32bppARGB:
    case PixelFormat32bppPARGB: return QStringLiteral("32B");
    case PixelFormat48bppRGB: return QStringLiteral("48B");
    case PixelFormat64bppARGB:
    case PixelFormat64bppPARGB: return QStringLiteral("64B");
    default: return QString();
    }
}

TThumbnailResult MakeThumbnail(const QString& path, int boxWidth, int boxHeight)
{
    return MakeThumbnail(path, boxWidth, boxHeight, nullptr);
}

TThumbnailResult MakeThumbnail(const QString& path, int boxWidth, int boxHeight, const TThumbnailCache* cache)
{
    TThumbnailResult result;
    result.ImageInfo = QStringLiteral("0X0*??");
    const qint64 mtime = cache ? TThumbnailCache::FileMTime(path) : -1;
    try {
        // The thumbnail thread runs beside the window's own decoding, and
        // mirel-tool runs several of it side by side: the cores are taken.
        const TDecoderThreadLimit threadLimit(0);
        TGdipImage image = TGdipImage::FromFile(path);
        result.Width = image.Width();
        result.Height = image.Height();
        result.PixelFormat = image.PixelFormat();
        result.ImageInfo = QString::asprintf("%dX%d*", result.Width, result.Height) + ColorDepthText(result.PixelFormat);
        if (IsExifFileName(path))
            result.Exif = ReadExifFields(image);
        if (!image.IsValid()) {
            if (cache)
                cache->StoreFailure(path, mtime);
            return result;
        }
        const QSize size = ThumbnailSize(result.Width, result.Height, boxWidth, boxHeight, result.Exif.Orientation,
                                         result.Exif.HasThumbData);
        const int turn = result.Exif.HasExifInfo ? OrientationRotateFlip(result.Exif.Orientation) : -1;
        const bool quarterTurn = turn > 0 && turn % 2 == 1;
        const QSize uprightSize = quarterTurn ? size.transposed() : size;

        // The embedded EXIF thumbnail stays first for the pictures that have
        // one; the shared cache stands in for decoding the picture itself.
        const bool useCache = cache && !result.Exif.HasThumbData;
        if (useCache) {
            const QSize picture(result.Width, result.Height);
            const QImage cached = cache->Lookup(path, quarterTurn ? picture.transposed() : picture,
                                                std::max(uprightSize.width(), uprightSize.height()));
            if (!cached.isNull()) {
                result.Thumbnail = cached.scaled(uprightSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                       .convertToFormat(cached.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                                 : QImage::Format_BGR888);
                result.Decoded = !result.Thumbnail.isNull();
                return result;
            }
        }

        // With the cache on, decode once at the cache's size when that is
        // larger and reduce from there.
        QSize decodeSize = size;
        if (useCache) {
            const QSize normal = TThumbnailCache::FittedSize(QSize(result.Width, result.Height),
                                                             TThumbnailCache::NormalSide);
            if (normal.width() > size.width() && normal.height() > size.height())
                decodeSize = normal;
        }
        TGdipImage thumbnail = image.GetThumbnailImage(decodeSize.width(), decodeSize.height());
        if (turn > 0)
            thumbnail.RotateFlip(turn);
        result.Thumbnail = thumbnail.ToQImage();
        if (useCache) {
            if (result.Thumbnail.isNull())
                cache->StoreFailure(path, mtime);
            else
                cache->StoreNormal(path, mtime, result.Thumbnail);
        }
        if (decodeSize != size && !result.Thumbnail.isNull())
            result.Thumbnail = result.Thumbnail.scaled(uprightSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                   .convertToFormat(result.Thumbnail.format());
        result.Decoded = !result.Thumbnail.isNull();
    } catch (...) {
        // A bad file is a failed thumbnail, never an escaping exception.
        result.Thumbnail = QImage();
        result.Decoded = false;
    }
    return result;
}
