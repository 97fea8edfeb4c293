/*
 * Turns the bytes of a Windows metafile into a size, a frame and finally a QImage.
 * ReadMetafileInfo sorts the input into three header kinds through IsMetafile and derives pixel
 * size, frame and record offset. PlayMetafile calls it itself, then puts a canvas over a white
 * image and hands the records to the EMF or WMF player. The bitmap and region helpers work on
 * offsets inside a TRecord and answer unusable data with a null image or an empty path. Nothing is
 * kept between calls.
 */
#include "metafile/Metafile.h"

#include <algorithm>
#include <cmath>
#include <new>

#include <QBuffer>
#include <QImageReader>
#include <QRegion>

#include "metafile/MetafileCanvas.h"
#include "metafile/MetafileRecords.h"

namespace {

constexpr std::uint32_t PlaceableKey = 0x9AC6CDD7u;
constexpr std::uint32_t EmfSignature = 0x464D4520u;
constexpr std::uint64_t MaxDibPixels = std::uint64_t(1) << 24;
constexpr std::uint32_t MaxRegionRects = 1024;

// Multiplies before dividing and rounds to the nearest integer, halves away from zero. For
// example, 1000 * 96 / 2540 is 37.8 and gives 38. A zero divisor gives 0.
long long mulDiv(long long a, long long b, long long c)
{
    return c == 0 ? 0 : std::llround(static_cast<double>(a) * static_cast<double>(b) / static_cast<double>(c));
}

// The first window origin and extent a WMF sets, for one without a box.
bool wmfWindow(const std::uint8_t* data, std::size_t size, std::size_t offset, QRectF& window)
{
    QPointF origin;
    int records = 0;
    while (size - offset >= 6 && records++ < 100000) {
        const TRecord head{data + offset, size - offset};
        // The size field counts 16-bit words and includes the six header bytes, so 5 words make a
        // 10-byte record whose parameters start at byte 6. A smaller size is rejected below, since
        // a size of zero would keep the loop in place.
        const std::uint64_t bytes = std::uint64_t(head.U32(0)) * 2;
        const std::uint16_t function = head.U16(4);
        if (bytes < 6 || bytes > size - offset || function == 0)
            break;
        // Parameters are stored y first, then x, here and in the extent record. Without an origin
        // record before the extent, the origin stays at 0, 0.
        if (function == 0x020B)
            origin = QPointF(head.I16(8), head.I16(6));
        // An extent with a zero side is passed over and the search goes on. Negative extents are
        // kept, so the window may have a negative width or height.
        if (function == 0x020C && head.I16(6) != 0 && head.I16(8) != 0) {
            window = QRectF(origin, QSizeF(head.I16(8), head.I16(6)));
            return true;
        }
        offset += static_cast<std::size_t>(bytes);
    }
    return false;
}

QImage ownDib(const TRecord& r, std::size_t bmi, std::size_t bits, std::size_t bitsSize, int width, int height,
              int bitCount)
{
    const bool bottomUp = height > 0;
    const int h = std::abs(height);
    // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, which round up to four
    // 32-bit units, or 16 bytes.
    const std::size_t stride = ((static_cast<std::size_t>(width) * bitCount + 31) / 32) * 4;
    // The pixel rows must fit both the size the caller gave and the record itself, because the
    // loops below read through the raw pointer without further checks.
    if (bitsSize < stride * static_cast<std::size_t>(h) || !r.Has(bits, stride * static_cast<std::size_t>(h)))
        return QImage();
    (void)bmi;
    bool anyAlpha = false;
    QImage image(width, h, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return QImage();
    for (int y = 0; y < h; ++y) {
        // A positive height means the last row is stored first. With h = 10, output row 0 is then
        // read from stored row 9.
        const std::uint8_t* src = r.Data + bits + stride * static_cast<std::size_t>(bottomUp ? h - 1 - y : y);
        QRgb* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            if (bitCount == 32) {
                const std::uint8_t* p = src + 4 * x;
                anyAlpha = anyAlpha || p[3] != 0;
                // Bytes are stored blue, green, red, alpha. The colours go in unscaled, so they
                // are taken as already multiplied by alpha.
                out[x] = qRgba(p[2], p[1], p[0], p[3]);
            } else {
                const std::uint8_t* p = src + 3 * x;
                out[x] = qRgb(p[2], p[1], p[0]);
            }
        }
    }
    if (bitCount == 32 && !anyAlpha) {
        // No alpha at all: the bytes are plain colours.
        for (int y = 0; y < h; ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < width; ++x)
                row[x] |= 0xFF000000u;
        }
    }
    return image;
}

