#include "imaging/ExifInPlace.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "imaging/GdipTypes.h"

namespace {

constexpr std::uint16_t TypeAscii = 2;
constexpr std::uint16_t TypeShort = 3;
constexpr std::uint16_t TypeLong = 4;
constexpr std::uint16_t TypeRational = 5;
constexpr std::uint16_t TypeIfd = 13;

constexpr std::uint16_t TagExifIfd = 0x8769;

// The TIFF structure of the EXIF segment, read and written in the file's
// byte order. Size is the structure's size as read; values added later go
// after it.
class TTiffView {
public:
    explicit TTiffView(QByteArray& bytes)
        : Size(bytes.size())
        , Bytes(bytes)
    {
    }

    bool ReadHeader(std::uint32_t& ifd0)
    {
        if (Size < 8)
            return false;
        if (Bytes[0] == 'I' && Bytes[1] == 'I')
            Little = true;
        else if (Bytes[0] == 'M' && Bytes[1] == 'M')
            Little = false;
        else
            return false;
        if (U16(2) != 42)
            return false;
        ifd0 = U32(4);
        return true;
    }

    // Offset of the one entry of Tag in the IFD at Ifd; -1 when the IFD is
    // damaged, the tag is missing or it occurs more than once (readers may
    // then take either).
    qsizetype FindEntry(std::uint32_t ifd, std::uint16_t tag) const
    {
        if (qsizetype(ifd) + 2 > Size || ifd < 8)
            return -1;
        const std::uint16_t count = U16(ifd);
        if (qsizetype(ifd) + 2 + qsizetype(count) * 12 > Size)
            return -1;
        qsizetype found = -1;
        for (std::uint16_t i = 0; i < count; ++i) {
            const qsizetype entry = qsizetype(ifd) + 2 + qsizetype(i) * 12;
            if (U16(entry) != tag)
                continue;
            if (found >= 0)
                return -1;
            found = entry;
        }
        return found;
    }

    // Room for Length bytes after everything there is, on an even offset
    // as TIFF values start.
    qsizetype Append(qsizetype length)
    {
        if (Bytes.size() % 2 != 0)
            Bytes.append('\0');
        const qsizetype at = Bytes.size();
        Bytes.append(QByteArray(length, '\0'));
        return at;
    }

