// TVornFileInfo: what the thumbnail view knows of one listed file — its name
// relative to the listed folder, and what the thumbnail thread found out
// (size and depth text, thumbnail, EXIF fields). Owned by TVornFileInfoList;
// read and written on the UI thread only (the thumbnail thread hands its
// results to the UI thread, which stores them).
#pragma once

#include <cstdint>
#include <optional>

#include <QImage>
#include <QString>

#include "imaging/ExifProperties.h"
#include "names/ListOrder.h"

// The EXIF fields (HasExifInfo ... Orientation) are those the imaging layer
// reads for a picture; the record keeps them as they came.
class TVornFileInfo : public TExifFields {
public:
    explicit TVornFileInfo(const QString& fileName);

    QString FileName;
    // "%dX%d*%s": width, height and colour-depth text; empty until made.
    QString ImageInfo;
    // The scaled, upright thumbnail. Empty optional: not made yet (resetting
    // it has it made again); a null QImage: the file could not be decoded.
    std::optional<QImage> Thumbnail;
    bool ThumbFailed = false;
    // What the record is sorted by besides its name; filled by the folder
    // search when the list is sorted by another key.
    TSortFacts SortFacts;

    // Identifies this record for as long as the program runs, so that a
    // result made for it is never stored into another record that took its
    // place in the list.
    std::uint64_t Serial() const { return FSerial; }

private:
    std::uint64_t FSerial;
};
