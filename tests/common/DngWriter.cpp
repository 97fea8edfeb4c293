/*
 * Builds a DNG file in memory from an ordinary picture, with an optional preview, and can write it
 * to disk. WriteDng turns the scene into sensor samples, fills TDirectory objects with tags, and
 * works out from their sizes where each block will lie. Offsets are first added as zero and
 * patched with SetLong once the layout is known, then the blocks are appended in that same order.
 * Every tag must therefore be added before the sizes are taken, and a later change must not alter
 * a value's length.
 */
#include "common/DngWriter.h"

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include <QFile>

#include "imaging/JpegCodec.h"

namespace {

// These are TIFF's field type codes and are written to the file as they stand, so they cannot be
// renumbered.
enum : std::uint16_t { Byte = 1, Ascii = 2, Short = 3, Long = 4, Rational = 5, Undefined = 7, SRational = 10 };

// Used both to scale the samples and as the declared white level, so that full white in the scene
// reaches exactly the declared maximum.
constexpr std::uint16_t WhiteLevel = 16383;

// Writes the low byte first whatever the host's byte order, to agree with the "II" mark in the
// file header.
void put16(QByteArray& out, std::uint32_t v)
{
    out.append(static_cast<char>(v & 0xFF)).append(static_cast<char>((v >> 8) & 0xFF));
}

void put32(QByteArray& out, std::uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

struct TTag {
    std::uint16_t Tag;
    std::uint16_t Type;
    // Counts values, not bytes: three Shorts have a Count of 3 and a Value of 6 bytes.
    std::uint32_t Count;
    QByteArray Value;
};

// One image file directory; its pointer tags are filled once the layout is
// known.
class TDirectory {
public:
    void Add(std::uint16_t tag, std::uint16_t type, std::uint32_t count, QByteArray value)
    {
        // TIFF wants entries in ascending tag order. Inserting in place lets callers add in any
        // order, such as the camera tags that come after the picture tags in WriteDng. A repeated
        // tag is not merged.
        auto at = Tags.begin();
        while (at != Tags.end() && at->Tag < tag)
            ++at;
        Tags.insert(at, TTag {tag, type, count, std::move(value)});
    }
    void Shorts(std::uint16_t tag, const std::vector<std::uint32_t>& values)
    {
        QByteArray v;
        for (std::uint32_t x : values)
            put16(v, x);
        Add(tag, Short, static_cast<std::uint32_t>(values.size()), v);
    }
    void Longs(std::uint16_t tag, const std::vector<std::uint32_t>& values)
    {
        QByteArray v;
        for (std::uint32_t x : values)
            put32(v, x);
        Add(tag, Long, static_cast<std::uint32_t>(values.size()), v);
    }
    void Rationals(std::uint16_t tag, std::uint16_t type, const std::vector<std::pair<std::int32_t, std::int32_t>>& values)
    {
        QByteArray v;
        for (const auto& [n, d] : values) {
            put32(v, static_cast<std::uint32_t>(n));
            put32(v, static_cast<std::uint32_t>(d));
        }
        Add(tag, type, static_cast<std::uint32_t>(values.size()), v);
    }
    void Text(std::uint16_t tag, const QByteArray& text)
    {
        // TIFF counts the terminating zero as part of the text, hence the extra one.
        Add(tag, Ascii, static_cast<std::uint32_t>(text.size() + 1), text + '\0');
    }
    void Bytes(std::uint16_t tag, std::uint16_t type, const QByteArray& bytes)
    {
        Add(tag, type, static_cast<std::uint32_t>(bytes.size()), bytes);
    }
    void SetLong(std::uint16_t tag, std::uint32_t value)
    {
        // Replaces only the value, not the type or Count, so it suits tags added as a single Long.
        // The value stays four bytes, which keeps Size and all computed offsets valid. A tag that
        // is not present is ignored.
        for (TTag& t : Tags)
            if (t.Tag == tag) {
                t.Value.clear();
                put32(t.Value, value);
            }
    }

    std::uint32_t Size() const
    {
        // Two bytes for the entry count, 12 for each entry and four for the next-directory offset;
        // values over four bytes follow, rounded up to even. The preview directory has 11 tags and
        // one long value, three Shorts of 6 bytes: 2 + 132 + 4 + 6 = 144.
        std::uint32_t size = 2 + 12 * static_cast<std::uint32_t>(Tags.size()) + 4;
        for (const TTag& t : Tags)
            if (t.Value.size() > 4)
                size += static_cast<std::uint32_t>((t.Value.size() + 1) & ~1);
        return size;
    }

    QByteArray Serialize(std::uint32_t at) const
    {
        QByteArray entries, values;
        put16(entries, static_cast<std::uint32_t>(Tags.size()));
        // Value offsets count from the start of the file, so the argument must be the exact
        // position at which the result is placed. For 11 entries at 8, the values start at 146.
        std::uint32_t valueAt = at + 2 + 12 * static_cast<std::uint32_t>(Tags.size()) + 4;
        for (const TTag& t : Tags) {
            put16(entries, t.Tag);
            put16(entries, t.Type);
            put32(entries, t.Count);
            // Values of up to four bytes sit in the entry itself, padded with zeros at the end; a
            // longer one is replaced by its offset.
            if (t.Value.size() <= 4) {
                entries.append(t.Value).append(QByteArray(4 - t.Value.size(), '\0'));
            } else {
                put32(entries, valueAt + static_cast<std::uint32_t>(values.size()));
                values.append(t.Value);
                // This padding must match the rounding in Size, or everything after this directory
                // would shift away from its computed offset.
                if (values.size() % 2)
                    values.append('\0');
            }
        }
        // Zero ends the chain of directories; the sub and Exif directories are reached through
        // pointer tags instead.
        put32(entries, 0);
        return entries + values;
    }

private:
    std::vector<TTag> Tags;
};

double linear(std::uint8_t srgb)
{
    const double v = srgb / 255.0;
    // The sRGB curve is undone: a straight line near black and a power above it, so 0 gives 0.0
    // and 255 gives 1.0.
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// The scene sampled through an RGGB filter, 16-bit little-endian samples.
QByteArray mosaic(const TBitmap& scene)
{
    // A lookup table saves a power calculation per pixel; entry 0 is 0 and entry 255 is 16383.
    std::uint16_t table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<std::uint16_t>(std::lround(linear(static_cast<std::uint8_t>(i)) * WhiteLevel));
    QByteArray data;
    data.reserve(scene.Width() * scene.Height() * 2);
    for (int y = 0; y < scene.Height(); ++y) {
        const std::uint8_t* row = scene.Scanline(y);
        for (int x = 0; x < scene.Width(); ++x) {
            // Stored blue, green, red.
            const int channel = (y % 2 == 0) ? (x % 2 == 0 ? 2 : 1) : (x % 2 == 0 ? 1 : 0);
            // Even rows give red, green, red, and odd rows green, blue, green. This order must
            // agree with the pattern declared under tag 0x828E.
            put16(data, table[row[3 * x + channel]]);
        }
    }
    return data;
}

QByteArray rgbBytes(const TBitmap& picture)
{
    QByteArray data;
    for (int y = 0; y < picture.Height(); ++y) {
        const std::uint8_t* row = picture.Scanline(y);
        // Reverses the stored blue, green, red order and writes the rows without padding, so the
        // result is width * height * 3 bytes.
        for (int x = 0; x < picture.Width(); ++x)
            data.append(static_cast<char>(row[3 * x + 2])).append(static_cast<char>(row[3 * x + 1])).append(static_cast<char>(row[3 * x]));
    }
    return data;
}

void addSensorTags(TDirectory& d, const TDngOptions& o, std::uint32_t bytes)
{
    const TBitmap& scene = o.Scene;
    d.Longs(0x00FE, {0}); // NewSubFileType: the main picture
    // A positive declared size changes only the tags. The samples, rows per strip and byte count
    // still follow the scene, so the file can claim dimensions that its data does not have.
    d.Longs(0x0100, {static_cast<std::uint32_t>(o.DeclaredWidth > 0 ? o.DeclaredWidth : scene.Width())});
    d.Longs(0x0101, {static_cast<std::uint32_t>(o.DeclaredHeight > 0 ? o.DeclaredHeight : scene.Height())});
    d.Shorts(0x0102, {16});
    d.Shorts(0x0103, {1});
    d.Shorts(0x0106, {32803}); // colour filter array
    // Strip offset, zero until WriteDng patches it. One offset is enough because the rows per
    // strip equal the scene height, which makes the whole picture a single strip.
    d.Longs(0x0111, {0});
    d.Shorts(0x0115, {1});
    d.Longs(0x0116, {static_cast<std::uint32_t>(scene.Height())});
    d.Longs(0x0117, {bytes});
    d.Shorts(0x011C, {1});
    d.Shorts(0x828D, {2, 2});
    d.Bytes(0x828E, Byte, QByteArray("\x00\x01\x01\x02", 4)); // RGGB
    d.Longs(0xC61A, {0});          // BlackLevel
    d.Longs(0xC61D, {WhiteLevel}); // WhiteLevel
}

void addPreviewTags(TDirectory& d, const TBitmap& picture, bool jpeg, std::uint32_t bytes)
{
    d.Longs(0x00FE, {1}); // NewSubFileType: a reduced picture
    d.Longs(0x0100, {static_cast<std::uint32_t>(picture.Width())});
    d.Longs(0x0101, {static_cast<std::uint32_t>(picture.Height())});
    d.Shorts(0x0102, {8, 8, 8});
    // Compression 7 is JPEG and 1 is none; the next tag follows the same choice, with 6 for YCbCr
    // and 2 for RGB. Both must match the bytes WriteDng stores as preview.
    d.Shorts(0x0103, {jpeg ? 7u : 1u});
    d.Shorts(0x0106, {jpeg ? 6u : 2u});
    d.Longs(0x0111, {0});
    d.Shorts(0x0115, {3});
    d.Longs(0x0116, {static_cast<std::uint32_t>(picture.Height())});
    d.Longs(0x0117, {bytes});
    d.Shorts(0x011C, {1});
}

void addCameraTags(TDirectory& d, const TDngOptions& o)
{
    d.Text(0x010F, o.Make);
    d.Text(0x0110, o.Model);
    d.Shorts(0x0112, {static_cast<std::uint32_t>(o.Orientation)});
    d.Text(0x0131, "Mirel test DNG writer");
    d.Text(0x0132, o.DateTimeOriginal);
    d.Longs(0x8769, {0}); // Exif IFD
    d.Bytes(0xC612, Byte, QByteArray("\x01\x04\x00\x00", 4)); // DNGVersion 1.4
    d.Bytes(0xC613, Byte, QByteArray("\x01\x01\x00\x00", 4));
    d.Text(0xC614, o.Make + ' ' + o.Model);
    // XYZ (D65) to linear sRGB: the camera's colours are sRGB's.
    d.Rationals(0xC621, SRational,
                {{32406, 10000}, {-15372, 10000}, {-4986, 10000}, {-9689, 10000}, {18758, 10000}, {415, 10000},
                 {557, 10000}, {-2040, 10000}, {10570, 10000}});
    // Equal values say that a grey subject has equal red, green and blue samples, which holds
    // because mosaic applies no gain per channel.
    d.Rationals(0xC628, Rational, {{1, 1}, {1, 1}, {1, 1}}); // AsShotNeutral
    d.Shorts(0xC65A, {21});                                  // CalibrationIlluminant1: D65
}

TDirectory exifDirectory(const TDngOptions& o)
{
    TDirectory d;
    d.Rationals(0x829A, Rational, {{1, 125}});
    d.Rationals(0x829D, Rational, {{56, 10}});
    d.Shorts(0x8822, {3}); // aperture priority
    d.Shorts(0x8827, {200});
    // Undefined data has no terminating zero, so the four characters fit in the entry; Text would
    // add a fifth byte.
    d.Bytes(0x9000, Undefined, "0231");
    d.Text(0x9003, o.DateTimeOriginal);
    d.Text(0x9004, o.DateTimeOriginal);
    d.Rationals(0x920A, Rational, {{50, 1}});
    d.Text(0xA434, "Mirel 50mm F1.8");
    return d;
}

} // namespace

QByteArray WriteDng(const TDngOptions& o)
{
    const QByteArray sensor = mosaic(o.Scene);
    const bool jpeg = o.Preview == TDngPreview::JpegInIfd0 || o.Preview == TDngPreview::JpegInSubIfd;
    const QByteArray preview = o.Preview == TDngPreview::None ? QByteArray()
                               : jpeg                          ? EncodeJpeg(o.PreviewPicture, 90)
                                                               : rgbBytes(o.PreviewPicture);
    const std::uint32_t sensorBytes = static_cast<std::uint32_t>(sensor.size());
    const std::uint32_t previewBytes = static_cast<std::uint32_t>(preview.size());

    TDirectory first, sub, exif = exifDirectory(o);
    // Decides which directory describes which picture: with the preview in the first one, the
    // sensor data moves to the sub directory.
    const bool previewFirst = o.Preview == TDngPreview::JpegInIfd0 || o.Preview == TDngPreview::BitmapInIfd0;
    if (previewFirst) {
        addPreviewTags(first, o.PreviewPicture, jpeg, previewBytes);
        addSensorTags(sub, o, sensorBytes);
    } else {
        addSensorTags(first, o, sensorBytes);
        if (o.Preview == TDngPreview::JpegInSubIfd)
            addPreviewTags(sub, o.PreviewPicture, true, previewBytes);
    }
    addCameraTags(first, o);
    const bool hasSub = previewFirst || o.Preview == TDngPreview::JpegInSubIfd;
    // The pointer has to be added before Size is called, since its entry takes 12 bytes of the
    // first directory.
    if (hasSub)
        first.Longs(0x014A, {0});

    // Header, directories, preview, then the sensor data.
    const std::uint32_t firstAt = 8;
    // Each offset is the previous one plus that block's size: if the first directory takes 400
    // bytes, the sub directory starts at 408, and one of 144 bytes puts the Exif directory at 552.
    const std::uint32_t subAt = firstAt + first.Size();
    const std::uint32_t exifAt = subAt + (hasSub ? sub.Size() : 0);
    const std::uint32_t previewAt = exifAt + exif.Size();
    // Rounds an odd preview up, 1001 to 1002, which matches the zero byte appended after the
    // preview below.
    const std::uint32_t sensorAt = previewAt + ((previewBytes + 1) & ~1u);
    first.SetLong(0x8769, exifAt);
    if (hasSub)
        first.SetLong(0x014A, subAt);
    if (previewFirst) {
        first.SetLong(0x0111, previewAt);
        sub.SetLong(0x0111, sensorAt);
    } else {
        first.SetLong(0x0111, sensorAt);
        if (hasSub)
            sub.SetLong(0x0111, previewAt);
    }

    // The explicit length keeps the zero byte, which is the high half of TIFF's magic number 42.
    QByteArray file("II*\0", 4);
    put32(file, firstAt);
    file += first.Serialize(firstAt);
    if (hasSub)
        file += sub.Serialize(subAt);
    file += exif.Serialize(exifAt);
    file += preview;
    if (previewBytes % 2)
        file += '\0';
    file += sensor;
    return file;
}

bool WriteDngFile(const QString& path, const TDngOptions& options)
{
    QFile file(path);
    const QByteArray bytes = WriteDng(options);
    // A short write counts as failure too, and opening for writing empties an existing file first.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

TBitmap SplitScene(int width, int height)
{
    TBitmap scene(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = scene.Scanline(y);
        for (int x = 0; x < width; ++x) {
            // With an odd height the lower part gets the extra row: for 5, rows 0 and 1 are the
            // red top and rows 2 to 4 the dark blue bottom. The channels are set in the order
            // blue, green, red.
            const bool top = y < height / 2;
            row[3 * x] = top ? 40 : 120;
            row[3 * x + 1] = top ? 40 : 20;
            row[3 * x + 2] = top ? 220 : 20;
        }
    }
    return scene;
}
