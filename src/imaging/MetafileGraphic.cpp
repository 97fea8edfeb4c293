/*
 * Keeps a WMF or EMF file as its raw bytes along with the size ReadMetafileInfo found: saving
 * writes the same bytes back, and drawing plays them anew each time.
 */
#include "imaging/MetafileGraphic.h"

#include <algorithm>
#include <cstring>

#include <QIODevice>

#include "effects/Bitmap.h"
#include "metafile/Metafile.h"

namespace {

constexpr qint64 MaxMetafileBytes = 256 * 1024 * 1024;

const std::uint8_t* bytesOf(const QByteArray& bytes)
{
    return reinterpret_cast<const std::uint8_t*>(bytes.constData());
}

} // namespace

void TMetafileGraphic::LoadFromStream(QIODevice& stream)
{
    const QByteArray data = stream.read(MaxMetafileBytes);
    TMetafileInfo info;
    // Checked before any member is set, so a failed load leaves the earlier picture in place.
    if (!ReadMetafileInfo(bytesOf(data), static_cast<std::size_t>(data.size()), info))
        throw EPictureError(QStringLiteral("Metafile is not valid"));
    FData = data;
    FWidth = info.Width;
    FHeight = info.Height;
    FEnhanced = info.Enhanced;
}

void TMetafileGraphic::SaveToStream(QIODevice& stream)
{
    if (FData.isEmpty() || stream.write(FData) != FData.size())
        throw EPictureError(QStringLiteral("Stream write error"));
}

QImage TMetafileGraphic::Play(int width, int height) const
{
    if (FData.isEmpty())
        return QImage();
    return PlayMetafile(bytesOf(FData), static_cast<std::size_t>(FData.size()), width, height);
}

// Copies unscaled and clipped to the canvas: at x = -10 a picture 100 pixels wide on a canvas 60
// wide fills columns 0 to 59 from its own columns 10 to 69.
void TMetafileGraphic::Draw(TBitmap& canvas, int x, int y) const
{
    const QImage picture = Play(FWidth, FHeight).convertToFormat(QImage::Format_BGR888);
    if (picture.isNull())
        return;
    const int left = std::max(x, 0), top = std::max(y, 0);
    const int right = std::min(x + picture.width(), canvas.Width());
    const int bottom = std::min(y + picture.height(), canvas.Height());
    // A negative width cast to std::size_t would become a huge memcpy length; a negative height
    // merely skips the loop.
    if (right <= left)
        return;
    for (int row = top; row < bottom; ++row)
        std::memcpy(canvas.Scanline(row) + 3 * left, picture.constScanLine(row - y) + 3 * (left - x),
                    static_cast<std::size_t>(right - left) * 3);
}
