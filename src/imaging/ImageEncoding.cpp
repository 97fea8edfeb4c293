/*
 * Turns bitmaps and QImages into picture file bytes. The EncodeImage overloads choose by MIME
 * type: BMP and GIF are assembled here, JPEG goes to EncodeJpeg, TIFF and PNG to Qt's writer. The
 * array encoders here signal failure with an empty array, which writeAll turns into false.
 * EncodeGif maps pixels to a 256-entry palette and hands the indices to TLzwWriter.
 * EncodeGifAnimation runs EncodeGif for each frame and cuts the results apart at fixed offsets, so
 * the byte layout of EncodeGif must not change without it.
 */
#include "imaging/ImageEncoding.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include <QBuffer>
#include <QImageWriter>
#include <QIODevice>

#include "effects/Bitmap.h"
#include "imaging/JpegCodec.h"

namespace {

void putLe16(QByteArray& out, unsigned v)
{
    out.append(static_cast<char>(v & 0xFF));
    out.append(static_cast<char>(v >> 8 & 0xFF));
}

void putLe32(QByteArray& out, std::uint32_t v)
{
    putLe16(out, v & 0xFFFF);
    putLe16(out, v >> 16);
}

QByteArray bmpHeaders(int width, int height, int bits, std::uint32_t imageBytes)
{
    QByteArray out;
    out.append("BM");
    // The file size covers the 14-byte file header, the 40-byte info header and the pixels; the
    // pixels therefore start at offset 54.
    putLe32(out, 14 + 40 + imageBytes);
    putLe32(out, 0);
    putLe32(out, 14 + 40);
    putLe32(out, 40);
    putLe32(out, static_cast<std::uint32_t>(width));
    // A positive height tells readers that the bottom row comes first, so both BMP encoders walk y
    // downwards.
    putLe32(out, static_cast<std::uint32_t>(height));
    putLe16(out, 1);
    putLe16(out, static_cast<unsigned>(bits));
    putLe32(out, 0);
    putLe32(out, imageBytes);
    putLe32(out, 3780); // 96 dpi in pixels per metre
    putLe32(out, 3780);
    putLe32(out, 0);
    putLe32(out, 0);
    return out;
}

QByteArray encodeBmp32(const QImage& image)
{
    const std::uint64_t bytes = std::uint64_t(image.width()) * 4 * image.height();
    // Keeps the total, headers included, within the 32-bit size fields.
    if (bytes > 0x7FFF0000u)
        return QByteArray();
    QByteArray out = bmpHeaders(image.width(), image.height(), 32, static_cast<std::uint32_t>(bytes));
    for (int y = image.height() - 1; y >= 0; --y)
        out.append(reinterpret_cast<const char*>(image.constScanLine(y)), image.width() * 4);
    return out;
}

// GIF LZW with a 4096-entry dictionary, codes packed least significant bit
// first into sub-blocks of up to 255 bytes.
class TLzwWriter {
public:
    explicit TLzwWriter(QByteArray& out) : FOut(out) {}

    void Encode(const std::vector<std::uint8_t>& indices)
    {
        const int minCodeSize = 8;
        const int clear = 1 << minCodeSize, end = clear + 1;
        FOut.append(static_cast<char>(minCodeSize));
        // Maps a known string plus one more byte to its code. Codes 0 to 255 are the bytes
        // themselves, 256 clears, 257 ends, and new strings start at 258.
        std::unordered_map<std::uint32_t, int> table;
        table.reserve(8192);
        int next = end + 1;
        int codeSize = minCodeSize + 1;
        write(clear, codeSize);
        if (indices.empty()) {
            write(end, codeSize);
            finish();
            return;
        }
        // prefix is the code of the longest known string matched so far. For 7, 7, 7 the loop
        // writes 7 and stores (7, 7) as 258; the next pair is found, so 258 is what remains to be
        // written after the loop.
        int prefix = indices[0];
        for (std::size_t i = 1; i < indices.size(); ++i) {
            const std::uint8_t c = indices[i];
            // The byte fills the low 8 bits, so different pairs never share a key.
            const std::uint32_t key = static_cast<std::uint32_t>(prefix) << 8 | c;
            const auto it = table.find(key);
            if (it != table.end()) {
                prefix = it->second;
                continue;
            }
            write(prefix, codeSize);
            if (next < 4096) {
                table.emplace(key, next);
                // Once entry 512 is stored, the next code may be 512 itself, which needs 10 bits
                // instead of 9. The width stops at 12.
                if (next == (1 << codeSize) && codeSize < 12)
                    ++codeSize;
                ++next;
            } else {
                // The dictionary is full: the clear code goes out at the old width, and only then
                // do table and width start over, in step with the reader.
                write(clear, codeSize);
                table.clear();
                next = end + 1;
                codeSize = minCodeSize + 1;
            }
            prefix = c;
        }
        write(prefix, codeSize);
        write(end, codeSize);
        finish();
    }

private:
    void write(int code, int size)
    {
        FBits |= static_cast<std::uint32_t>(code) << FCount;
        FCount += size;
        while (FCount >= 8) {
            byte(static_cast<std::uint8_t>(FBits & 0xFF));
            FBits >>= 8;
            FCount -= 8;
        }
    }
    void byte(std::uint8_t b)
    {
        // Sent on as soon as it is full, since the length byte in front of a sub-block cannot
        // exceed 255.
        FBlock[FBlockLen++] = static_cast<char>(b);
        if (FBlockLen == 255)
            flushBlock();
    }
    void flushBlock()
    {
        // An empty block must not be written here, because a length of 0 marks the end of the
        // data.
        if (FBlockLen == 0)
            return;
        FOut.append(static_cast<char>(FBlockLen));
        FOut.append(FBlock, FBlockLen);
        FBlockLen = 0;
    }
    void finish()
    {
        // The last bits go out as one byte whose unused high bits are zero.
        if (FCount > 0)
            byte(static_cast<std::uint8_t>(FBits & 0xFF));
        FBits = 0;
        FCount = 0;
        flushBlock();
        FOut.append('\0');
    }

