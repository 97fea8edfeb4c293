/*
 * Keeps an icon in two forms: the bytes as loaded, which SaveToStream writes back unchanged, and a
 * decoded ARGB image, which Draw blends onto a canvas.
 */
#include "imaging/IconGraphic.h"

#include <algorithm>

#include <QIODevice>

#include "effects/Bitmap.h"
#include "imaging/GdipImage.h"

void TIconGraphic::LoadFromStream(QIODevice& stream)
{
    const QByteArray data = stream.read(64 * 1024 * 1024);
    const TGdipImage image = TGdipImage::FromBytes(data);
    if (image.SourceFormat() != TGdipImage::FormatIco)
        throw EPictureError(QStringLiteral("Icon image is not valid"));
    QImage pixels = image.ToQImage();
    if (pixels.isNull())
        throw EPictureError(QStringLiteral("Icon image is not valid"));
    // Assigned only after both checks, so a load they refuse leaves the previous icon in place.
    FData = data;
    FImage = pixels.convertToFormat(QImage::Format_ARGB32);
}

void TIconGraphic::SaveToStream(QIODevice& stream)
{
    if (FData.isEmpty() || stream.write(FData) != FData.size())
        throw EPictureError(QStringLiteral("Stream write error"));
}

void TIconGraphic::Draw(TBitmap& canvas, int x, int y) const
{
    // Clips to the canvas. With x = -5, left is 0 and the source pointer starts 5 pixels into the
    // row.
    const int left = std::max(x, 0), top = std::max(y, 0);
    const int right = std::min(x + FImage.width(), canvas.Width());
    const int bottom = std::min(y + FImage.height(), canvas.Height());
    for (int row = top; row < bottom; ++row) {
        const QRgb* src = reinterpret_cast<const QRgb*>(FImage.constScanLine(row - y)) + (left - x);
        std::uint8_t* dst = canvas.Scanline(row) + 3 * left;
        for (int i = 0; i < right - left; ++i, dst += 3) {
            // Colours are not premultiplied, so each is weighted here; 127 rounds the division.
            // Blue 200 at alpha 128 over 100 gives (25600 + 12700 + 127) / 255 = 150. Alpha 0
            // keeps the canvas value.
            const int a = qAlpha(src[i]);
            dst[0] = static_cast<std::uint8_t>((qBlue(src[i]) * a + dst[0] * (255 - a) + 127) / 255);
            dst[1] = static_cast<std::uint8_t>((qGreen(src[i]) * a + dst[1] * (255 - a) + 127) / 255);
            dst[2] = static_cast<std::uint8_t>((qRed(src[i]) * a + dst[2] * (255 - a) + 127) / 255);
        }
    }
}