    std::uint16_t U16(qsizetype at) const
    {
        const std::uint16_t b0 = byte(at), b1 = byte(at + 1);
        return Little ? std::uint16_t(b0 | (b1 << 8)) : std::uint16_t((b0 << 8) | b1);
    }
    std::uint32_t U32(qsizetype at) const
    {
        const std::uint32_t b0 = byte(at), b1 = byte(at + 1), b2 = byte(at + 2), b3 = byte(at + 3);
        return Little ? (b0 | (b1 << 8) | (b2 << 16) | (b3 << 24)) : ((b0 << 24) | (b1 << 16) | (b2 << 8) | b3);
    }
    void Put16(qsizetype at, std::uint16_t value)
    {
        Bytes[at + (Little ? 0 : 1)] = static_cast<char>(value & 0xFF);
        Bytes[at + (Little ? 1 : 0)] = static_cast<char>(value >> 8);
    }
    void Put32(qsizetype at, std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            Bytes[at + (Little ? i : 3 - i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    void PutBytes(qsizetype at, const QByteArray& bytes) { Bytes.replace(at, bytes.size(), bytes); }
    void Clear(qsizetype at, qsizetype length) { Bytes.replace(at, length, QByteArray(length, '\0')); }

    const qsizetype Size;
    bool Little = true;

private:
    std::uint16_t byte(qsizetype at) const { return static_cast<unsigned char>(Bytes[at]); }

    QByteArray& Bytes;
};

// Bytes per value of a TIFF type; 0 for a type unknown to TIFF, whose
// slot cannot be told.
std::uint32_t typeSize(std::uint16_t type)
{
    switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: case 13: return 4;
    case 5: case 10: case 12: return 8;
    default: return 0;
    }
}

// One changed item: where it lives and what it becomes. ASCII items hold
// their bytes, the others the 16- or 32-bit units that are written in the
// file's byte order.
struct TPatch {
    std::uint32_t Ifd = 0; // 0: IFD0, 1: the Exif IFD
    std::uint16_t Tag = 0;
    std::uint16_t Type = 0;
    std::uint32_t Count = 0;
    QByteArray Ascii;
    std::vector<std::uint32_t> Words;
};

// The value as our reader gives it back: little-endian.
QByteArray littleEndianValue(const TPatch& patch)
{
    if (patch.Type == TypeAscii)
        return patch.Ascii;
    QByteArray bytes;
    const int width = patch.Type == TypeShort ? 2 : 4;
    for (const std::uint32_t word : patch.Words)
        for (int i = 0; i < width; ++i)
            bytes.append(static_cast<char>((word >> (8 * i)) & 0xFF));
    return bytes;
}

std::vector<TPatch> patchesOf(const TExifChanges& changes)
{
    std::vector<TPatch> patches;
    const auto ascii = [&](std::uint32_t ifd, std::uint16_t tag, const std::optional<QString>& text) {
        if (!text)
            return;
        TPatch patch;
        patch.Ifd = ifd;
        patch.Tag = tag;
        patch.Type = TypeAscii;
        patch.Ascii = ExifAsciiValue(*text);
        patch.Count = static_cast<std::uint32_t>(patch.Ascii.size());
        patches.push_back(patch);
    };
    ascii(0, PropertyTagEquipMake, changes.Make);
    ascii(0, PropertyTagEquipModel, changes.Model);
    ascii(1, PropertyTagExifDTOrig, changes.DateTimeOriginal);
    if (changes.Orientation) {
        TPatch patch;
        patch.Tag = PropertyTagOrientation;
        patch.Type = TypeShort;
        patch.Count = 1;
        patch.Words = {*changes.Orientation};
        patches.push_back(patch);
    }
    if (changes.FocalLength) {
        TPatch patch;
        patch.Ifd = 1;
        patch.Tag = PropertyTagExifFocalLength;
        patch.Type = TypeRational;
        patch.Count = 1;
        patch.Words = {changes.FocalLength->first, changes.FocalLength->second};
        patches.push_back(patch);
    }
    return patches;
}

// Where the first EXIF segment's TIFF structure starts in Jpeg, and its size;
// false when the markers before the picture data hold none.
bool findExifTiff(const QByteArray& jpeg, qsizetype& start, qsizetype& size)
{
    const auto* p = reinterpret_cast<const unsigned char*>(jpeg.constData());
    const qsizetype length = jpeg.size();
    if (length < 4 || p[0] != 0xFF || p[1] != 0xD8)
        return false;
    qsizetype pos = 2;
    while (pos + 3 < length) {
        if (p[pos] != 0xFF)
            return false;
        while (pos + 1 < length && p[pos + 1] == 0xFF)
            ++pos; // fill bytes
        if (pos + 3 >= length)
            return false;
        const unsigned char marker = p[pos + 1];
        if (marker == 0xDA || marker == 0xD9)
            return false;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos += 2;
            continue;
        }
        const qsizetype segment = (qsizetype(p[pos + 2]) << 8) | p[pos + 3];
        if (segment < 2 || pos + 2 + segment > length)
            return false;
        if (marker == 0xE1 && segment >= 2 + 6 + 8 && std::memcmp(p + pos + 4, "Exif\0\0", 6) == 0) {
            start = pos + 4 + 6;
            size = segment - 2 - 6;
            return true;
        }
        pos += 2 + segment;
    }
    return false;
}

} // namespace

bool PatchExifInPlace(const QByteArray& jpeg, const TExifChanges& changes, QByteArray& result)
{
    result.clear();
    const std::vector<TPatch> patches = patchesOf(changes);
    qsizetype start = 0;
    qsizetype size = 0;
    if (patches.empty() || !findExifTiff(jpeg, start, size))
        return false;

    QByteArray block = jpeg.mid(start, size);
    TTiffView tiff(block);
    std::uint32_t ifds[2] = {0, 0};
    if (!tiff.ReadHeader(ifds[0]))
        return false;
    bool exifIfdRead = false;

    for (const TPatch& patch : patches) {
        if (patch.Ifd == 1 && !exifIfdRead) {
            const qsizetype pointer = tiff.FindEntry(ifds[0], TagExifIfd);
            if (pointer < 0 || (tiff.U16(pointer + 2) != TypeLong && tiff.U16(pointer + 2) != TypeIfd) ||
                tiff.U32(pointer + 4) != 1)
                return false;
            ifds[1] = tiff.U32(pointer + 8);
            exifIfdRead = true;
        }
        const qsizetype entry = tiff.FindEntry(ifds[patch.Ifd], patch.Tag);
        if (entry < 0)
            return false;
        const std::uint16_t oldType = tiff.U16(entry + 2);
        const std::uint32_t oldCount = tiff.U32(entry + 4);
        if (typeSize(oldType) == 0 || oldCount > std::uint32_t(size))
            return false;
        const qsizetype oldBytes = qsizetype(oldCount) * typeSize(oldType);
        const qsizetype newBytes = qsizetype(patch.Count) * typeSize(patch.Type);
        // Values of up to four bytes stand in the entry itself, longer ones
        // where its offset points.
        const qsizetype oldAt = oldBytes <= 4 ? entry + 8 : qsizetype(tiff.U32(entry + 8));
        if (oldBytes > 4 && (oldAt < 8 || oldAt + oldBytes > size))
            return false;
        // The old value goes, so that a changed or cleared text leaves
        // nothing of itself behind.
        tiff.Clear(oldAt, oldBytes);
        qsizetype newAt = oldAt;
        if (newBytes <= 4) {
            newAt = entry + 8;
            tiff.Clear(newAt, 4);
        } else if (newBytes > oldBytes || oldBytes <= 4) {
            // A value that does not fit its slot goes after everything else,
            // so that nothing the maker notes may point at moves.
            newAt = tiff.Append(newBytes);
            tiff.Put32(entry + 8, static_cast<std::uint32_t>(newAt));
        }
        tiff.Put16(entry + 2, patch.Type);
        tiff.Put32(entry + 4, patch.Count);
        if (patch.Type == TypeAscii) {
            tiff.PutBytes(newAt, patch.Ascii);
        } else {
            for (std::size_t i = 0; i < patch.Words.size(); ++i) {
                if (patch.Type == TypeShort)
                    tiff.Put16(newAt + qsizetype(i) * 2, static_cast<std::uint16_t>(patch.Words[i]));
                else
                    tiff.Put32(newAt + qsizetype(i) * 4, patch.Words[i]);
            }
        }
    }
    // The segment's length counts its two length bytes and the EXIF header.
    const qsizetype segment = 2 + 6 + block.size();
    if (segment > 0xFFFF)
        return false;

    // Read back as a reader would: every written item with its new value.
    TExifBlock items;
    if (!ReadExifBlock(block.constData(), std::size_t(block.size()), items))
        return false;
    for (const TPatch& patch : patches) {
        const QByteArray expected = littleEndianValue(patch);
        bool found = false;
        for (const TPropertyItem& item : items.Items) {
            if (item.Id == patch.Tag) {
                found = item.Type == patch.Type && item.Value == expected;
                break;
            }
        }
        if (!found)
            return false;
    }

    result.reserve(jpeg.size() + block.size() - size);
    result.append(jpeg.constData(), start);
    result.append(block);
    result.append(jpeg.constData() + start + size, jpeg.size() - start - size);
    if (block.size() != size) {
        const qsizetype lengthAt = start - 6 - 2;
        result[lengthAt] = static_cast<char>(segment >> 8);
        result[lengthAt + 1] = static_cast<char>(segment & 0xFF);
    }
    return true;
}
