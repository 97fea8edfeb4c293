// The wrapper of exiv2: turns a TIFF-structured block (a JPEG's EXIF block or
// a whole TIFF file) into property items with their usual ids, and finds the
// embedded thumbnail. Every exiv2 exception is caught in ExifData.cpp; exiv2
// types never leave that file. Any thread.
#pragma once

#include <cstddef>
#include <vector>

#include <QByteArray>

#include "imaging/GdipTypes.h"

struct TExifBlock {
    std::vector<TPropertyItem> Items;
    // The embedded thumbnail's file bytes (JPEG or TIFF); empty when none.
    QByteArray Thumbnail;
};

// False (and an empty block) when the data holds no readable TIFF structure.
bool ReadExifBlock(const char* data, std::size_t size, TExifBlock& block);
