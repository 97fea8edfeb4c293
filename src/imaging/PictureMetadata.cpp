/*
 * Collects the metadata of one picture file into ordered groups of key, label and value.
 * ReadPictureMetadata checks the path, reads a bounded share of the bytes, has them parsed into
 * items and passes these to GroupMetadata, which places each one by MetadataGroupOf; the facts of
 * the file itself then go to the front of the File section. Grouping rests on fixed sets of tag
 * names, and the numeric order of TMetadataGroup decides the order of the sections. The sets are
 * built on first use and only read afterwards.
 */
#include "imaging/PictureMetadata.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "imaging/ExifWriter.h"
#include "imaging/GdipImage.h"
#include "shell/FileAccess.h"
#include "shell/FileNames.h"

namespace {

// Read first from every file: a JPEG's metadata nearly always ends within
// it, at the first scan.
constexpr qint64 HeadBytes = 256 * 1024;
// A JPEG whose markers run on past the head is read this far for them.
constexpr qint64 MaxJpegMarkerBytes = 16 << 20;

// Tag names (EXIF, and the same names in XMP's exif, tiff and aux
// namespaces) by group.
const QSet<QString>& cameraTags()
{
    // Initialised once even when several threads arrive together, and not changed later, so
    // concurrent lookups need no lock. The other sets below work the same way.
    static const QSet<QString> tags = {
        QStringLiteral("Make"),          QStringLiteral("Model"),           QStringLiteral("BodySerialNumber"),
        QStringLiteral("CameraOwnerName"), QStringLiteral("UniqueCameraModel"), QStringLiteral("LocalizedCameraModel"),
        QStringLiteral("Software"),      QStringLiteral("SerialNumber"),    QStringLiteral("CameraSerialNumber"),
        QStringLiteral("OwnerName"),     QStringLiteral("Firmware"),        QStringLiteral("CreatorTool"),
    };
    return tags;
}

const QSet<QString>& exposureTags()
{
    // Names are matched whole and with regard to case. A name missing here is not an error:
    // groupOfTag goes on to the next set and finally to its fallback.
    static const QSet<QString> tags = {
        QStringLiteral("ExposureTime"),        QStringLiteral("FNumber"),
        QStringLiteral("ExposureProgram"),     QStringLiteral("SpectralSensitivity"),
        QStringLiteral("ISOSpeedRatings"),     QStringLiteral("PhotographicSensitivity"),
        QStringLiteral("SensitivityType"),     QStringLiteral("StandardOutputSensitivity"),
        QStringLiteral("RecommendedExposureIndex"), QStringLiteral("ISOSpeed"),
        QStringLiteral("ShutterSpeedValue"),   QStringLiteral("ApertureValue"),
        QStringLiteral("BrightnessValue"),     QStringLiteral("ExposureBiasValue"),
        QStringLiteral("MaxApertureValue"),    QStringLiteral("SubjectDistance"),
        QStringLiteral("MeteringMode"),        QStringLiteral("LightSource"),
        QStringLiteral("Flash"),               QStringLiteral("FlashEnergy"),
        QStringLiteral("ExposureIndex"),       QStringLiteral("SensingMethod"),
        QStringLiteral("SceneType"),           QStringLiteral("CustomRendered"),
        QStringLiteral("ExposureMode"),        QStringLiteral("WhiteBalance"),
        QStringLiteral("DigitalZoomRatio"),    QStringLiteral("SceneCaptureType"),
        QStringLiteral("GainControl"),         QStringLiteral("Contrast"),
        QStringLiteral("Saturation"),          QStringLiteral("Sharpness"),
        QStringLiteral("SubjectDistanceRange"), QStringLiteral("SubjectArea"),
        QStringLiteral("SubjectLocation"),     QStringLiteral("ExposureTimeInSeconds"),
    };
    return tags;
}

const QSet<QString>& lensTags()
{
    static const QSet<QString> tags = {
        QStringLiteral("FocalLength"), QStringLiteral("FocalLengthIn35mmFilm"), QStringLiteral("LensInfo"),
        QStringLiteral("LensSpecification"), QStringLiteral("LensMake"), QStringLiteral("LensModel"),
        QStringLiteral("LensSerialNumber"), QStringLiteral("Lens"), QStringLiteral("LensID"),
    };
    return tags;
}

// Besides its turn in groupOfTag, this set is consulted directly by MetadataGroupOf for IPTC items
// and for the descriptive XMP namespaces, which is why it also holds names such as "TimeSent" and
// "ReleaseDate".
const QSet<QString>& dateTags()
{
    static const QSet<QString> tags = {
        QStringLiteral("DateTime"),         QStringLiteral("DateTimeOriginal"),  QStringLiteral("DateTimeDigitized"),
        QStringLiteral("SubSecTime"),       QStringLiteral("SubSecTimeOriginal"), QStringLiteral("SubSecTimeDigitized"),
        QStringLiteral("OffsetTime"),       QStringLiteral("OffsetTimeOriginal"), QStringLiteral("OffsetTimeDigitized"),
        QStringLiteral("PreviewDateTime"),  QStringLiteral("CreateDate"),        QStringLiteral("ModifyDate"),
        QStringLiteral("MetadataDate"),     QStringLiteral("DateCreated"),       QStringLiteral("TimeCreated"),
        QStringLiteral("DigitizationDate"), QStringLiteral("DigitizationTime"),  QStringLiteral("ReleaseDate"),
        QStringLiteral("ReleaseTime"),      QStringLiteral("ExpirationDate"),    QStringLiteral("ExpirationTime"),
        QStringLiteral("DateSent"),         QStringLiteral("TimeSent"),
    };
    return tags;
}

// Needed for names from EXIF directories and from the XMP namespaces that go through groupOfTag;
// IPTC items reach the Description group without it.
const QSet<QString>& descriptionTags()
{
    static const QSet<QString> tags = {
        QStringLiteral("ImageDescription"), QStringLiteral("Artist"),    QStringLiteral("Copyright"),
        QStringLiteral("UserComment"),      QStringLiteral("XPTitle"),   QStringLiteral("XPComment"),
        QStringLiteral("XPAuthor"),         QStringLiteral("XPKeywords"), QStringLiteral("XPSubject"),
        QStringLiteral("Rating"),           QStringLiteral("RatingPercent"), QStringLiteral("ImageUniqueID"),
        QStringLiteral("DocumentName"),     QStringLiteral("PageName"),  QStringLiteral("Label"),
    };
    return tags;
}

// The structure of the stored picture: sizes, coding, colours, offsets.
const QSet<QString>& fileTags()
{
    static const QSet<QString> tags = {
        QStringLiteral("NewSubfileType"),   QStringLiteral("SubfileType"),       QStringLiteral("ImageWidth"),
        QStringLiteral("ImageLength"),      QStringLiteral("BitsPerSample"),     QStringLiteral("Compression"),
        QStringLiteral("PhotometricInterpretation"), QStringLiteral("Orientation"), QStringLiteral("SamplesPerPixel"),
        QStringLiteral("PlanarConfiguration"), QStringLiteral("XResolution"),   QStringLiteral("YResolution"),
        QStringLiteral("ResolutionUnit"),   QStringLiteral("YCbCrPositioning"),  QStringLiteral("YCbCrSubSampling"),
        QStringLiteral("YCbCrCoefficients"), QStringLiteral("ReferenceBlackWhite"), QStringLiteral("ExifVersion"),
        QStringLiteral("FlashpixVersion"),  QStringLiteral("ColorSpace"),        QStringLiteral("ComponentsConfiguration"),
        QStringLiteral("CompressedBitsPerPixel"), QStringLiteral("PixelXDimension"), QStringLiteral("PixelYDimension"),
        QStringLiteral("StripOffsets"),     QStringLiteral("StripByteCounts"),   QStringLiteral("RowsPerStrip"),
        QStringLiteral("TileWidth"),        QStringLiteral("TileLength"),        QStringLiteral("TileOffsets"),
        QStringLiteral("TileByteCounts"),   QStringLiteral("JPEGInterchangeFormat"),
        QStringLiteral("JPEGInterchangeFormatLength"), QStringLiteral("ExifTag"), QStringLiteral("GPSTag"),
        QStringLiteral("InteroperabilityTag"), QStringLiteral("SubIFDs"),        QStringLiteral("DNGVersion"),
        QStringLiteral("DNGBackwardVersion"), QStringLiteral("WhitePoint"),      QStringLiteral("PrimaryChromaticities"),
        QStringLiteral("InterColorProfile"), QStringLiteral("Gamma"),            QStringLiteral("FocalPlaneXResolution"),
        QStringLiteral("FocalPlaneYResolution"), QStringLiteral("FocalPlaneResolutionUnit"), QStringLiteral("FileSource"),
        QStringLiteral("NativeDigest"),
    };
    return tags;
}

// Tests the GPS prefix first and then the sets one by one, the first match deciding. A name found
// nowhere gets the caller's fallback, because an unknown EXIF tag belongs under Other but an
// unknown tag of the "xmp" namespace under Description.
TMetadataGroup groupOfTag(const QString& tag, TMetadataGroup otherwise)
{
    if (tag.startsWith(QLatin1String("GPS")))
        return TMetadataGroup::Gps;
    if (cameraTags().contains(tag))
        return TMetadataGroup::Camera;
    if (exposureTags().contains(tag))
        return TMetadataGroup::Exposure;
    if (lensTags().contains(tag))
        return TMetadataGroup::Lens;
    if (dateTags().contains(tag))
        return TMetadataGroup::Dates;
    if (descriptionTags().contains(tag))
        return TMetadataGroup::Description;
    if (fileTags().contains(tag))
        return TMetadataGroup::File;
    return otherwise;
}

QString formatDegrees(double value)
{
    // Fixed notation keeps small values out of exponent form, and QString::number ignores the
    // locale, so the decimal point cannot be confused with the comma between the two coordinates.
    // 48.8583333 becomes "48.858333".
    return QString::number(value, 'f', 6);
}

// Returns the first item with the key, or null. The pointer refers into the caller's vector and
// holds only while that vector is unchanged.
const TMetadataItem* findItem(const std::vector<TMetadataItem>& items, const char* key)
{
    for (const TMetadataItem& item : items)
        if (item.Key == QLatin1String(key))
            return &item;
    return nullptr;
}

// The file's bytes that hold its metadata.
QByteArray metadataBytes(const QString& path, qint64 fileSize)
{
    QFile file;
    // A file that cannot be opened gives an empty array, which the caller passes on to the parser
    // like other data.
    if (!OpenRegularFile(path, file))
        return QByteArray();
    QByteArray head = file.read(std::min(fileSize, HeadBytes));
    // FF D8 is the marker that starts a JPEG; the size test comes first so that indexing stays
    // within the head.
    const bool jpeg = head.size() > 3 && static_cast<unsigned char>(head[0]) == 0xFF &&
                      static_cast<unsigned char>(head[1]) == 0xD8;
    // The first scan lies within the head, so the metadata segments before it are already complete
    // and the rest of the file need not be read.
    if (jpeg && JpegScanOffset(head) >= 0)
        return head;
    // Other formats may keep their metadata far from the start, so they get the larger bound; a
    // JPEG is here only because its scan was not found in the head.
    const qint64 limit = jpeg ? MaxJpegMarkerBytes : MaxMetadataFileBytes;
    // Reading resumes where the head ended, so the limit applies to the sum of both parts. For a
    // JPEG of 20 MiB without a scan in the head, min(20, 16) MiB less 256 KiB leaves 15.75 MiB to
    // read.
    return head + file.read(std::max<qint64>(0, std::min(fileSize, limit) - head.size()));
}

QString formatName(TGdipImage::TSourceFormat format)
{
    // A format without a case of its own yields an empty string.
    switch (format) {
    case TGdipImage::FormatJpeg: return QStringLiteral("JPEG");
    case TGdipImage::FormatPng: return QStringLiteral("PNG");
    case TGdipImage::FormatGif: return QStringLiteral("GIF");
    case TGdipImage::FormatBmp: return QStringLiteral("BMP");
    case TGdipImage::FormatIco: return QStringLiteral("ICO");
    case TGdipImage::FormatTiff: return QStringLiteral("TIFF");
    case TGdipImage::FormatWebp: return QStringLiteral("WebP");
    case TGdipImage::FormatHeif: return QStringLiteral("HEIF");
    case TGdipImage::FormatJxl: return QStringLiteral("JPEG XL");
    case TGdipImage::FormatWmf: return QStringLiteral("WMF");
    case TGdipImage::FormatEmf: return QStringLiteral("EMF");
    case TGdipImage::FormatRaw: return QStringLiteral("Camera RAW");
    default: return QString();
    }
}

QString sizeText(qint64 bytes)
{
    // The exact byte count is kept in brackets behind the rounded one: 1023 gives "1023 B", 1536
    // gives "1.5 KB (1536 B)" and 5242880 gives "5.00 MB (5242880 B)". Units step by 1024, and the
    // larger unit must be tested first because its sizes also pass the smaller test.
    QString text = QString::number(bytes) + QStringLiteral(" B");
    if (bytes >= 1024 * 1024)
        text = QString::number(bytes / (1024.0 * 1024.0), 'f', 2) + QStringLiteral(" MB (") + text + QLatin1Char(')');
    else if (bytes >= 1024)
        text = QString::number(bytes / 1024.0, 'f', 1) + QStringLiteral(" KB (") + text + QLatin1Char(')');
    return text;
}

// Builds the entries that come from the file system and the decoder, not from embedded metadata.
// Their order here is the order in which they are listed, since ReadPictureMetadata inserts them
// as one block.
std::vector<TMetadataEntry> fileFacts(const QString& path, const TFileStatus& status)
{
    std::vector<TMetadataEntry> facts;
    const QFileInfo info(path);
    facts.push_back({QStringLiteral("File.Name"), QStringLiteral("File Name"), DisplayFileName(info.fileName())});
    facts.push_back({QStringLiteral("File.Folder"), QStringLiteral("Folder"), DisplayFileName(info.absolutePath())});
    facts.push_back({QStringLiteral("File.Size"), QStringLiteral("File Size"), sizeText(status.Size)});
    // A file without a usable time stamp gets no such entry, in place of an empty one.
    if (status.Modified.isValid())
        facts.push_back({QStringLiteral("File.Modified"), QStringLiteral("Modified"),
                         status.Modified.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
    // Opens the file by path again, independently of the bytes read for the metadata. A file that
    // does not load as a picture still keeps its name, folder and size entries.
    const TGdipImage image = TGdipImage::FromFile(path);
    if (image.IsValid()) {
        facts.push_back({QStringLiteral("File.Format"), QStringLiteral("Format"), formatName(image.SourceFormat())});
        facts.push_back({QStringLiteral("File.PictureSize"), QStringLiteral("Picture Size"),
                         QStringLiteral("%1 \u00D7 %2").arg(image.Width()).arg(image.Height())});
    }
    return facts;
}

} // namespace

bool DecimalDegrees(const std::vector<double>& dms, const QString& reference, double& degrees)
{
    // One to three parts are accepted; minutes or seconds left out count as zero.
    if (dms.empty() || dms.size() > 3)
        return false;
    double value = 0;
    double unit = 1;
    // Each part is divided by a unit sixty times larger than the one before. {48, 51, 30} with "N"
    // gives 48/1 + 51/60 + 30/3600 = 48.858333, and with "S" the same value negated.
    for (double part : dms) {
        // The sign comes from the reference letter alone, so a negative part is refused, as are
        // infinities and NaN, which would otherwise slip through the range test below.
        if (!std::isfinite(part) || part < 0)
            return false;
        value += part / unit;
        unit *= 60;
    }
    const QString ref = reference.trimmed().toUpper();
    // South and west are negative. A reference that is none of the four letters, an empty one
    // included, fails, because the hemisphere would be unknown.
    if (ref == QLatin1String("S") || ref == QLatin1String("W"))
        value = -value;
    else if (ref != QLatin1String("N") && ref != QLatin1String("E"))
        return false;
    // The bound is that of a longitude, since the function serves both axes; GroupMetadata applies
    // the tighter limit of 90 to the latitude.
    if (value < -180 || value > 180)
        return false;
    // Written only on success, so the caller's variable keeps its value when the result is false.
    degrees = value;
    return true;
}

TMetadataGroup MetadataGroupOf(const TMetadataItem& item)
{
    // Tested before the family and tag name, so a maker's own tag that shares a name with a
    // standard one, such as "LensModel", stays with the maker's notes.
    if (item.MakerNote)
        return TMetadataGroup::MakerNotes;
    const QString& group = item.Group;
    switch (item.Family) {
    case TMetadataItem::Exif:
        // The directory decides here, whatever the tag is called.
        if (group == QLatin1String("GPSInfo"))
            return TMetadataGroup::Gps;
        // The thumbnail's and further pictures' directories.
        if (group == QLatin1String("Thumbnail") || group == QLatin1String("Iop") ||
            group.startsWith(QLatin1String("Sub")) || (group.startsWith(QLatin1String("Image")) && group != QLatin1String("Image")))
            return TMetadataGroup::File;
        // What remains is sorted by tag name, the main "Image" directory among it: "Make" goes to
        // Camera and "Orientation" to File.
        return groupOfTag(item.Tag, TMetadataGroup::Other);
    case TMetadataItem::Iptc:
        // IPTC items are either dates or text about the picture, so the other sets are not
        // consulted.
        if (dateTags().contains(item.Tag))
            return TMetadataGroup::Dates;
        return TMetadataGroup::Description;
    case TMetadataItem::Xmp:
        // These namespaces repeat EXIF and TIFF tag names, so they share the name sets.
        // "CreatorTool" from "xmp" therefore goes to Camera and "ModifyDate" to Dates, while an
        // unlisted "xmp" name falls back to Description.
        if (group == QLatin1String("exif") || group == QLatin1String("exifEX") || group == QLatin1String("tiff") ||
            group == QLatin1String("aux") || group == QLatin1String("xmp"))
            return groupOfTag(item.Tag, group == QLatin1String("xmp") ? TMetadataGroup::Description : TMetadataGroup::Other);
        // Descriptive namespaces: anything that is not a date counts as description, without a
        // look at the camera or file sets.
        if (group == QLatin1String("dc") || group == QLatin1String("photoshop") || group == QLatin1String("xmpRights") ||
            group.startsWith(QLatin1String("Iptc4xmp")) || group == QLatin1String("lr") || group == QLatin1String("xmpDM"))
            return dateTags().contains(item.Tag) ? TMetadataGroup::Dates : TMetadataGroup::Description;
        return TMetadataGroup::Other;
    }
    // Reached only for a family value outside the cases above.
    return TMetadataGroup::Other;
}

std::vector<TMetadataSection> GroupMetadata(const std::vector<TMetadataItem>& items)
{
    // The count is taken from the last enumerator, so MakerNotes has to stay last: a group added
    // behind it would index past the array.
    constexpr int Groups = static_cast<int>(TMetadataGroup::MakerNotes) + 1;
    std::array<std::vector<TMetadataEntry>, Groups> grouped;
    // The position in decimal degrees leads the GPS items.
    const TMetadataItem* lat = findItem(items, "Exif.GPSInfo.GPSLatitude");
    const TMetadataItem* latRef = findItem(items, "Exif.GPSInfo.GPSLatitudeRef");
    const TMetadataItem* lon = findItem(items, "Exif.GPSInfo.GPSLongitude");
    const TMetadataItem* lonRef = findItem(items, "Exif.GPSInfo.GPSLongitudeRef");
    double latitude = 0, longitude = 0;
    // All four items must be present and convert, otherwise no position is listed. The reference
    // is taken from RawValue because DecimalDegrees accepts nothing but the bare letter. The entry
    // is pushed before the loop below fills the groups, which is what puts it first.
    if (lat && latRef && lon && lonRef && DecimalDegrees(lat->Numbers, latRef->RawValue, latitude) &&
        DecimalDegrees(lon->Numbers, lonRef->RawValue, longitude) && std::abs(latitude) <= 90)
        grouped[static_cast<int>(TMetadataGroup::Gps)].push_back(
            {QStringLiteral("GPS.Position"), QStringLiteral("Position (decimal degrees)"),
             formatDegrees(latitude) + QStringLiteral(", ") + formatDegrees(longitude)});
    // Appending keeps the items of a group in their incoming order. The separate GPS items are
    // listed too, even when the combined position was made from them.
    for (const TMetadataItem& item : items)
        grouped[static_cast<int>(MetadataGroupOf(item))].push_back({item.Key, item.Label, item.Value});
    std::vector<TMetadataSection> sections;
    // Walking the groups by number yields sections in ascending enumerator order, which
    // ReadPictureMetadata relies on when it looks for the place of a missing File section.
    for (int g = 0; g < Groups; ++g) {
        if (!grouped[g].empty())
            sections.push_back({static_cast<TMetadataGroup>(g), std::move(grouped[g])});
    }
    return sections;
}

TPictureMetadata ReadPictureMetadata(const QString& path)
{
    TPictureMetadata metadata;
    metadata.Path = path;
    const TFileStatus status = StatFile(path);
    // Directories, devices and missing paths end here, with the path set and no sections.
    if (status.Kind != TFileKind::Regular)
        return metadata;
    const QByteArray bytes = metadataBytes(path, status.Size);
    metadata.Sections = GroupMetadata(ReadMetadataItems(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    const std::vector<TMetadataEntry> facts = fileFacts(path, status);
    // The File section exists already if the picture has structural tags such as "ImageWidth";
    // otherwise it has to be created for the facts.
    auto file = std::find_if(metadata.Sections.begin(), metadata.Sections.end(),
                             [](const TMetadataSection& s) { return s.Group == TMetadataGroup::File; });
    if (file == metadata.Sections.end()) {
        // Finds the first section that belongs behind File. With Camera, Gps and MakerNotes
        // present, the new one goes before MakerNotes; if nothing follows, the search gives end()
        // and the section is appended.
        auto after = std::find_if(metadata.Sections.begin(), metadata.Sections.end(),
                                  [](const TMetadataSection& s) { return s.Group > TMetadataGroup::File; });
        // Inserting can move the vector's storage, so the iterator is taken anew from the result.
        file = metadata.Sections.insert(after, TMetadataSection {TMetadataGroup::File, {}});
    }
    // The facts go ahead of the structural tags already in the section.
    file->Entries.insert(file->Entries.begin(), facts.begin(), facts.end());
    return metadata;
}
