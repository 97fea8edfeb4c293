#include "ImagingTestSupport.h"

#include <cstdlib>

#include <QImage>

#include "imaging/ImageEncoding.h"

QByteArray AnimatedGif(const std::vector<std::uint32_t>& colours, const std::vector<std::uint16_t>& delays, int width,
                       int height)
{
    // Each frame is cut out of a one-picture GIF of our own writer: the
    // header and colour table (13 + 768 bytes), then the image block.
    QByteArray out;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        QImage frame(width, height, QImage::Format_ARGB32);
        frame.fill(QColor::fromRgb(static_cast<QRgb>(colours[i] | 0xFF000000u)));
        const QByteArray single = EncodeGif(frame);
        if (i == 0)
            out = single.left(13 + 768);
        // Each frame keeps its own colour table.
        const QByteArray table = single.mid(13, 768);
        QByteArray image = single.mid(13 + 768, single.size() - 13 - 768 - 1);
        image[9] = static_cast<char>(0x87); // local colour table of 256 entries
        image.insert(10, table);
        const std::uint16_t delay = i < delays.size() ? delays[i] : 0;
        out.append("\x21\xF9\x04\x00", 4);
        out.append(static_cast<char>(delay & 0xFF));
        out.append(static_cast<char>(delay >> 8));
        out.append("\x00\x00", 2);
        out.append(image);
    }
    out.append('\x3B');
    return out;
}

QByteArray WithJpegSize(const QByteArray& jpeg, int width, int height)
{
    QByteArray out = jpeg;
    for (int i = 2; i + 9 < out.size(); ++i) {
        const auto marker = static_cast<std::uint8_t>(out[i + 1]);
        if (static_cast<std::uint8_t>(out[i]) == 0xFF && (marker == 0xC0 || marker == 0xC1 || marker == 0xC2)) {
            out[i + 5] = static_cast<char>(height >> 8);
            out[i + 6] = static_cast<char>(height & 0xFF);
            out[i + 7] = static_cast<char>(width >> 8);
            out[i + 8] = static_cast<char>(width & 0xFF);
            break;
        }
        if (static_cast<std::uint8_t>(out[i]) == 0xFF && marker >= 0xE0 && marker <= 0xFE) {
            const int length = (static_cast<std::uint8_t>(out[i + 2]) << 8) | static_cast<std::uint8_t>(out[i + 3]);
            i += 1 + length;
        }
    }
    return out;
}

double MeanDifference(const TBitmap& a, const TBitmap& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.Empty())
        return 255;
    double sum = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < 3 * a.Width(); ++x)
            sum += std::abs(a.Scanline(y)[x] - b.Scanline(y)[x]);
    return sum / (3.0 * a.Width() * a.Height());
}

QByteArray WithBrokenHuffmanTable(const QByteArray& jpeg)
{
    QByteArray bytes = jpeg;
    const qsizetype dht = bytes.indexOf(QByteArray("\xFF\xC4", 2));
    if (dht < 0 || dht + 5 + 16 > bytes.size())
        return bytes;
    // The sixteen code counts follow the length and the class/id byte. Two
    // one-bit codes leave none free; the total stays the same, so the table
    // still reads.
    auto* counts = reinterpret_cast<unsigned char*>(bytes.data() + dht + 5);
    for (int length = 1; length < 16 && counts[0] < 2; ++length) {
        while (counts[length] > 0 && counts[0] < 2) {
            --counts[length];
            ++counts[0];
        }
    }
    return bytes;
}
