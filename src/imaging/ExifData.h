// The wrapper of exiv2: turns a TIFF-structured block (a JPEG's EXIF block or
// a whole TIFF file) into property items with their usual ids, finds the
// embedded thumbnail, and writes changed items into a JPEG file's own EXIF
// block without touching the compressed picture. Every exiv2 exception is caught in ExifData.cpp; exiv2
// types never leave that file. Any thread.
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
