#include "imaging/ExifData.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>

#include <exiv2/exiv2.hpp>

namespace {

void initialiseExiv2()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // exiv2 writes warnings about damaged files to stderr by default.
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
    });
}

// IFD1 (the thumbnail's directory) shares its tag numbers with IFD0; these
// are the ids its items are known by.
std::uint32_t thumbnailIfdId(std::uint16_t tag)
{
    switch (tag) {
    case 0x0100: return 0x5020;
    case 0x0101: return 0x5021;
    case 0x0103: return 0x5023;
    case 0x0112: return 0x5029;
    case 0x011A: return 0x502D;
    case 0x011B: return 0x502E;
    case 0x0128: return 0x5030;
    default: return 0;
    }
}

// The id of a datum, 0 for the ones left out (maker notes, sub-images).
std::uint32_t propertyId(const Exiv2::Exifdatum& datum)
{
    const std::string group = datum.groupName();
    const std::uint16_t tag = datum.tag();
    if (group == "Image" || group == "Photo" || group == "GPSInfo")
        return tag;
    if (group == "Iop")
        return tag == 1 ? 0x5041 : tag == 2 ? 0x5042 : 0;
    if (group == "Thumbnail")
        return thumbnailIfdId(tag);
    return 0;
}

std::uint16_t propertyType(Exiv2::TypeId type)
{
    const int value = static_cast<int>(type);
    return value >= 1 && value <= 12 ? static_cast<std::uint16_t>(value) : static_cast<std::uint16_t>(PropertyTagTypeUndefined);
}

// Items larger than this are left out (a damaged count should not make the
// program hold megabytes per file).
constexpr long MaxItemBytes = 16 * 1024 * 1024;

bool isJpeg(const QByteArray& bytes)
{
    return bytes.size() > 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
           static_cast<unsigned char>(bytes[1]) == 0xD8;
}

} // namespace

bool ReadExifBlock(const char* data, std::size_t size, TExifBlock& block)
{
    block = TExifBlock();
    if (!data || size < 8)
        return false;
    initialiseExiv2();
    try {
        Exiv2::ExifData exif;
        Exiv2::ExifParser::decode(exif, reinterpret_cast<const Exiv2::byte*>(data), static_cast<uint32_t>(size));
        std::unordered_set<std::uint32_t> seen;
        for (const Exiv2::Exifdatum& datum : exif) {
            const std::uint32_t id = propertyId(datum);
            if (id == 0 || seen.count(id))
                continue;
            const long length = datum.size();
            if (length < 0 || length > MaxItemBytes)
                continue;
            TPropertyItem item;
            item.Id = id;
            item.Type = propertyType(datum.typeId());
            item.Value.resize(static_cast<qsizetype>(length));
            if (length > 0)
                datum.copy(reinterpret_cast<Exiv2::byte*>(item.Value.data()), Exiv2::littleEndian);
            seen.insert(id);
            block.Items.push_back(std::move(item));
        }
        Exiv2::ExifThumbC thumb(exif);
        Exiv2::DataBuf buffer = thumb.copy();
        if (buffer.size_ > 0 && buffer.size_ <= MaxItemBytes)
            block.Thumbnail = QByteArray(reinterpret_cast<const char*>(buffer.pData_), buffer.size_);
        // Some cameras mark a JPEG thumbnail as uncompressed; exiv2 then
        // wraps it as a TIFF. The bytes the directory points at are the
        // picture.
        if (!isJpeg(block.Thumbnail)) {
            const auto pos = exif.findKey(Exiv2::ExifKey("Exif.Thumbnail.JPEGInterchangeFormat"));
            if (pos != exif.end()) {
                Exiv2::DataBuf area = pos->dataArea();
                if (area.size_ > 0 && area.size_ <= MaxItemBytes) {
                    const QByteArray bytes(reinterpret_cast<const char*>(area.pData_), area.size_);
                    if (isJpeg(bytes))
                        block.Thumbnail = bytes;
                }
            }
        }
    } catch (...) {
        // A damaged block gives whatever could be read before the damage was
        // met: nothing, since exiv2 builds the list in one go.
        block = TExifBlock();
        return false;
    }
    if (!block.Thumbnail.isEmpty()) {
        TPropertyItem item;
        item.Id = PropertyTagThumbnailData;
        item.Type = PropertyTagTypeByte;
        item.Value = block.Thumbnail;
        block.Items.push_back(std::move(item));
    }
    return !block.Items.empty();
}
