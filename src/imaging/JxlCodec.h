// The wrapper of libjxl: JPEG XL files. Reads the size, alpha, orientation
// and EXIF block, and decodes the first frame as stored (the orientation is
// reported, not applied, as for JPEG). libjxl types stay in JxlCodec.cpp.
// Any thread; nothing shared between calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QImage>

struct TJxlInfo {
    // The stored size, before the orientation.
    int Width = 0;
    int Height = 0;
    bool HasAlpha = false;
    int BitsPerSample = 0;
    // 1..8 as in EXIF.
    int Orientation = 1;
    // The EXIF block from its TIFF header on; empty when none.
    QByteArray Exif;
};

// True when the bytes begin like a JPEG XL codestream or container.
bool IsJxlFile(const std::uint8_t* data, std::size_t size);

// Fills info; when pixels is given, also decodes the first frame into it
// (Format_RGB888 or Format_RGBA8888). False on failure or when the picture
// is over maxPixels. decoderThreads 0 decodes in the calling thread only.
bool ReadJxl(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels, int decoderThreads, TJxlInfo& info,
             QImage* pixels);
