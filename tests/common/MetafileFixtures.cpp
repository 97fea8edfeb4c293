/*
 * Builds EMF and WMF metafiles in memory as arrays of 32-bit or 16-bit words. TEmfWriter gathers
 * records, and its Bytes puts the header and the end record round them; WmfBytes does the same for
 * a finished list. The other functions choose the drawing and, where the header needs other
 * values, patch the finished bytes at fixed offsets. Words are copied out in the host's byte
 * order, so the host must be little-endian.
 */
#include "common/MetafileFixtures.h"

#include <cstring>
#include <random>

// The size field counts bytes, its own and the type's included: three parameters give 8 + 4 * 3 =
// 20.
void TEmfWriter::Record(std::uint32_t type, const std::vector<std::uint32_t>& params)
{
    Words.push_back(type);
    Words.push_back(static_cast<std::uint32_t>(8 + 4 * params.size()));
    Words.insert(Words.end(), params.begin(), params.end());
    ++Records;
}

// Rounds the body up to whole words with zero bytes: 5 bytes become 2 words, a record of 16 bytes.
void TEmfWriter::RecordBytes(std::uint32_t type, const QByteArray& body)
{
    std::vector<std::uint32_t> params((body.size() + 3) / 4, 0);
    std::memcpy(params.data(), body.constData(), static_cast<std::size_t>(body.size()));
    Record(type, params);
}

QByteArray TEmfWriter::Bytes(int width, int height) const
{
    std::vector<std::uint32_t> all;
    const auto frameW = static_cast<std::uint32_t>(static_cast<long long>(width) * 2540 / 96);
    const auto frameH = static_cast<std::uint32_t>(static_cast<long long>(height) * 2540 / 96);
    // 22 words, 88 bytes. Bounds are inclusive, hence width - 1, so both sides must be at least 1.
    // The frame is in hundredths of a millimetre: 100 pixels give 254000 / 96 = 2645. A device of
    // 960 pixels over 254 mm (10 inches) makes the 96 dpi.
    std::vector<std::uint32_t> header = {1, 88, 0, 0, static_cast<std::uint32_t>(width - 1),
                                         static_cast<std::uint32_t>(height - 1), 0, 0, frameW, frameH,
                                         0x464D4520, 0x10000, 0, 0, 16, 0, 0, 0,
                                         960, 960, 254, 254};
    all = header;
    all.insert(all.end(), Words.begin(), Words.end());
    const std::vector<std::uint32_t> eof = {14, 20, 0, 16, 20};
    all.insert(all.end(), eof.begin(), eof.end());
    // Known only once the end record is in: with no records, 22 + 5 words make 108 bytes and the
    // count is 2.
    all[12] = static_cast<std::uint32_t>(all.size() * 4);
    all[13] = static_cast<std::uint32_t>(Records + 2);
    return QByteArray(reinterpret_cast<const char*>(all.data()), static_cast<qsizetype>(all.size() * 4));
}

// Each record's length counts 16-bit words, its own two included: {0x012D, 0} is 4 long. The total
// in the header leaves out the placeable header.
QByteArray WmfBytes(const std::vector<std::vector<std::uint16_t>>& records, int inch, int right, int bottom)
{
    std::vector<std::uint16_t> words;
    for (const auto& r : records) {
        const std::uint32_t size = static_cast<std::uint32_t>(r.size() + 2);
        words.push_back(static_cast<std::uint16_t>(size & 0xFFFF));
        words.push_back(static_cast<std::uint16_t>(size >> 16));
        words.insert(words.end(), r.begin(), r.end());
    }
    words.insert(words.end(), {3, 0, 0});
    std::vector<std::uint16_t> header = {1, 9, 0x300, 0, 0, 4, 0, 0, 0};
    const std::uint32_t total = static_cast<std::uint32_t>(header.size() + words.size());
    header[3] = static_cast<std::uint16_t>(total & 0xFFFF);
    header[4] = static_cast<std::uint16_t>(total >> 16);
    QByteArray out;
    if (inch > 0) {
        std::vector<std::uint16_t> placeable = {0xCDD7, 0x9AC6, 0, 0, 0, static_cast<std::uint16_t>(right),
                                                static_cast<std::uint16_t>(bottom), static_cast<std::uint16_t>(inch),
                                                0, 0, 0};
        // The checksum is the XOR of the ten words before it.
        std::uint16_t sum = 0;
        for (int i = 0; i < 10; ++i)
            sum ^= placeable[static_cast<std::size_t>(i)];
        placeable[10] = sum;
        out.append(reinterpret_cast<const char*>(placeable.data()), 22);
    }
    out.append(reinterpret_cast<const char*>(header.data()), 18);
    out.append(reinterpret_cast<const char*>(words.data()), static_cast<qsizetype>(words.size() * 2));
    return out;
}

