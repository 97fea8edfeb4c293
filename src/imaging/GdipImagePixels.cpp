/*
 * Turns decoded pictures into drawn, rotated, thumbnailed, exported and encoded pixels. Drawing
 * and thumbnails ask sourceFor for the cheapest source that serves the box: a reduced decode while
 * the file is still the picture, else the active frame through EnsurePixels. That source is a
 * 24-bit bitmap, which is resampled and copied, or an ARGB image, which is scaled and blended.
 * Const methods may still decode and cache through d, so they change shared state. Once PixelsOwn
 * is set by turning or by being drawn on, the JPEG shortcuts and the embedded thumbnail are
 * bypassed, since the file no longer shows the picture.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QRect>
#include <QSaveFile>

#include "imaging/ColourTransform.h"
#include "imaging/GdipEncoders.h"
#include "imaging/GdipImage.h"
#include "imaging/GdipImageData.h"
#include "imaging/ImageEncoding.h"
#include "imaging/JpegCodec.h"
#include "imaging/LibraryFormats.h"
#include "imaging/ResampleBilinear.h"

namespace {

// The pointer lasts only as long as the array is alive and unchanged, so callers take it after
// CompleteBytes, which may replace the array.
const std::uint8_t* bytesOf(const QByteArray& bytes)
{
    return reinterpret_cast<const std::uint8_t*>(bytes.constData());
}

// Multiplies in 64 bits because the product of two large ints would overflow before the
// comparison. The bound itself passes: 16384 x 16384 is exactly MaxDecodePixels, 16384 x 16385 is
// refused.
bool withinBound(int width, int height)
{
    return width > 0 && height > 0 &&
           static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) <= MaxDecodePixels;
}

// Turns pixels of `bytes` bytes each: rotation clockwise by type & 3 quarter
// turns, then a horizontal flip when type & 4.
void rotateFlipPixels(const std::uint8_t* src, std::size_t srcStride, int w, int h, std::uint8_t* dst,
                      std::size_t dstStride, int type, int bytes)
{
    // Each source pixel is sent to its place in dst, so dst must be a separate buffer, already
    // sized with the sides swapped for odd types. With a 4 x 3 source and type 1, pixel (0, 0)
    // lands at (2, 0): the top left corner becomes the top right.
    const int quarter = type & 3;
    const bool flip = type & 4;
    // The width after turning, which the flip has to mirror in. In the 4 x 3 example it is 3, so
    // type 5 moves that same corner on from column 2 to column 0.
    const int dw = quarter & 1 ? h : w;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* s = src + srcStride * static_cast<std::size_t>(y);
        for (int x = 0; x < w; ++x, s += bytes) {
            int dx, dy;
            switch (quarter) {
            case 1: dx = h - 1 - y; dy = x; break;
            case 2: dx = w - 1 - x; dy = h - 1 - y; break;
            case 3: dx = y; dy = w - 1 - x; break;
            default: dx = x; dy = y; break;
            }
            if (flip)
                dx = dw - 1 - dx;
            std::memcpy(dst + dstStride * static_cast<std::size_t>(dy) + static_cast<std::size_t>(dx) * bytes, s,
                        static_cast<std::size_t>(bytes));
        }
    }
}

// Takes the source pixel at floor(position * source size / destination size), which stays below
// the source size. From 10 columns to 4, columns 0, 2, 5 and 7 are read. The product is formed in
// long long so that large sizes do not overflow.
void resampleNearest(TBitmap& dest, const TBitmap& source)
{
    const int dw = dest.Width(), dh = dest.Height(), sw = source.Width(), sh = source.Height();
    for (int y = 0; y < dh; ++y) {
        const std::uint8_t* s = source.Scanline(static_cast<int>(static_cast<long long>(y) * sh / dh));
        std::uint8_t* out = dest.Scanline(y);
        for (int x = 0; x < dw; ++x)
            std::memcpy(out + 3 * x, s + 3 * (static_cast<long long>(x) * sw / dw), 3);
    }
}

// Nearest neighbour is the one mode told apart here; the bicubic and high quality modes also end
// in the bilinear resampler.
void resample(TBitmap& dest, const TBitmap& source, TInterpolationMode mode)
{
    if (mode == InterpolationModeNearestNeighbor)
        resampleNearest(dest, source);
    else
        ResampleBilinear(dest, source);
}

// Blends straight-alpha ARGB pixels over a 24-bit row.
void blendRow(const QRgb* src, std::uint8_t* dst, int count)
{
    // Bytes are stored blue, green, red. Opaque pixels are copied and fully transparent ones leave
    // dst as it is, so only partial alpha pays for the division. Adding 127 rounds to nearest:
    // source 200 at alpha 128 over 100 gives (25600 + 12700 + 127) / 255 = 150.
    for (int i = 0; i < count; ++i, dst += 3) {
        const QRgb p = src[i];
        const int a = qAlpha(p);
        if (a == 255) {
            dst[0] = static_cast<std::uint8_t>(qBlue(p));
            dst[1] = static_cast<std::uint8_t>(qGreen(p));
            dst[2] = static_cast<std::uint8_t>(qRed(p));
        } else if (a != 0) {
            dst[0] = static_cast<std::uint8_t>((qBlue(p) * a + dst[0] * (255 - a) + 127) / 255);
            dst[1] = static_cast<std::uint8_t>((qGreen(p) * a + dst[1] * (255 - a) + 127) / 255);
            dst[2] = static_cast<std::uint8_t>((qRed(p) * a + dst[2] * (255 - a) + 127) / 255);
        }
    }
}

TBitmap blendOver(const QImage& argb, TArgb background)
{
    TBitmap out(argb.width(), argb.height());
    // The casts keep the low byte of each shift, which drops the alpha: 0xFF102030 fills with
    // 0x10, 0x20, 0x30.
    out.Fill(static_cast<std::uint8_t>(background >> 16), static_cast<std::uint8_t>(background >> 8),
             static_cast<std::uint8_t>(background));
    for (int y = 0; y < argb.height(); ++y)
        blendRow(reinterpret_cast<const QRgb*>(argb.constScanLine(y)), out.Scanline(y), argb.width());
    return out;
}

// The source pixels for drawing into width x height: a DCT-scaled decode for
// an untouched JPEG, else the full-size pixels. Null/empty on failure. The
// source of a thumbnail is held to MaxThumbnailDecodePixels.
bool sourceFor(TGdipImage::TData& d, int width, int height, TBitmap& scaled, const TBitmap*& rgb, const QImage*& argb,
               bool forThumbnail = false)
{
    // On success exactly one of rgb and argb is set. It points into scaled or into d, so the
    // caller must keep both alive and unchanged while reading it.
    rgb = nullptr;
    argb = nullptr;
    // Pixels already decoded are cheaper than a new decode, and changed pixels are no longer what
    // the file holds, so either one rules out the scaled decode. The scaled result goes to the
    // caller and is not cached in d.
    if (d.Format == TGdipImage::FormatJpeg && !d.PixelsOwn && !d.HasPixels()) {
        const int denom = JpegDenomForBox(d.Width, d.Height, width, height);
        // A denominator of 1 would be a full-size decode, which is left to EnsurePixels below so
        // that its result is kept for later calls.
        if (denom > 1) {
            if (!d.CompleteBytes())
                return false;
            if (!DecodeJpeg(bytesOf(d.Bytes), static_cast<std::size_t>(d.Bytes.size()), denom, scaled,
                            std::max(width, height) <= 512,
                            forThumbnail ? TJpegPurpose::Thumbnail : TJpegPurpose::Display))
                return false;
            rgb = &scaled;
            return true;
        }
    }
    if (d.Format == TGdipImage::FormatRaw && !d.PixelsOwn && !d.HasPixels()) {
        if (RawForBox(d, width, height, forThumbnail, scaled)) {
            rgb = &scaled;
            return true;
        }
        // A thumbnail never waits for a demosaic at full size.
        if (forThumbnail)
            return false;
    } else if (IsLibraryFormat(d.Format)) {
        const QImage forBox = LibraryFormatForBox(d, width, height);
        // A null image is no failure here: the full-size decode below is tried next.
        if (!forBox.isNull()) {
            scaled = TBitmap::FromQImage(forBox);
            rgb = &scaled;
            return true;
        }
    }
    if (!d.EnsurePixels(forThumbnail))
        return false;
    // After a successful EnsurePixels the frame is in one of the two stores, so an empty Rgb means
    // that the pixels are in Argb.
    if (!d.Rgb.Empty())
        rgb = &d.Rgb;
    else
        argb = &d.Argb;
    return true;
}

// A float rectangle rounded to whole pixels; false for values no picture
// can have (not finite, or beyond a billion).
bool wholePixelRect(float x, float y, float width, float height, QRect& rect)
{
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) || !std::isfinite(height) ||
        std::fabs(x) > 1e9f || std::fabs(y) > 1e9f || std::fabs(width) > 1e9f || std::fabs(height) > 1e9f)
        return false;
    // Rounds the edges, not the size, so that rectangles sharing an edge meet without a gap. With
    // x 0.4 and width 1.2 the edges are 0 and 2, giving width 2, although 1.2 alone would round to
    // 1. The billion limit keeps x + width near two billion at most, which still fits an int.
    const long left = std::lround(x), top = std::lround(y);
    const long right = std::lround(x + width), bottom = std::lround(y + height);
    rect = QRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                 static_cast<int>(bottom - top));
    return true;
}

} // namespace

TGdipStatus TGdipImage::RotateFlip(int type)
{
    if (!IsValid() || type < 0 || type > 7)
        return InvalidParameter;
    if (type == 0)
        return Ok;
    try {
        if (!d->EnsurePixels())
            return OutOfMemory;
        // Odd types contain a quarter turn, one way or the other, and so exchange width and
        // height.
        const bool swap = type & 1;
        if (!d->Rgb.Empty()) {
            const TBitmap& src = d->Rgb;
            TBitmap dst(swap ? src.Height() : src.Width(), swap ? src.Width() : src.Height());
            rotateFlipPixels(src.Scanline(0), static_cast<std::size_t>(src.BytesPerLine()), src.Width(), src.Height(),
                             dst.Scanline(0), static_cast<std::size_t>(dst.BytesPerLine()), type, 3);
            // The old pixels are replaced only after the turned copy is finished, so running out
            // of memory on the way leaves the picture unturned.
            d->Rgb = std::move(dst);
        } else {
            const QImage& src = d->Argb;
            QImage dst(swap ? src.height() : src.width(), swap ? src.width() : src.height(), QImage::Format_ARGB32);
            if (dst.isNull())
                return OutOfMemory;
            rotateFlipPixels(src.constBits(), static_cast<std::size_t>(src.bytesPerLine()), src.width(), src.height(),
                             dst.bits(), static_cast<std::size_t>(dst.bytesPerLine()), type, 4);
            d->Argb = dst;
        }
        // Without this a later thumbnail could come from the EXIF data and show the picture
        // unturned.
        d->PixelsOwn = true;
        // The resolutions follow their axes: 300 x 150 dpi becomes 150 x 300 after a quarter turn,
        // so the printed size turns with the picture.
        if (swap) {
            std::swap(d->Width, d->Height);
            std::swap(d->DpiX, d->DpiY);
        }
        return Ok;
    } catch (const std::bad_alloc&) {
        return OutOfMemory;
    }
}

TGdipStatus TGdipImage::DrawImage(TBitmap& dest, int x, int y, int width, int height, TInterpolationMode mode) const
{
    if (!IsValid())
        return InvalidParameter;
    // An empty rectangle, or below one wholly outside dest, counts as drawn and returns Ok before
    // anything is decoded.
    if (width <= 0 || height <= 0 || dest.Empty())
        return Ok;
    const QRect target = QRect(x, y, width, height).intersected(QRect(0, 0, dest.Width(), dest.Height()));
    if (target.isEmpty())
        return Ok;
    // The bound applies to the full rectangle and not to its visible part, because the whole
    // rectangle is resampled before clipping. 20000 x 20000 is refused even if a corner of it
    // would show.
    if (!withinBound(width, height))
        return OutOfMemory;
    try {
        const bool whole = x == 0 && y == 0 && width == dest.Width() && height == dest.Height();
        TBitmap scaledSource;
        // Fitting a JPEG whose DCT-scaled size is the destination's: decode
        // straight into the destination.
        if (whole && d->Format == FormatJpeg && !d->PixelsOwn && !d->HasPixels()) {
            // Both scaled sides must match exactly, since this path does no resampling and ignores
            // mode. A 4000 x 3000 file at denominator 4 qualifies for a 1000 x 750 destination.
            const int denom = JpegDenomForBox(d->Width, d->Height, width, height);
            if (denom > 1 && JpegScaledDimension(d->Width, denom) == width &&
                JpegScaledDimension(d->Height, denom) == height) {
                if (!d->CompleteBytes())
                    return GenericError;
                scaledSource = std::move(dest);
                const bool decoded = DecodeJpeg(bytesOf(d->Bytes), static_cast<std::size_t>(d->Bytes.size()), denom,
                                                scaledSource, std::max(width, height) <= 512);
                // A failed decode left the caller's pixels as they were.
                dest = std::move(scaledSource);
                return decoded ? Ok : GenericError;
            }
        }
        const TBitmap* rgb;
        const QImage* argb;
        if (!sourceFor(*d, width, height, scaledSource, rgb, argb))
            return GenericError;
        if (rgb) {
            // When the rectangle is the whole destination the resampler writes into it directly,
            // saving a temporary bitmap and a copy.
            if (whole) {
                resample(dest, *rgb, mode);
                return Ok;
            }
            TBitmap scaled(width, height);
            resample(scaled, *rgb, mode);
            // QRect::bottom() is the last row inside, hence <=. Subtracting x and y maps
            // destination to scaled pixels: with x -10 and width 100 on a 50 pixel wide dest,
            // target.left() is 0 and the copy starts at scaled column 10 for 50 pixels.
            for (int row = target.top(); row <= target.bottom(); ++row)
                std::memcpy(dest.Scanline(row) + 3 * target.left(), scaled.Scanline(row - y) + 3 * (target.left() - x),
                            3 * static_cast<std::size_t>(target.width()));
            return Ok;
        }
        // An image already at size is shared, not copied. Scaling may return another pixel format,
        // and blendRow reads straight-alpha 32-bit pixels, so the result is converted back.
        const QImage scaled = argb->size() == QSize(width, height)
                                  ? *argb
                                  : argb->scaled(width, height, Qt::IgnoreAspectRatio,
                                                 mode == InterpolationModeNearestNeighbor ? Qt::FastTransformation
                                                                                          : Qt::SmoothTransformation)
                                        .convertToFormat(QImage::Format_ARGB32);
        for (int row = target.top(); row <= target.bottom(); ++row)
            blendRow(reinterpret_cast<const QRgb*>(scaled.constScanLine(row - y)) + (target.left() - x),
                     dest.Scanline(row) + 3 * target.left(), target.width());
        return Ok;
    } catch (const std::bad_alloc&) {
        return OutOfMemory;
    }
}

TGdipStatus TGdipImage::DrawImage(TBitmap& dest, float x, float y, float width, float height,
                                  TInterpolationMode mode) const
{
    QRect rect;
    if (!wholePixelRect(x, y, width, height, rect))
        return InvalidParameter;
    return DrawImage(dest, rect.x(), rect.y(), rect.width(), rect.height(), mode);
}

TGdipStatus TGdipImage::DrawImage(TGdipImage& dest, int x, int y, int width, int height, TInterpolationMode mode) const
{
    // Drawing an image onto itself is refused, as source and destination would be the same pixels.
    if (!IsValid() || !dest.IsValid() || &dest == this)
        return InvalidParameter;
    // The destination needs its full-size pixels first, as there is otherwise nothing to draw on.
    // Setting PixelsOwn then keeps later draws and thumbnails of dest from going back to its file.
    if (!dest.d->EnsurePixels())
        return GenericError;
    dest.d->PixelsOwn = true;
    // A 24-bit destination takes the bitmap path with its checks and clipping. The rest of this
    // method serves destinations with alpha and repeats those checks.
    if (!dest.d->Rgb.Empty())
        return DrawImage(dest.d->Rgb, x, y, width, height, mode);
    if (width <= 0 || height <= 0)
        return Ok;
    if (!withinBound(width, height))
        return OutOfMemory;
    try {
        TBitmap scaledSource;
        const TBitmap* rgb;
        const QImage* argb;
        if (!sourceFor(*d, width, height, scaledSource, rgb, argb))
            return GenericError;
        QImage scaled;
        if (rgb) {
            TBitmap sized(width, height);
            resample(sized, *rgb, mode);
            scaled = sized.AsQImage().convertToFormat(QImage::Format_ARGB32);
        } else {
            scaled = argb->scaled(width, height, Qt::IgnoreAspectRatio,
                                  mode == InterpolationModeNearestNeighbor ? Qt::FastTransformation
                                                                           : Qt::SmoothTransformation);
        }
        // The painter's default mode composes source over destination, so the destination's alpha
        // is updated along with its colours, and it clips at the edges. blendRow could not serve
        // here, since it writes 24-bit rows.
        QPainter painter(&dest.d->Argb);
        painter.drawImage(x, y, scaled);
        return Ok;
    } catch (const std::bad_alloc&) {
        return OutOfMemory;
    }
}

TGdipStatus TGdipImage::DrawImage(TGdipImage& dest, float x, float y, float width, float height,
                                  TInterpolationMode mode) const
{
    QRect rect;
    if (!wholePixelRect(x, y, width, height, rect))
        return InvalidParameter;
    return DrawImage(dest, rect.x(), rect.y(), rect.width(), rect.height(), mode);
}

TBitmap TGdipImage::ToBitmap(TArgb background) const
{
    if (!IsValid())
        return TBitmap();
    try {
        if (!d->EnsurePixels())
            return TBitmap();
        // A picture stored without alpha is returned as it is; background matters only for the
        // ARGB store.
        if (!d->Rgb.Empty())
            return d->Rgb;
        return blendOver(d->Argb, background);
    } catch (const std::bad_alloc&) {
        return TBitmap();
    }
}

QImage TGdipImage::ToQImage() const
{
    if (!IsValid())
        return QImage();
    try {
        if (!d->EnsurePixels())
            return QImage();
        // The deep copy gives the caller pixels that do not depend on this image's bitmap. Argb
        // below needs none, as QImage shares its data and detaches on write.
        if (!d->Rgb.Empty())
            return d->Rgb.AsQImage().copy();
        return d->Argb;
    } catch (const std::bad_alloc&) {
        return QImage();
    }
}

TGdipImage TGdipImage::EmbeddedThumbnailImage(int width, int height) const
{
    if (!IsValid() || !withinBound(width, height))
        return TGdipImage();
    try {
        // Only JPEG thumbnails are used; other kinds are rare and broken
        // more often than not.
        // The embedded picture is decoded as any thumbnail source is, under
        // the same bounds.
        const QByteArray& embeddedBytes = d->ExifThumbnail;
        // The size is tested before the first two bytes are read. 0xFF 0xD8 is the marker that
        // starts a JPEG stream.
        if (embeddedBytes.size() > 3 && static_cast<unsigned char>(embeddedBytes[0]) == 0xFF &&
            static_cast<unsigned char>(embeddedBytes[1]) == 0xD8 && !d->PixelsOwn) {
            const TGdipImage embedded = FromBytes(d->ExifThumbnail);
            // An embedded picture carrying a thumbnail of its own is turned down.
            // GetThumbnailImage calls back into this method, and this test ends that recursion
            // after one level.
            if (embedded.IsValid() && embedded.d->ExifThumbnail.isEmpty()) {
                TGdipImage sized = embedded.GetThumbnailImage(width, height);
                if (sized.IsValid()) {
                    // The profile belongs to the outer file, so the embedded decode could not
                    // apply it. It is applied after resizing, to the final pixels only.
                    TColourTransform::For(d->IccProfile, TColourTransform::LayoutBgr).Convert(sized.d->Rgb);
                    return sized;
                }
            }
        }
    } catch (const std::bad_alloc&) {
    }
    return TGdipImage();
}

TGdipImage TGdipImage::GetThumbnailImage(int width, int height) const
{
    if (!IsValid() || !withinBound(width, height))
        return TGdipImage();
    // The embedded picture wins whenever it decodes, whatever size is asked for; the main picture
    // is decoded only when there is none that serves.
    TGdipImage embedded = EmbeddedThumbnailImage(width, height);
    if (embedded.IsValid())
        return embedded;
    try {
        TBitmap scaledSource;
        const TBitmap* rgb;
        const QImage* argb;
        // The last argument selects the lower thumbnail bound, so a picture that DrawImage can
        // decode at full size may still give an invalid thumbnail here.
        if (!sourceFor(*d, width, height, scaledSource, rgb, argb, true))
            return TGdipImage();
        if (rgb) {
            TBitmap sized(width, height);
            ResampleBilinear(sized, *rgb);
            return FromBitmap(sized);
        }
        // The ARGB source goes through FromQImage so that the thumbnail keeps its transparency,
        // where the 24-bit branch above yields an opaque one.
        return FromQImage(argb->scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    } catch (const std::bad_alloc&) {
        return TGdipImage();
    }
}

TGdipStatus TGdipImage::Save(QIODevice& stream, const QUuid& encoderClsid) const
{
    if (!IsValid())
        return InvalidParameter;
    const std::vector<TImageCodecInfo>& encoders = GetImageEncoders();
    int index = -1;
    for (std::size_t i = 0; i < encoders.size(); ++i) {
        if (encoders[i].Clsid == encoderClsid)
            index = static_cast<int>(i);
    }
    // An unknown encoder is reported as FileNotFound before any decoding is done.
    if (index < 0)
        return FileNotFound;
    try {
        if (!d->EnsurePixels())
            return GenericError;
        // Encoded in memory first: a failing encoder writes nothing.
        QByteArray encoded;
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        const bool done = d->Rgb.Empty() ? EncodeImage(encoders[index].MimeType, d->Argb, buffer)
                                         : EncodeImage(encoders[index].MimeType, d->Rgb, buffer);
        // An encoder that reports success but produced no bytes counts as failed. So does a short
        // write to the stream below.
        if (!done || encoded.isEmpty())
            return Win32Error;
        return stream.write(encoded) == encoded.size() ? Ok : Win32Error;
    } catch (const std::bad_alloc&) {
        return OutOfMemory;
    }
}

TGdipStatus TGdipImage::Save(const QString& fileName, const QUuid& encoderClsid) const
{
    if (!IsValid())
        return InvalidParameter;
    // Encoded in memory first and written through a temporary file, so that
    // a failure leaves an existing file (maybe the picture's own) whole.
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    const TGdipStatus status = Save(buffer, encoderClsid);
    if (status != Ok)
        return status;
    // The chain stops at the first failure, so commit, which puts the new file in place of the old
    // one, runs only after every byte was accepted. Without a commit QSaveFile discards its
    // temporary file.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(encoded) != encoded.size() || !file.commit())
        return Win32Error;
    return Ok;
}

TGdipStatus TGdipImage::SaveAs(const QString& fileName, const QString& mimeType) const
{
    QUuid clsid;
    // The MIME type is resolved to a CLSID first, so both SaveAs forms share the lookup, checks
    // and error codes of Save. An unknown type returns before the file is touched.
    if (FindEncoder(mimeType, clsid) < 0)
        return FileNotFound;
    return Save(fileName, clsid);
}

TGdipStatus TGdipImage::SaveAs(QIODevice& stream, const QString& mimeType) const
{
    QUuid clsid;
    if (FindEncoder(mimeType, clsid) < 0)
        return FileNotFound;
    return Save(stream, clsid);
}
