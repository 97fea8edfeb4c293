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

QSize ThumbnailDeviceSize(const QSize& size, const QSize& picture, double ratio)
{
    if (ratio <= 1.0 || size == picture || size.isEmpty())
        return size;
    return QSize(std::max(1, static_cast<int>(std::lround(size.width() * ratio))),
                 std::max(1, static_cast<int>(std::lround(size.height() * ratio))));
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
    return MakeThumbnail(path, boxWidth, boxHeight, cache, 1.0);
}

TThumbnailResult MakeThumbnail(const QString& path, int boxWidth, int boxHeight, const TThumbnailCache* cache,
                               double ratio)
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
        const int turn = result.Exif.HasExifInfo ? OrientationRotateFlip(result.Exif.Orientation) : -1;
        const bool quarterTurn = turn > 0 && turn % 2 == 1;
        const QSize picture(result.Width, result.Height);
        // The ratio the thumbnail is painted with: above 1 only when it is
        // made at more pixels than its logical size.
        double madeRatio = 1.0;
        TGdipImage thumbnail;
        if (result.Exif.HasThumbData) {
            const QSize size = ThumbnailSize(result.Width, result.Height, boxWidth, boxHeight,
                                             result.Exif.Orientation, true);
            const QSize device = ThumbnailDeviceSize(size, picture, ratio);
            thumbnail = image.EmbeddedThumbnailImage(device.width(), device.height());
            madeRatio = device == size ? 1.0 : ratio;
        }
        if (thumbnail.IsValid()) {
            if (turn > 0)
                thumbnail.RotateFlip(turn);
            result.Thumbnail = thumbnail.ToQImage();
        } else {
            // Without an embedded thumbnail that serves, the picture itself
            // is drawn, in its own shape; a valid entry of the shared cache
            // stands in for decoding it.
            const QSize logical = ThumbnailSize(result.Width, result.Height, boxWidth, boxHeight,
                                                result.Exif.Orientation, false);
            const QSize size = ThumbnailDeviceSize(logical, picture, ratio);
            madeRatio = size == logical ? 1.0 : ratio;
            const QSize uprightSize = quarterTurn ? size.transposed() : size;
            if (cache) {
                const QImage cached = cache->Lookup(path, quarterTurn ? picture.transposed() : picture,
                                                    std::max(uprightSize.width(), uprightSize.height()));
                if (!cached.isNull()) {
                    result.Thumbnail = cached.scaled(uprightSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                           .convertToFormat(cached.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                                     : QImage::Format_BGR888);
                    result.Thumbnail.setDevicePixelRatio(madeRatio);
                    result.Decoded = !result.Thumbnail.isNull();
                    result.Failed = !result.Decoded;
                    return result;
                }
            }
            // With the cache on, decode once at the cache's size when that is
            // larger and reduce from there: the normal size, or the large one
            // where the normal one has too few pixels for the thumbnail.
            QSize decodeSize = size;
            const int cacheSide = TThumbnailCache::SideFor(std::max(size.width(), size.height()));
            if (cache) {
                const QSize entry = TThumbnailCache::FittedSize(picture, cacheSide);
                if (entry.width() > size.width() && entry.height() > size.height())
                    decodeSize = entry;
            }
            thumbnail = image.GetThumbnailImage(decodeSize.width(), decodeSize.height());
            if (!thumbnail.IsValid()) {
                if (cache)
                    cache->StoreFailure(path, mtime);
                result.Failed = true;
                return result;
            }
            if (turn > 0)
                thumbnail.RotateFlip(turn);
            result.Thumbnail = thumbnail.ToQImage();
            if (cache && !result.Thumbnail.isNull())
                cache->Store(path, mtime, result.Thumbnail, cacheSide);
            if (decodeSize != size && !result.Thumbnail.isNull())
                result.Thumbnail = result.Thumbnail.scaled(uprightSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                       .convertToFormat(result.Thumbnail.format());
        }
        result.Thumbnail.setDevicePixelRatio(madeRatio);
        result.Decoded = !result.Thumbnail.isNull();
        result.Failed = !result.Decoded;
    } catch (...) {
        // A bad file is a failed thumbnail, never an escaping exception.
        result.Thumbnail = QImage();
        result.Decoded = false;
        result.Failed = true;
    }
    return result;
}
