/*
 * Keeps a BMP picture as 24-bit pixels, decoded through TGdipImage and written back by
 * EncodeBmp24. FPixelFormat describes the loaded file and not the pixels in FBitmap, so loading
 * and assigning set the two together.
 */
#include "imaging/BitmapGraphic.h"

#include <algorithm>
#include <cstring>

#include <QIODevice>

#include "imaging/GdipImage.h"
#include "imaging/ImageEncoding.h"

namespace {

TPixelFormat bitmapPixelFormat(TGdipPixelFormat format)
{
    switch (format) {
    case PixelFormat1bppIndexed: return pf1bit;
    case PixelFormat4bppIndexed: return pf4bit;
    case PixelFormat8bppIndexed: return pf8bit;
    case PixelFormat16bppRGB555:
    case PixelFormat16bppARGB1555: return pf15bit;
    case PixelFormat16bppRGB565: return pf16bit;
    case PixelFormat32bppRGB:
    case PixelFormat32bppARGB: return pf32bit;
    // Also the answer for 24-bit files and for formats not listed above.
    default: return pf24bit;
    }
}

} // namespace

void TBitmapGraphic::LoadFromStream(QIODevice& stream)
{
    const TGdipImage image = TGdipImage::FromStream(stream);
    if (image.SourceFormat() != TGdipImage::FormatBmp)
        throw EPictureError(QStringLiteral("Bitmap image is not valid"));
    TBitmap pixels = image.ToBitmap(0xFFFFFFFF);
    if (pixels.Empty())
        throw EPictureError(QStringLiteral("Bitmap image is not valid"));
    // The members change only after both checks, so a rejected stream leaves the previous picture
    // in place.
    FBitmap = std::move(pixels);
    FPixelFormat = bitmapPixelFormat(image.PixelFormat());
}

void TBitmapGraphic::SaveToStream(QIODevice& stream)
{
    const QByteArray bytes = EncodeBmp24(FBitmap);
    // A short write counts as a failure too; bytes already written stay in the stream.
    if (bytes.isEmpty() || stream.write(bytes) != bytes.size())
        throw EPictureError(QStringLiteral("Stream write error"));
}

void TBitmapGraphic::Draw(TBitmap& canvas, int x, int y) const
{
    // Clips to the canvas: 50 columns drawn at x = -10 on a canvas 30 wide give left 0 and right
    // 30, copied from source column 10.
    const int left = std::max(x, 0), top = std::max(y, 0);
    const int right = std::min(x + FBitmap.Width(), canvas.Width());
    const int bottom = std::min(y + FBitmap.Height(), canvas.Height());
    for (int row = top; row < bottom; ++row)
        std::memcpy(canvas.Scanline(row) + 3 * left, FBitmap.Scanline(row - y) + 3 * (left - x),
                    3 * static_cast<std::size_t>(right - left));
}

void TBitmapGraphic::Assign(const TBitmap& bitmap)
{
    FBitmap = bitmap;
    FPixelFormat = pf24bit;
}
