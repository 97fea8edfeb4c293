// The metadata of one picture file as the information panel lists it: every
// EXIF, IPTC and XMP item exiv2 reads (ExifData.h), with exiv2's
// interpreted values, in groups — camera, exposure, lens, dates, GPS,
// description, file, other, and the maker's notes last — the GPS position
// also in decimal degrees, and the facts of the file itself. The reading is
// bounded: a JPEG is read up to its first scan, other files up to
// MaxMetadataFileBytes. No state; any thread (the panel reads on a worker).
#pragma once

#include <cstdint>
#include <vector>

#include <QString>

#include "imaging/ExifData.h"

enum class TMetadataGroup { Camera, Exposure, Lens, Dates, Gps, Description, File, Other, MakerNotes };

struct TMetadataEntry {
    // exiv2's key and label, or for entries of our own a key of the form
    // "File.Name", "File.Size", "GPS.Position" and an English label.
    QString Key;
    QString Label;
    QString Value;
};

struct TMetadataSection {
    TMetadataGroup Group = TMetadataGroup::Other;
    std::vector<TMetadataEntry> Entries;
};

struct TPictureMetadata {
    QString Path;
    // Non-empty groups in the order of TMetadataGroup.
    std::vector<TMetadataSection> Sections;
};

// Files larger than this are read only this far for their metadata.
constexpr std::int64_t MaxMetadataFileBytes = std::int64_t(64) << 20;

// Reads the file's metadata. A missing or unreadable file gives no sections.
TPictureMetadata ReadPictureMetadata(const QString& path);

// The group an item is listed in.
TMetadataGroup MetadataGroupOf(const TMetadataItem& item);

// The items in their groups, each group in the file's order, with the
// decimal GPS position first among the GPS items when the file has one.
std::vector<TMetadataSection> GroupMetadata(const std::vector<TMetadataItem>& items);

// Degrees, minutes and seconds with their reference letter ("N", "S", "E",
// "W") as signed decimal degrees; false when they do not make a position.
bool DecimalDegrees(const std::vector<double>& dms, const QString& reference, double& degrees);