// A vector picture can be drawn at any size: one whose header asks for more
// than MaxMetafilePixels is drawn as large as that bound allows, in its own
// shape, whatever the header says.
void fitToPixelBound(long long& w, long long& h)
{
    const double pixels = static_cast<double>(w) * static_cast<double>(h);
    const auto most = static_cast<long long>(MaxMetafilePixels);
    if (pixels <= static_cast<double>(most))
        return;
    // Both sides shrink by the same factor, hence the square root. With a bound of 2^25 pixels,
    // 20000 x 20000 gets a factor of about 0.2896 and becomes 5792 x 5792. Rounding down keeps the
    // product within the bound.
    const double scale = std::sqrt(static_cast<double>(most) / pixels);
    w = std::max(1LL, static_cast<long long>(std::floor(static_cast<double>(w) * scale)));
    h = std::max(1LL, static_cast<long long>(std::floor(static_cast<double>(h) * scale)));
    // A side that was rounded up to one pixel leaves the other the bound.
    if (w == 1)
        h = std::min(h, most);
    else if (h == 1)
        w = std::min(w, most);
}

} // namespace

// The 12-byte header keeps its height as 16 bits at offset 6, the longer ones as 32 bits at offset
// 8. A positive height means bottom-up rows.
bool DibBottomUp(const TRecord& record, std::size_t bmiOffset)
{
    if (record.U32(bmiOffset) == 12)
        return record.I16(bmiOffset + 6) > 0;
    return record.I32(bmiOffset + 8) > 0;
}

// Header and pixels are located separately, so they need not be adjacent in the record. Plain 24
// and 32 bit pixels are converted here by ownDib; other layouts are wrapped as a BMP file in
// memory and left to Qt.
QImage DibToImage(const TRecord& r, std::size_t bmiOffset, std::size_t bmiSize, std::size_t bitsOffset,
                  std::size_t bitsSize)
{
    if (bmiSize < 12 || !r.Has(bmiOffset, bmiSize) || !r.Has(bitsOffset, bitsSize) || bitsSize == 0)
        return QImage();
    const std::uint32_t headerSize = r.U32(bmiOffset);
    long long width, height;
    int bitCount;
    std::uint32_t compression = 0;
    if (headerSize == 12) {
        width = r.U16(bmiOffset + 4);
        height = r.I16(bmiOffset + 6);
        bitCount = r.U16(bmiOffset + 10);
    } else if (headerSize >= 40 && headerSize <= bmiSize) {
        width = r.I32(bmiOffset + 4);
        height = r.I32(bmiOffset + 8);
        bitCount = r.U16(bmiOffset + 14);
        compression = r.U32(bmiOffset + 16);
    } else {
        return QImage();
    }
    // INT32_MIN is refused because its absolute value does not fit an int, and ownDib negates
    // negative heights. The area limit of 2^24 pixels still admits 4096 x 4096 and is checked
    // before an image is allocated.
    if (width <= 0 || height == 0 || height == INT32_MIN ||
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(std::llabs(height)) > MaxDibPixels)
        return QImage();
    try {
        if (compression == 0 && (bitCount == 24 || bitCount == 32))
            return ownDib(r, bmiOffset, bitsOffset, bitsSize, static_cast<int>(width), static_cast<int>(height), bitCount);
        // Everything else through the BMP reader, behind a file header.
        QByteArray file;
        const std::uint32_t total = static_cast<std::uint32_t>(14 + bmiSize + bitsSize);
        // The pixels follow the 14-byte file header, the bitmap header and the colour table. A
        // 40-byte header with 256 colours has a bmiSize of 1064, so they start at 1078.
        const std::uint32_t pixelsAt = static_cast<std::uint32_t>(14 + bmiSize);
        file.reserve(static_cast<qsizetype>(total));
        const char head[14] = {'B', 'M', char(total & 0xFF), char(total >> 8 & 0xFF), char(total >> 16 & 0xFF),
                               char(total >> 24), 0, 0, 0, 0, char(pixelsAt & 0xFF), char(pixelsAt >> 8 & 0xFF),
                               char(pixelsAt >> 16 & 0xFF), char(pixelsAt >> 24)};
        file.append(head, 14);
        file.append(reinterpret_cast<const char*>(r.Data + bmiOffset), static_cast<qsizetype>(bmiSize));
        file.append(reinterpret_cast<const char*>(r.Data + bitsOffset), static_cast<qsizetype>(bitsSize));
        QBuffer buffer(&file);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "bmp");
        // The limit is in megabytes: 2^24 pixels of four bytes are 64.
        reader.setAllocationLimit(static_cast<int>(MaxDibPixels * 4 / (1024 * 1024)));
        QImage image;
        if (!reader.read(&image))
            return QImage();
        return image;
    } catch (const std::bad_alloc&) {
        return QImage();
    }
}

