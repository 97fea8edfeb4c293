// The wrapper of libjpeg-turbo: header reading, full-size and DCT-scaled
// (1/2, 1/4, 1/8) decoding of colour, grey and CMYK/YCCK JPEGs, and quality-90
// baseline encoding. libjpeg's errors are caught in JpegCodec.cpp and come
// back as a false result; its types never leave that file.
// Any thread; no shared state.
#pragma once

#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QImage>

class TBitmap;

struct TJpegHeader {
    int Width = 0;
    int Height = 0;
    // 1 grey, 3 colour (YCbCr/RGB), 4 CMYK or YCCK.
    int Components = 0;
    bool Progressive = false;
    // JFIF density: unit 0 none (aspect only), 1 dots per inch, 2 per cm.
    bool HasJfif = false;
    int DensityUnit = 0;
    int XDensity = 0;
    int YDensity = 0;
    // The EXIF block of the first "Exif\0\0" APP1 segment, from its TIFF
    // byte-order mark on; empty when there is none.
    QByteArray Exif;
    // The data ended before the first scan's header (the header may be
    // complete in the whole file).
    bool Truncated = false;
};

// Reads the markers up to the first scan. False when the data is not a
// readable JPEG header (also when Truncated).
bool ReadJpegHeader(const std::uint8_t* data, std::size_t size, TJpegHeader& header);

// The dimension libjpeg gives a full-size dimension at 1/denom.
int JpegScaledDimension(int fullSize, int denom);

// Decodes at 1/denom (1, 2, 4 or 8) into a 24-bit bitmap. Fast mode trades
// chroma upsampling quality for speed (thumbnails). Refuses outputs of more
// than MaxDecodePixels. A file cut short decodes as far as its data goes.
// When out already has the output size its buffer is written in place.
// False, with out left as it was, when nothing could be decoded.
bool DecodeJpeg(const std::uint8_t* data, std::size_t size, int denom, TBitmap& out, bool fast = false);

// Encodes a 24-bit bitmap as a baseline JPEG of the given quality. Empty on
// failure.
QByteArray EncodeJpeg(const TBitmap& bitmap, int quality = 90);
// The same from the colour channels of a QImage (alpha is dropped).
QByteArray EncodeJpeg(const QImage& image, int quality = 90);