    QByteArray& FOut;
    // Bits not yet written, oldest lowest. At most 7 stay behind between calls, so adding a 12-bit
    // code uses no more than 19 of the 32.
    std::uint32_t FBits = 0;
    int FCount = 0;
    char FBlock[255];
    int FBlockLen = 0;
};

bool writeAll(QIODevice& out, const QByteArray& bytes)
{
    // An empty array counts as failure, because that is how the encoders report one; a short write
    // fails too.
    return !bytes.isEmpty() && out.write(bytes) == bytes.size();
}

bool writeWithQt(const QImage& image, const char* format, QIODevice& out)
{
    QImageWriter writer(&out, format);
    return writer.write(image);
}

} // namespace

QByteArray EncodeBmp24(const TBitmap& bitmap)
{
    const std::uint64_t bytes = static_cast<std::uint64_t>(bitmap.BytesPerLine()) * bitmap.Height();
    if (bitmap.Empty() || bytes > 0x7FFF0000u)
        return QByteArray();
    QByteArray out = bmpHeaders(bitmap.Width(), bitmap.Height(), 24, static_cast<std::uint32_t>(bytes));
    out.reserve(out.size() + static_cast<qsizetype>(bytes));
    const std::size_t rowBytes = static_cast<std::size_t>(bitmap.Width()) * 3;
    // Fills the row up to BytesPerLine, the length the size field was computed from: at width 5
    // and 16 bytes per line, one zero byte follows the 15 colour bytes.
    const QByteArray padding(bitmap.BytesPerLine() - static_cast<int>(rowBytes), '\0');
    for (int y = bitmap.Height() - 1; y >= 0; --y) {
        out.append(reinterpret_cast<const char*>(bitmap.Scanline(y)), static_cast<qsizetype>(rowBytes));
        out.append(padding);
    }
    return out;
}

QByteArray EncodeGif(const QImage& source)
{
    // GIF stores width and height in 16 bits.
    if (source.isNull() || source.width() > 0xFFFF || source.height() > 0xFFFF)
        return QByteArray();
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width(), h = image.height();
    bool transparent = false;
    // Numbers the opaque colours in order of first appearance, to serve as the exact palette.
    std::unordered_map<QRgb, std::uint8_t> exact;
    bool fits = true;
    for (int y = 0; y < h && fits; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            if (qAlpha(row[x]) < 128) {
                transparent = true;
                continue;
            }
            const QRgb c = row[x] | 0xFF000000u;
            if (exact.count(c))
                continue;
            // Stops at 255 colours so that index 255 stays free for transparent pixels.
            if (exact.size() >= 255) {
                fits = false;
                break;
            }
            exact.emplace(c, static_cast<std::uint8_t>(exact.size()));
        }
    }
    std::vector<QRgb> palette(256, qRgb(0, 0, 0));
    int transparentIndex = 255;
    if (fits) {
        for (const auto& entry : exact)
            palette[entry.second] = entry.first;
    } else {
        // Too many colours: a fixed cube of six levels per channel takes over, at index 36 * red +
        // 6 * green + blue. It fills 0 to 215, so 216 becomes the transparent index.
        for (int i = 0; i < 216; ++i)
            palette[i] = qRgb(i / 36 * 51, i / 6 % 6 * 51, i % 6 * 51);
        transparentIndex = 216;
    }
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        std::uint8_t* out = indices.data() + static_cast<std::size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            // In the cube, a channel goes to the nearest multiple of 51: red 130 gives (130 + 25)
            // / 51 = 3, which is shown as 153.
            const QRgb c = row[x];
            if (qAlpha(c) < 128)
                out[x] = static_cast<std::uint8_t>(transparentIndex);
            else if (fits)
                out[x] = exact[c | 0xFF000000u];
            else
                out[x] = static_cast<std::uint8_t>((qRed(c) + 25) / 51 * 36 + (qGreen(c) + 25) / 51 * 6 +
                                                   (qBlue(c) + 25) / 51);
        }
    }
    QByteArray out("GIF89a");
    putLe16(out, static_cast<unsigned>(w));
    putLe16(out, static_cast<unsigned>(h));
    // Announces a global colour table of 256 entries, which is why the whole palette is written
    // even when few colours are used.
    out.append(static_cast<char>(0xF7));
    out.append('\0');
    out.append('\0');
    for (QRgb c : palette) {
        out.append(static_cast<char>(qRed(c)));
        out.append(static_cast<char>(qGreen(c)));
        out.append(static_cast<char>(qBlue(c)));
    }
    if (transparent) {
        // The graphic control extension names the transparent index and has to precede the image
        // it applies to.
        out.append("\x21\xF9\x04\x01\x00\x00", 6);
        out.append(static_cast<char>(transparentIndex));
        out.append('\0');
    }
    out.append('\x2C');
    putLe16(out, 0);
    putLe16(out, 0);
    putLe16(out, static_cast<unsigned>(w));
    putLe16(out, static_cast<unsigned>(h));
    out.append('\0');
    TLzwWriter(out).Encode(indices);
    out.append('\x3B');
    return out;
}