// In a packed bitmap the pixels directly follow the header and colour table, so the table's length
// has to be worked out to find them.
QImage PackedDibToImage(const TRecord& r, std::size_t offset, std::size_t size)
{
    if (!r.Has(offset, size) || size < 12)
        return QImage();
    const std::uint32_t headerSize = r.U32(offset);
    std::size_t bmiSize = headerSize;
    int bitCount = 0;
    std::uint32_t colours = 0, compression = 0;
    if (headerSize == 12) {
        bitCount = r.U16(offset + 10);
        // Colour entries after the 12-byte header take three bytes, so 4 bits per pixel give 12 +
        // 16 * 3 = 60 bytes.
        if (bitCount <= 8)
            bmiSize += (std::size_t(1) << bitCount) * 3;
    } else if (headerSize >= 40) {
        bitCount = r.U16(offset + 14);
        compression = r.U32(offset + 16);
        colours = r.U32(offset + 32);
        // A colour count of zero stands for the full table: 8 bits per pixel mean 256 entries of
        // four bytes.
        if (colours == 0 && bitCount <= 8)
            colours = 1u << bitCount;
        if (colours > 4096)
            return QImage();
        bmiSize += std::size_t(colours) * 4;
        // With a 40-byte header, the three 4-byte colour masks lie outside the header and have to
        // be counted too.
        if (compression == 3 && headerSize == 40)
            bmiSize += 12;
    } else {
        return QImage();
    }
    if (bmiSize >= size)
        return QImage();
    return DibToImage(r, offset, bmiSize, offset + bmiSize, size - bmiSize);
}

QPainterPath RegionData(const TRecord& r, std::size_t offset, std::size_t size)
{
    QPainterPath area;
    if (size < 32 || !r.Has(offset, size))
        return area;
    const std::uint32_t count = r.U32(offset + 8);
    // Dividing the size instead of multiplying the count keeps a huge count from overflowing. A
    // block of 64 bytes has room for (64 - 32) / 16 = 2 rectangles.
    if (count == 0 || count > (size - 32) / 16)
        return area;
    // Past this many rectangles the bounding box from the region header stands in for the exact
    // shape, which bounds the work.
    if (count > MaxRegionRects) {
        const QRectF box(QPointF(r.I32(offset + 16), r.I32(offset + 20)), QPointF(r.I32(offset + 24), r.I32(offset + 28)));
        if (box.isValid())
            area.addRect(box);
        return area;
    }
    QRegion region;
    std::vector<QRect> rects;
    rects.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t o = offset + 32 + std::size_t(i) * 16;
        // The stored right and bottom edges are exclusive while QRect's corner points are
        // inclusive, so 0 to 10 becomes pixels 0 to 9.
        const QRect rect(QPoint(r.I32(o), r.I32(o + 4)), QPoint(r.I32(o + 8) - 1, r.I32(o + 12) - 1));
        if (rect.isValid())
            rects.push_back(rect);
    }
    region.setRects(rects.data(), static_cast<int>(rects.size()));
    area.addRegion(region);
    return area;
}

bool IsMetafile(const std::uint8_t* data, std::size_t size)
{
    const TRecord r{data, size};
    if (r.U32(0) == PlaceableKey)
        return true;
    if (r.U32(0) == 1 && r.U32(40) == EmfSignature)
        return true;
    // A plain WMF: type 1 or 2, a header of 9 words, version 0x100 or 0x300.
    return (r.U16(0) == 1 || r.U16(0) == 2) && r.U16(2) == 9 && (r.U16(4) == 0x100 || r.U16(4) == 0x300);
}

