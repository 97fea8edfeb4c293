/*
 * Reads and changes picture metadata through exiv2. ReadExifBlock takes a bare EXIF block and
 * ReadFileExifBlock the bytes of a picture file; both pass the decoded data through collectItems
 * and finishBlock, which give items with numeric ids, little-endian values and the thumbnail.
 * ReadMetadataItems instead turns EXIF, IPTC and XMP data into texts for display. WriteExifChanges
 * sets a few tags of a JPEG held in memory and hands the new file out only after reading those
 * tags back. These four functions call initialiseExiv2 before they use the library.
 */
#include "imaging/ExifData.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>

#include <exiv2/exiv2.hpp>

namespace {

// The XMP toolkit is not reentrant: files are read on several threads.
void lockXmp(void* mutex, bool lock)
{
    // The pointer is the mutex handed to XmpParser::initialize; exiv2 calls this with true before
    // it uses the toolkit and with false afterwards.
    if (lock)
        static_cast<std::mutex*>(mutex)->lock();
    else
        static_cast<std::mutex*>(mutex)->unlock();
}

void initialiseExiv2()
{
    // Threads that arrive together wait in call_once until the set-up is complete. The mutex is
    // static because exiv2 keeps its address for later calls.
    static std::once_flag once;
    static std::mutex xmpMutex;
    std::call_once(once, [] {
        // exiv2 writes warnings about damaged files to stderr by default.
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize(lockXmp, &xmpMutex);
        // Canon's CR3 files are ISO media files.
        Exiv2::enableBMFF(true);
    });
}

// IFD1 (the thumbnail's directory) shares its tag numbers with IFD0; these
// are the ids its items are known by.
std::uint32_t thumbnailIfdId(std::uint16_t tag)
{
    // Without the mapping, tag 0x0112 of the thumbnail would have the same id as 0x0112 of the
    // main picture, and collectItems would drop whichever came second. Here it becomes 0x5029.
    // Tags not listed give 0 and are left out.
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
    // Tags 1 and 2 of this group would clash with tags 1 and 2 of GPSInfo, which keep their own
    // numbers, so they get ids of their own.
    if (group == "Iop")
        return tag == 1 ? 0x5041 : tag == 2 ? 0x5042 : 0;
    if (group == "Thumbnail")
        return thumbnailIfdId(tag);
    return 0;
}

std::uint16_t propertyType(Exiv2::TypeId type)
{
    // Types 1 to 12 have the same numbers in exiv2 as in the item; anything outside, such as 13,
    // is passed on as undefined bytes.
    const int value = static_cast<int>(type);
    return value >= 1 && value <= 12 ? static_cast<std::uint16_t>(value) : static_cast<std::uint16_t>(PropertyTagTypeUndefined);
}

// Items larger than this are left out (a damaged count should not make the
// program hold megabytes per file).
constexpr long MaxItemBytes = 16 * 1024 * 1024;

// Asks for at least four bytes, so an empty array is no JPEG and the two indexed reads stay
// inside.
bool isJpeg(const QByteArray& bytes)
{
    return bytes.size() > 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
           static_cast<unsigned char>(bytes[1]) == 0xD8;
}

// The item under Key has Expected's type, count and value.
bool readsBack(const Exiv2::ExifData& exif, const char* key, const Exiv2::Value& expected)
{
    const auto pos = exif.findKey(Exiv2::ExifKey(key));
    if (pos == exif.end() || pos->typeId() != expected.typeId() || pos->count() != expected.count())
        return false;
    const long size = expected.size();
    std::string a(static_cast<std::size_t>(size), '\0');
    std::string b(static_cast<std::size_t>(size), '\0');
    // Both buffers have the expected size, so a value of another size must be turned away before
    // it is copied into b.
    if (pos->size() != size)
        return false;
    // Both sides are copied in one fixed byte order, so the order used inside the file does not
    // affect the comparison.
    expected.copy(reinterpret_cast<Exiv2::byte*>(&a[0]), Exiv2::littleEndian);
    pos->copy(reinterpret_cast<Exiv2::byte*>(&b[0]), Exiv2::littleEndian);
    return a == b;
}

// A tag to set and its new value. Key points to a string literal and is not owned. The same list
// serves for writing and for the check afterwards.
struct TWrittenItem {
    const char* Key;
    std::unique_ptr<Exiv2::Value> Value;
};

std::vector<TWrittenItem> changedItems(const TExifChanges& changes)
{
    std::vector<TWrittenItem> items;
    const auto ascii = [&](const char* key, const std::optional<QString>& text) {
        // A change that is not set makes no item, so that tag stays as the file has it. An empty
        // text is a change too: it is written as a lone zero byte.
        if (!text)
            return;
        auto value = std::make_unique<Exiv2::AsciiValue>();
        const QByteArray bytes = ExifAsciiValue(*text);
        // The size is passed along so that the closing zero becomes part of the string.
        value->read(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        items.push_back({key, std::move(value)});
    };
    ascii("Exif.Image.Make", changes.Make);
    ascii("Exif.Image.Model", changes.Model);
    ascii("Exif.Photo.DateTimeOriginal", changes.DateTimeOriginal);
    if (changes.Orientation) {
        auto value = std::make_unique<Exiv2::UShortValue>();
        value->value_.push_back(*changes.Orientation);
        items.push_back({"Exif.Image.Orientation", std::move(value)});
    }
    if (changes.FocalLength) {
        auto value = std::make_unique<Exiv2::URationalValue>();
        // Numerator, then denominator: 35 mm can be given as 35 and 1, or 5.8 mm as 58 and 10.
        value->value_.push_back({changes.FocalLength->first, changes.FocalLength->second});
        items.push_back({"Exif.Photo.FocalLength", std::move(value)});
    }
    return items;
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

QByteArray ExifAsciiValue(const QString& text)
{
    // Text ends at its first zero character, and exactly one zero is added after the UTF-8 bytes:
    // "abc" gives four bytes, an empty text gives one.
    const qsizetype zero = text.indexOf(QChar(0));
    return (zero < 0 ? text : text.left(zero)).toUtf8() + '\0';
}

bool WriteExifChanges(const QByteArray& jpeg, const TExifChanges& changes, QByteArray& result, QString* error)
{
    // Emptied first, so every failure leaves it empty. It must not be the same object as jpeg,
    // whose bytes are still needed below.
    result.clear();
    initialiseExiv2();
    try {
        const auto* data = reinterpret_cast<const Exiv2::byte*>(jpeg.constData());
        // The type is taken from the bytes themselves, because the factory would open other
        // picture formats as well.
        if (Exiv2::ImageFactory::getType(data, static_cast<long>(jpeg.size())) != Exiv2::ImageType::jpeg) {
            setError(error, QStringLiteral("not a JPEG file"));
            return false;
        }
        auto image = Exiv2::ImageFactory::open(data, static_cast<long>(jpeg.size()));
        if (!image.get()) {
            setError(error, QStringLiteral("not a JPEG file"));
            return false;
        }
        // Has to come before the changes: writeMetadata writes the metadata the image object
        // holds, so tags not loaded here would be missing from the new file.
        image->readMetadata();
        const std::vector<TWrittenItem> items = changedItems(changes);
        Exiv2::ExifData& exif = image->exifData();
        // Indexing adds the tag when the file has none. setValue stores a copy, so the items
        // remain available for the check below.
        for (const TWrittenItem& item : items)
            exif[item.Key].setValue(item.Value.get());
        // The XMP packet goes back as the file had it, not re-serialised.
        image->writeXmpFromPacket(true);
        image->writeMetadata();

        // The image was opened from memory, so the new file is in its io object and the caller's
        // bytes are unchanged.
        Exiv2::BasicIo& io = image->io();
        if (io.open() != 0) {
            setError(error, QStringLiteral("the written data cannot be read"));
            return false;
        }
        const long size = static_cast<long>(io.size());
        Exiv2::DataBuf buffer = io.read(size);
        io.close();
        // A short read would give a truncated picture, so the number of bytes read must equal the
        // size reported.
        if (buffer.size_ != size || size <= 0) {
            setError(error, QStringLiteral("the written data cannot be read"));
            return false;
        }
        QByteArray written(reinterpret_cast<const char*>(buffer.pData_), buffer.size_);

        // Read the new file back as a reader would before it replaces anything.
        auto check =
            Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(written.constData()), static_cast<long>(written.size()));
        check->readMetadata();
        // Only the tags that were set are compared. One that is missing or differs in type, count
        // or bytes makes the whole call fail.
        for (const TWrittenItem& item : items) {
            if (!readsBack(check->exifData(), item.Key, *item.Value)) {
                setError(error, QStringLiteral("the written EXIF block does not read back"));
                return false;
            }
        }
        result = std::move(written);
        return true;
    } catch (const std::exception& e) {
        setError(error, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        setError(error, QStringLiteral("EXIF error"));
    }
    // Reached only after an exception; the paths inside the try block return by themselves.
    result.clear();
    return false;
}

namespace {

// The items of decoded EXIF data with their ids, and its thumbnail.
void collectItems(const Exiv2::ExifData& exif, TExifBlock& block)
{
    // The first datum with an id wins. An id is noted only once its value is stored, so an
    // oversized datum does not shut out a later one with the same id.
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
        // Values are little-endian whatever the file uses: the short 0x0102 from a big-endian file
        // is stored as 02 01.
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
        // A block without a thumbnail gets here too, since empty bytes are no JPEG. What was found
        // above is replaced only when the area itself is a JPEG, so a truly uncompressed thumbnail
        // keeps its TIFF wrapping.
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
}

// The thumbnail becomes an item of its own.
bool finishBlock(TExifBlock& block)
{
    // Runs after collectItems, which fills in Thumbnail. A block with a thumbnail and no other
    // item still counts as read; one with neither gives false.
    if (!block.Thumbnail.isEmpty()) {
        TPropertyItem item;
        item.Id = PropertyTagThumbnailData;
        item.Type = PropertyTagTypeByte;
        item.Value = block.Thumbnail;
        block.Items.push_back(std::move(item));
    }
    return !block.Items.empty();
}

} // namespace

bool ReadExifBlock(const char* data, std::size_t size, TExifBlock& block)
{
    // Cleared before any check, so a block used again holds nothing from an earlier call when this
    // one fails. Eight bytes is the length of a TIFF header.
    block = TExifBlock();
    if (!data || size < 8)
        return false;
    initialiseExiv2();
    try {
        Exiv2::ExifData exif;
        // The data must begin at the TIFF header, without the "Exif" marker that precedes it in a
        // JPEG.
        Exiv2::ExifParser::decode(exif, reinterpret_cast<const Exiv2::byte*>(data), static_cast<uint32_t>(size));
        collectItems(exif, block);
    } catch (...) {
        // A damaged block gives whatever could be read before the damage was
        // met: nothing, since exiv2 builds the list in one go.
        block = TExifBlock();
        return false;
    }
    return finishBlock(block);
}

bool ReadFileExifBlock(const char* data, std::size_t size, TExifBlock& block)
{
    block = TExifBlock();
    // exiv2 takes the size as a long, which is narrower than size_t on some platforms, so larger
    // sizes are refused before the cast.
    if (!data || size < 8 || size > static_cast<std::size_t>(std::numeric_limits<long>::max()))
        return false;
    initialiseExiv2();
    // Declared outside the try block so that it survives an exception from readMetadata and its
    // items can still be collected. If opening failed, it stays null and the result is false.
    Exiv2::Image::AutoPtr image;
    try {
        image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(data), static_cast<long>(size));
        if (!image.get())
            return false;
        image->readMetadata();
    } catch (...) {
        // The items met before the damage (or the end of a head) still count.
    }
    try {
        if (image.get())
            collectItems(image->exifData(), block);
    } catch (...) {
        block = TExifBlock();
        return false;
    }
    return finishBlock(block);
}

namespace {

QString cutValue(const std::string& text, int maxChars)
{
    // Trimmed before it is measured. With a limit of 10, a text of 10 characters stays whole and
    // one of 12 becomes its first 10 plus an ellipsis, 11 in all.
    QString value = QString::fromStdString(text).trimmed();
    if (value.size() > maxChars)
        value = value.left(maxChars) + QChar(0x2026);
    return value;
}

// A template because the EXIF, IPTC and XMP datum classes are used through the same member names.
// The printed text comes from the caller, since printing an EXIF datum also takes the whole EXIF
// data.
template <typename TDatum>
TMetadataItem metadataItem(TMetadataItem::TFamily family, const TDatum& datum, const std::string& printed,
                           int maxChars)
{
    TMetadataItem item;
    item.Family = family;
    item.Key = QString::fromStdString(datum.key());
    item.Group = QString::fromStdString(datum.groupName());
    item.Tag = QString::fromStdString(datum.tagName());
    item.Label = QString::fromStdString(datum.tagLabel());
    if (item.Label.isEmpty())
        item.Label = item.Tag;
    item.Value = cutValue(printed, maxChars);
    item.RawValue = cutValue(datum.toString(), maxChars);
    // Limits long arrays: three rationals give three numbers, a table of 256 shorts gives its
    // first eight. Types not listed below leave Numbers empty.
    constexpr long MaxNumbers = 8;
    switch (datum.typeId()) {
    case Exiv2::unsignedShort:
    case Exiv2::unsignedLong:
    case Exiv2::signedShort:
    case Exiv2::signedLong:
    case Exiv2::unsignedRational:
    case Exiv2::signedRational:
    case Exiv2::tiffFloat:
    case Exiv2::tiffDouble:
        for (long n = 0; n < std::min(datum.count(), MaxNumbers); ++n)
            item.Numbers.push_back(static_cast<double>(datum.toFloat(n)));
        break;
    default: break;
    }
    return item;
}

} // namespace

std::vector<TMetadataItem> ReadMetadataItems(const char* data, std::size_t size, int maxValueChars)
{
    std::vector<TMetadataItem> items;
    if (!data || size < 8 || size > static_cast<std::size_t>(std::numeric_limits<long>::max()))
        return items;
    initialiseExiv2();
    Exiv2::Image::AutoPtr image;
    try {
        image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(data), static_cast<long>(size));
        if (!image.get())
            return items;
        image->readMetadata();
    } catch (...) {
        // What was read before the damage (or the end of a head) is shown.
    }
    // Null when opening threw; an image whose reading broke off goes on with what it holds.
    if (!image.get())
        return items;
    // Each item on its own: one that cannot be printed is left out.
    const Exiv2::ExifData& exif = image->exifData();
    // Order is EXIF, IPTC, XMP. Unlike in collectItems, repeated tags and maker notes stay in the
    // list.
    for (const Exiv2::Exifdatum& datum : exif) {
        try {
            TMetadataItem item = metadataItem(TMetadataItem::Exif, datum, datum.print(&exif), maxValueChars);
            // Marks both the decoded entries of a maker's group and the undecoded MakerNote tag
            // itself.
            item.MakerNote = Exiv2::ExifTags::isMakerGroup(datum.groupName()) || datum.tagName() == "MakerNote";
            items.push_back(std::move(item));
        } catch (...) {
        }
    }
    for (const Exiv2::Iptcdatum& datum : image->iptcData()) {
        try {
            items.push_back(metadataItem(TMetadataItem::Iptc, datum, datum.print(), maxValueChars));
        } catch (...) {
        }
    }
    for (const Exiv2::Xmpdatum& datum : image->xmpData()) {
        try {
            items.push_back(metadataItem(TMetadataItem::Xmp, datum, datum.print(), maxValueChars));
        } catch (...) {
        }
    }
    return items;
}
