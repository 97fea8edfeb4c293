/*
 * Holds a JPEG as its compressed bytes and decodes it into FBitmap when Bitmap or Draw first needs
 * the pixels. A loaded picture has FData filled, and FDecoded tells whether FBitmap matches the
 * current scale. An assigned picture has FData empty and FDecoded true, so its bitmap is the only
 * copy and must not be dropped. Loading and changing the scale of a loaded picture both discard
 * the old decode.
 */
#include "imaging/JpegImage.h"

#include <cstring>
#include <new>

#include <QIODevice>

#include "imaging/GdipTypes.h"
#include "imaging/JpegCodec.h"

namespace {

int denomOf(TJpegScale scale)
{
    switch (scale) {
    case jsHalf: return 2;
    case jsQuarter: return 4;
    case jsEighth: return 8;
    default: return 1;
    }
}

constexpr qint64 MaxJpegBytes = qint64(1) << 30;

} // namespace

// Worked out from the header's size, so asking for it never triggers a decode.
int TJpegImage::Width() const
{
    return JpegScaledDimension(FFullWidth, denomOf(FScale));
}

int TJpegImage::Height() const
{
    return JpegScaledDimension(FFullHeight, denomOf(FScale));
}

// Works on a local buffer and throws before any member changes, so a failed load leaves the
// previous picture in place. FScale is kept and applies to the new picture.
void TJpegImage::LoadFromStream(QIODevice& stream)
{
    QByteArray data;
    // A file's size is known: one read. A sequential stream is read in parts
    // up to the bound.
    if (!stream.isSequential() && stream.size() - stream.pos() <= MaxJpegBytes)
        data = stream.readAll();
    // Stops at most one 1 MiB part past the bound, which is enough for the size check below to
    // refuse the data.
    while (!stream.atEnd() && data.size() <= MaxJpegBytes) {
        const QByteArray part = stream.read(1 << 20);
        // A stream that yields nothing without reporting its end would otherwise loop forever.
        if (part.isEmpty())
            break;
        data += part;
    }
    TJpegHeader header;
    // The order matters: JpegDataCanFill needs the header that ReadJpegHeader fills in.
    if (data.size() > MaxJpegBytes ||
        !ReadJpegHeader(reinterpret_cast<const std::uint8_t*>(data.constData()), static_cast<std::size_t>(data.size()),
                        header) ||
        !JpegDataCanFill(header, static_cast<std::uint64_t>(data.size())))
        throw EPictureError(QStringLiteral("JPEG error #53"));
    FData = std::move(data);
    FFullWidth = header.Width;
    FFullHeight = header.Height;
    FComponents = header.Components;
    FBitmap = TBitmap();
    FDecoded = false;
}

void TJpegImage::SaveToStream(QIODevice& stream)
{
    QByteArray bytes = FData;
    if (bytes.isEmpty() && FDecoded)
        bytes = EncodeJpeg(FBitmap, CompressionQuality());
    // A short write counts as a failure too, as does having nothing to save.
    if (bytes.isEmpty() || stream.write(bytes) != bytes.size())
        throw EPictureError(QStringLiteral("Stream write error"));
}

void TJpegImage::SetScale(TJpegScale scale)
{
    if (scale == FScale)
        return;
    FScale = scale;
    // An assigned bitmap has no other scale to decode at.
    if (!FData.isEmpty()) {
        FBitmap = TBitmap();
        FDecoded = false;
    }
}

// Fills the mutable members from a const method, so even const use by two threads at once is not
// allowed. After a failure FDecoded stays false and the next call tries again.
const TBitmap& TJpegImage::Bitmap() const
{
    if (!FDecoded) {
        if (FData.isEmpty())
            throw EPictureError(QStringLiteral("JPEG error #53"));
        bool decoded = false;
        try {
            // Running out of memory is reported as the same EPictureError as a bad file.
            decoded = DecodeJpeg(reinterpret_cast<const std::uint8_t*>(FData.constData()),
                                 static_cast<std::size_t>(FData.size()), denomOf(FScale), FBitmap);
        } catch (const std::bad_alloc&) {
            decoded = false;
        }
        if (!decoded) {
            FBitmap = TBitmap();
            throw EPictureError(QStringLiteral("JPEG error #53"));
        }
        FDecoded = true;
    }
    return FBitmap;
}

void TJpegImage::Draw(TBitmap& canvas, int x, int y) const
{
    const TBitmap& picture = Bitmap();
    const int left = std::max(x, 0), top = std::max(y, 0);
    const int right = std::min(x + picture.Width(), canvas.Width());
    const int bottom = std::min(y + picture.Height(), canvas.Height());
    // At x = -10 the copy starts at canvas column 0 and picture column 10, 30 bytes into the row.
    for (int row = top; row < bottom; ++row)
        std::memcpy(canvas.Scanline(row) + 3 * left, picture.Scanline(row - y) + 3 * (left - x),
                    3 * static_cast<std::size_t>(right - left));
}

void TJpegImage::Assign(const TBitmap& bitmap)
{
    // With no bytes left, SaveToStream encodes the bitmap and SetScale keeps it.
    FData.clear();
    FBitmap = bitmap;
    FDecoded = true;
    FScale = jsFullSize;
    FFullWidth = bitmap.Width();
    FFullHeight = bitmap.Height();
    FComponents = 3;
}

int TJpegImage::ScaleDenom(TJpegScale scale)
{
    return denomOf(scale);
}

TJpegScale TJpegImage::ScaleForBox(int width, int height, int boxWidth, int boxHeight, double ratio)
{
    const TJpegScale logical = ScaleForBox(width, height, boxWidth, boxHeight);
    if (ratio <= 1.0)
        return logical;
    // A box step of 8 at ratio 1.5 gives 5.33, so 1/4 is chosen; at ratio 3 it gives 2.67, so 1/2.
    const double finer = denomOf(logical) / ratio;
    if (finer >= 8)
        return jsEighth;
    if (finer >= 4)
        return jsQuarter;
    if (finer >= 2)
        return jsHalf;
    return jsFullSize;
}

TJpegScale TJpegImage::ScaleForBox(int width, int height, int boxWidth, int boxHeight)
{
    if (boxWidth <= 0 || boxHeight <= 0)
        return jsFullSize;
    const int rx = width / boxWidth;
    const int ry = height / boxHeight;
    if (rx >= 8 && ry >= 8)
        return jsEighth;
    if (rx >= 4 && ry >= 4)
        return jsQuarter;
    // A 4000x3000 picture in a 1000x1000 box has ratios 4 and 3: too little for 1/4, but 4 * 3 =
    // 12 allows 1/2. Ratios 2 and 3 give 6 and stay at full size.
    if (rx >= 2 && ry >= 2 && static_cast<long long>(rx) * ry >= 8)
        return jsHalf;
    return jsFullSize;
}