// Resets info first. On a false return it may still be partly filled, so its values count only
// after true.
bool ReadMetafileInfo(const std::uint8_t* data, std::size_t size, TMetafileInfo& info)
{
    info = TMetafileInfo();
    if (!IsMetafile(data, size))
        return false;
    const TRecord r{data, size};
    long long w = 0, h = 0;
    // After IsMetafile, a first value of 1 means an EMF: a plain WMF of type 1 has 9 in its second
    // word and reads as 0x00090001.
    if (r.U32(0) == 1) {
        info.Enhanced = true;
        const long long left = r.I32(24), top = r.I32(28), right = r.I32(32), bottom = r.I32(36);
        // The frame is in 0.01 mm, so a width of 21000 gives 21000 * 96 / 2540, rounded to 794
        // pixels.
        w = mulDiv(right - left, 96, 2540);
        h = mulDiv(bottom - top, 96, 2540);
        double pixX = r.I32(72), pixY = r.I32(76), mmX = r.I32(80), mmY = r.I32(84);
        if (!(pixX > 0 && pixY > 0 && mmX > 0 && mmY > 0)) {
            pixX = pixY = 96;
            mmX = mmY = 25.4;
        }
        // Converts the frame to reference-device pixels. With 1920 pixels across 480 mm, an edge
        // at 2540 lands on 2540 * 1920 / 48000 = 101.6.
        info.Frame = QRectF(QPointF(left * pixX / (mmX * 100), top * pixY / (mmY * 100)),
                            QPointF(right * pixX / (mmX * 100), bottom * pixY / (mmY * 100)));
    } else if (r.U32(0) == PlaceableKey) {
        info.Placeable = true;
        const int left = r.I16(6), top = r.I16(8), right = r.I16(10), bottom = r.I16(12);
        const int inch = r.U16(14);
        if (inch == 0 || size < 22 + 18)
            return false;
        // Through 0.01 mm, as the class library rounds.
        w = mulDiv(mulDiv(right - left, 2540, inch), 96, 2540);
        // At 1440 units per inch, 1000 units become 1764 hundredths of a millimetre and then 67
        // pixels.
        h = mulDiv(mulDiv(bottom - top, 2540, inch), 96, 2540);
        info.Frame = QRectF(QPointF(left, top), QPointF(right, bottom));
        // Skips the 22-byte placeable header and the WMF header after it, whose length in words is
        // its second word: 9 words put the records at 40.
        info.RecordsOffset = 22 + std::size_t(r.U16(22 + 2)) * 2;
    } else {
        info.RecordsOffset = std::size_t(r.U16(2)) * 2;
        QRectF window;
        if (!wmfWindow(data, size, info.RecordsOffset, window)) {
            // No window either: the picture is what the records draw, in
            // pixels from the origin, as on a screen.
            QImage unit(1, 1, QImage::Format_RGB32);
            // A trial run on a one-pixel image. With window and target both 1 x 1, one logical
            // unit is one pixel, so the measured bounds can be used as the window directly.
            TMetafileCanvas canvas(unit, QRectF(0, 0, 1, 1));
            canvas.SetWindowToTarget(QRectF(0, 0, 1, 1));
            canvas.StartMeasuring();
            PlayWmfRecords(data, size, info.RecordsOffset, canvas);
            const QRectF drawn = canvas.MeasuredBounds();
            if (!drawn.isValid() || drawn.right() < 1 || drawn.bottom() < 1)
                return false;
            // The window starts at the origin even when the drawing does not: shapes from 20 to
            // 99.5 give a width of 100.
            window = QRectF(0, 0, std::ceil(drawn.right()), std::ceil(drawn.bottom()));
        }
        info.Frame = window;
        w = std::llround(window.width());
        h = std::llround(window.height());
    }
    // A mirrored frame has a negative side. The size takes its magnitude, while Frame keeps the
    // sign so that playback mirrors the picture.
    w = std::llabs(w);
    h = std::llabs(h);
    if (w <= 0 || h <= 0 || w > (1 << 30) || h > (1 << 30) || info.Frame.width() == 0 || info.Frame.height() == 0)
        return false;
    fitToPixelBound(w, h);
    info.Width = static_cast<int>(w);
    info.Height = static_cast<int>(h);
    return true;
}

QImage PlayMetafile(const std::uint8_t* data, std::size_t size, int width, int height)
{
    TMetafileInfo info;
    if (width <= 0 || height <= 0 ||
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > MaxMetafilePixels ||
        !ReadMetafileInfo(data, size, info))
        return QImage();
    try {
        QImage target(width, height, QImage::Format_RGB32);
        if (target.isNull())
            return QImage();
        target.fill(Qt::white);
        {
            // An EMF is scaled by the canvas frame. For a WMF the frame equals the target, which
            // makes that step an identity, and SetWindowToTarget does the scaling. The inner scope
            // ends the canvas, and its painter with it, before the image is returned.
            TMetafileCanvas canvas(target, info.Enhanced ? info.Frame : QRectF(0, 0, width, height));
            if (info.Enhanced) {
                PlayEmfRecords(data, size, canvas);
            } else {
                canvas.SetWindowToTarget(info.Frame);
                PlayWmfRecords(data, size, info.RecordsOffset, canvas);
            }
        }
        return target;
    } catch (const std::bad_alloc&) {
        return QImage();
    }
}