QByteArray WmfOfBox(int width, int height)
{
    const auto right = static_cast<std::uint16_t>(width);
    const auto bottom = static_cast<std::uint16_t>(height);
    // WMF parameters run backwards: bottom, right, top, left. Objects are selected by order of
    // creation, pen 0 and brush 1.
    return WmfBytes({{0x02FA, 5, 0, 0, 0, 0}, // CREATEPENINDIRECT null
                     {0x012D, 0},
                     {0x02FC, 0, 0, 0, 0},    // CREATEBRUSHINDIRECT black
                     {0x012D, 1},
                     {0x041B, bottom, static_cast<std::uint16_t>(right / 2), 0, 0}}, // RECTANGLE
                    96, right, bottom);
}

QByteArray EmfOfFrame(std::uint32_t right, std::uint32_t bottom)
{
    // Device units of the reference device (96 dpi) per hundredth of a
    // millimetre.
    const double perFrameUnit = 96.0 / 2540;
    const auto deviceRight = static_cast<std::uint32_t>(right * perFrameUnit);
    const auto deviceBottom = static_cast<std::uint32_t>(bottom * perFrameUnit);
    TEmfWriter emf;
    emf.Record(37, {0x80000008u}); // SELECTOBJECT: the null pen
    emf.Record(37, {0x80000004u}); // the black brush
    emf.Record(43, {0, 0, deviceRight / 2, deviceBottom});
    QByteArray bytes = emf.Bytes(100, 100);
    // Bounds (pixels), then frame.
    const std::uint32_t box[] = {deviceRight, deviceBottom, 0, 0, right, bottom};
    // Byte 16 starts the bounds' right and bottom, and the frame follows. For right = 10000 the
    // bounds get 377 (377.95 cut) and the rectangle ends at 188.
    std::memcpy(bytes.data() + 16, box, sizeof box);
    return bytes;
}

QByteArray RandomPolygonWmf(int polygons, int points, int inch)
{
    std::mt19937 random(25);
    std::uniform_int_distribution<int> coordinate(0, 0xFFFF);
    std::vector<std::vector<std::uint16_t>> records = {
        {0x02FC, 0, 0xFF00, 0, 0}, // CREATEBRUSHINDIRECT green
        {0x012D, 0},               // SELECTOBJECT
    };
    for (int p = 0; p < polygons; ++p) {
        std::vector<std::uint16_t> polygon = {0x0324, static_cast<std::uint16_t>(points)};
        for (int i = 0; i < 2 * points; ++i)
            polygon.push_back(static_cast<std::uint16_t>(coordinate(random)));
        records.push_back(std::move(polygon));
    }
    // The box runs from -32768 to 32767 in both directions.
    QByteArray bytes = WmfBytes(records, inch, 0x7FFF, 0x7FFF);
    // WmfBytes leaves left and top at 0, so both become -32768 here and the checksum is made anew.
    // Offsets 6, 8 and 20 lie in the placeable header, so inch must be above 0.
    const std::uint16_t corner = 0x8000;
    std::memcpy(bytes.data() + 6, &corner, 2);
    std::memcpy(bytes.data() + 8, &corner, 2);
    std::uint16_t sum = 0;
    for (int i = 0; i < 10; ++i) {
        std::uint16_t word;
        std::memcpy(&word, bytes.constData() + 2 * i, 2);
        sum ^= word;
    }
    std::memcpy(bytes.data() + 20, &sum, 2);
    return bytes;
}

QByteArray RandomClipEmf(int side, int points, int mode)
{
    const auto s = static_cast<std::uint32_t>(side);
    TEmfWriter emf;
    emf.Record(37, {0x80000008u});       // SELECTOBJECT: the null pen
    // Handle 0 is the metafile itself, so created objects count from 1.
    emf.Record(39, {1, 0, 0x0000FF, 0}); // CREATEBRUSHINDIRECT red
    emf.Record(37, {1});
    emf.Record(43, {0, 0, s / 4, s});    // RECTANGLE
    std::mt19937 random(25);
    std::uniform_int_distribution<std::uint32_t> coordinate(0, s - 1);
    std::vector<std::uint32_t> polygon = {0, 0, s, s, static_cast<std::uint32_t>(points)};
    // x goes in the low 16 bits, y in the high ones.
    for (int i = 0; i < points; ++i)
        polygon.push_back(coordinate(random) | coordinate(random) << 16);
    emf.Record(59, {});      // BEGINPATH
    emf.Record(86, polygon); // POLYGON16
    emf.Record(60, {});      // ENDPATH
    emf.Record(67, {static_cast<std::uint32_t>(mode)}); // SELECTCLIPPATH
    emf.Record(39, {2, 0, 0xFF0000, 0});                // CREATEBRUSHINDIRECT blue
    emf.Record(37, {2});
    emf.Record(43, {0, 0, s, s});
    return emf.Bytes(side, side);
}