bool EncodeImage(const QString& mimeType, const TBitmap& bitmap, QIODevice& out)
{
    if (bitmap.Empty())
        return false;
    if (mimeType == QLatin1String("image/bmp"))
        return writeAll(out, EncodeBmp24(bitmap));
    if (mimeType == QLatin1String("image/jpeg"))
        return writeAll(out, EncodeJpeg(bitmap, 90));
    const QImage view = bitmap.AsQImage();
    if (mimeType == QLatin1String("image/gif"))
        return writeAll(out, EncodeGif(view));
    if (mimeType == QLatin1String("image/tiff"))
        return writeWithQt(view.convertToFormat(QImage::Format_RGB888), "tiff", out);
    if (mimeType == QLatin1String("image/png"))
        return writeWithQt(view, "png", out);
    return false;
}

bool EncodeImage(const QString& mimeType, const QImage& image, QIODevice& out)
{
    if (image.isNull())
        return false;
    if (mimeType == QLatin1String("image/bmp"))
        return writeAll(out, encodeBmp32(image.convertToFormat(QImage::Format_ARGB32)));
    if (mimeType == QLatin1String("image/jpeg"))
        return writeAll(out, EncodeJpeg(image, 90));
    if (mimeType == QLatin1String("image/gif"))
        return writeAll(out, EncodeGif(image));
    if (mimeType == QLatin1String("image/tiff"))
        return writeWithQt(image, "tiff", out);
    if (mimeType == QLatin1String("image/png"))
        return writeWithQt(image, "png", out);
    return false;
}

QByteArray EncodeGifAnimation(const std::vector<QImage>& frames, const std::vector<int>& delays)
{
    if (frames.empty())
        return QByteArray();
    const QSize size = frames.front().size();
    // Header, screen descriptor and colour table of a one-picture GIF come
    // first (13 + 768 bytes); each frame is its image block with the table
    // moved into it as a local table.
    constexpr int headBytes = 13 + 768;
    QByteArray out;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // The frames share one screen size, so a frame of another size fails the whole animation.
        if (frames[i].size() != size)
            return QByteArray();
        const QByteArray single = EncodeGif(frames[i]);
        if (single.size() <= headBytes + 1)
            return QByteArray();
        if (i == 0) {
            out = single.left(13);
            out[10] = '\0'; // no global colour table
            // The looping extension; its count of 0 means repeat without end.
            out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
        }
        // Drops the header, the table and the closing 0x3B byte, leaving the image block and the
        // control extension that may precede it.
        QByteArray image = single.mid(headBytes, single.size() - headBytes - 1);
        // The first 0x2C is the image separator: the extension in front holds no such byte, its
        // index being 255 or 216.
        if (!image.startsWith('\x2C'))
            image = image.mid(image.indexOf('\x2C'));
        // Byte 9 of the image descriptor holds its flags: 0x87 announces a local table of 256
        // entries, which must follow directly, at offset 10.
        image[9] = static_cast<char>(0x87);
        image.insert(10, single.mid(13, 768));
        // A missing or negative delay leaves the frame without a control extension.
        if (i < delays.size() && delays[i] >= 0) {
            // Hundredths of a second, capped to 16 bits and stored low byte first: 300 becomes 2C
            // 01.
            const int delay = std::min(delays[i], 0xFFFF);
            out.append("\x21\xF9\x04\x00", 4);
            out.append(static_cast<char>(delay & 0xFF));
            out.append(static_cast<char>(delay >> 8));
            out.append("\x00\x00", 2);
        }
        out.append(image);
    }
    out.append('\x3B');
    return out;
}
