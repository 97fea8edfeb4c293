// The wrapper of libheif: HEIC, HEIF and AVIF files. Reads a file's size,
// alpha, EXIF block and orientation handling; decodes the primary image or
// its embedded thumbnail. libheif types and errors stay in HeifCodec.cpp.
// Any thread; nothing shared between calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QImage>

struct THeifInfo {
    bool Avif = false;
    // The displayed size: the container's rotations and mirrors applied.
    int Width = 0;
    int Height = 0;
    bool HasAlpha = false;
    int BitsPerPixel = 0;
    // The EXIF block from its TIFF header on; empty when none.
    QByteArray Exif;
    // True when the container turns or mirrors the picture itself: the
    // decoded pixels are then upright, whatever the EXIF orientation says.
    bool ContainerTransforms = false;
    // The largest embedded thumbnail's displayed size, 0 x 0 when none.
    int ThumbWidth = 0;
    int ThumbHeight = 0;
};

// True when the bytes begin like a HEIF or AVIF file.
bool IsHeifFile(const std::uint8_t* data, std::size_t size);

bool ReadHeifInfo(const std::uint8_t* data, std::size_t size, THeifInfo& info);

// Decodes the primary image, turned as the container says, to Format_RGB888
// or Format_RGBA8888; null on failure or above maxPixels. decoderThreads 0
// decodes in the calling thread only.
QImage DecodeHeif(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels, int decoderThreads);

// Decodes the largest embedded thumbnail when it is at least minWidth x
// minHeight; null when there is none such or it cannot be decoded.
QImage DecodeHeifThumbnail(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels, int minWidth,
                           int minHeight);
