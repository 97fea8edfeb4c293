// The wrapper of exiv2: turns a TIFF-structured block (a JPEG's EXIF block or
// a whole TIFF file) or a picture file's metadata into property items with
// their usual ids, finds the embedded thumbnail, and writes changed items
// into a JPEG file's own EXIF block without touching the compressed
// picture. Every exiv2 exception is caught in ExifData.cpp; exiv2 types
// never leave that file. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

#include "imaging/GdipTypes.h"

struct TExifBlock {
    std::vector<TPropertyItem> Items;
    // The embedded thumbnail's file bytes (JPEG or TIFF); empty when none.
    QByteArray Thumbnail;
};

// False (and an empty block) when the data holds no readable TIFF structure.
bool ReadExifBlock(const char* data, std::size_t size, TExifBlock& block);
// The same from a whole picture file of any format exiv2 reads (TIFF, the
// camera RAW formats, JPEG ...), or from the head of one: the items before
// the end of the data or a damaged part are kept.
bool ReadFileExifBlock(const char* data, std::size_t size, TExifBlock& block);

// One metadata item of a picture file as exiv2 reads and interprets it.
struct TMetadataItem {
    enum TFamily { Exif, Iptc, Xmp };
    TFamily Family = Exif;
    // exiv2's key ("Exif.Photo.ExposureTime"), its group ("Photo", "GPSInfo",
    // "Canon", "dc" ...) and tag name, and the tag's label ("Exposure Time").
    QString Key;
    QString Group;
    QString Tag;
    QString Label;
    // The value as exiv2 interprets it for people ("1/125 s", "F5.6"), and
    // as stored ("10/1250", "N").
    QString Value;
    QString RawValue;
    // The item belongs to a camera maker's own notes.
    bool MakerNote = false;
    // The first numbers of a numeric value (rationals divided out).
    std::vector<double> Numbers;
};

// Every EXIF, IPTC and XMP item exiv2 reads from a picture file's bytes
// (or the head of them), in the file's order. Items met before damage or
// the end of the data are kept; values longer than maxValueChars are cut.
std::vector<TMetadataItem> ReadMetadataItems(const char* data, std::size_t size, int maxValueChars = 300);

// Items to set in a JPEG's EXIF block; an empty optional leaves the item as
// the file has it.
struct TExifChanges {
    // ASCII items (Make 0x010F, Model 0x0110, DateTimeOriginal 0x9003). The
    // text is stored as UTF-8 up to its first zero character; an empty text
    // becomes an item holding only the zero byte.
    std::optional<QString> Make;
    std::optional<QString> Model;
    std::optional<QString> DateTimeOriginal;
    // SHORT 0x0112.
    std::optional<std::uint16_t> Orientation;
    // RATIONAL 0x920A, numerator and denominator.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> FocalLength;

    bool Empty() const { return !Make && !Model && !DateTimeOriginal && !Orientation && !FocalLength; }
};

// The bytes an ASCII item holds for Text: UTF-8 up to its first zero
// character, then the terminating zero byte.
QByteArray ExifAsciiValue(const QString& text);

// Writes Changes into the EXIF block of the JPEG file held in Jpeg (a file
// without one gets one) and gives the whole new file in Result. Every other
// segment, tag, maker note and the thumbnail are kept, and the written items
// are read back before success is reported. False, with Error saying why,
// when the data is no JPEG, its metadata cannot be read, or the block would
// not fit.
bool WriteExifChanges(const QByteArray& jpeg, const TExifChanges& changes, QByteArray& result, QString* error);
