// Reads what the imaging layer reports about a non-JPEG file from its own
// headers: the format (from the content), size, pixel format, resolution and,
// for GIF, the frame count, frame delays and loop count. Bounds-checked
// parsing of untrusted bytes; no decoding. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/GdipImage.h"

struct TImageHeaderInfo {
    TGdipImage::TSourceFormat Format = TGdipImage::FormatNone;
    int Width = 0;
    int Height = 0;
    TGdipPixelFormat PixelFormat = PixelFormatUndefined;
    // Dots per inch; 0 when the header gives none.
    double DpiX = 0;
    double DpiY = 0;
    // GIF only: frames (graphic blocks), their delays in hundredths of a
    // second (0 for a frame without control extension), and the loop count.
    unsigned Frames = 0;
    // GIF only: the frames whose data is all there (the first ones); a
    // frame after them was cut off inside its data.
    unsigned CompleteFrames = 0;
    std::vector<std::uint32_t> Delays;
    bool HasLoopCount = false;
    std::uint16_t LoopCount = 0;
    // The file is too short for the picture it declares: a header or pixel
    // data cut short or pointing past the end, or more pixels than any
    // compression of the format draws from so few bytes. Such a picture is
    // refused rather than decoded into a buffer of its declared size.
    bool DataShort = false;
};

// What any file may cost beyond what its bytes can produce, in pixels.
constexpr std::uint64_t FixedAllowancePixels = std::uint64_t(1) << 24;

// The format by the content's signature.
TGdipImage::TSourceFormat SniffFormat(const std::uint8_t* data, std::size_t size);

// Fills info from the headers; false when they cannot be read. size is the
// whole file's.
bool ReadImageHeader(const std::uint8_t* data, std::size_t size, TImageHeaderInfo& info);
