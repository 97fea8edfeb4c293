// The wrapper of libjpeg-turbo: header reading, full-size and DCT-scaled
// (1/2, 1/4, 1/8) decoding of colour, grey and CMYK/YCCK JPEGs, and quality-90
// baseline encoding. libjpeg's errors are caught in JpegCodec.cpp and come
// back as a false result; its types never leave that file.
// Any thread; the only shared state is the store of decodes made ahead
// (TJpegDecodeStore), which is thread-safe.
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
    // The embedded ICC profile (APP2), read only while colour management is
    // on; empty when there is none.
    QByteArray IccProfile;
    // The data ended before the first scan's header (the header may be
    // complete in the whole file).
    bool Truncated = false;
    // 8x8 blocks of all components, and whether they are arithmetic coded.
    std::uint64_t Blocks = 0;
    bool Arithmetic = false;
};

// False when a file of fileBytes bytes cannot hold the blocks the header
// declares: Huffman coding spends at least a bit on every block. Decoding
// such a file would run through millions of blocks of missing data.
bool JpegDataCanFill(const TJpegHeader& header, std::uint64_t fileBytes);

// Reads the markers up to the first scan. False when the data is not a
// readable JPEG header (also when Truncated).
bool ReadJpegHeader(const std::uint8_t* data, std::size_t size, TJpegHeader& header);

// The dimension libjpeg gives a full-size dimension at 1/denom.
int JpegScaledDimension(int fullSize, int denom);

// The largest DCT reduction whose output still covers width x height, and
// under the pixel bound in any case; 0 when even 1/8 is over the bound.
int JpegDenomForBox(int fullWidth, int fullHeight, int width, int height);

// How much a decode may take: a picture for display, or a thumbnail, whose
// output and whose coefficient buffers (progressive files) are held far
// lower.
enum class TJpegPurpose { Display, Thumbnail };

// Decodes at 1/denom (1, 2, 4 or 8) into a 24-bit bitmap. Fast mode trades
// chroma upsampling quality for speed (thumbnails). Refuses outputs of more
// than MaxDecodePixels (MaxThumbnailDecodePixels for thumbnails). A file cut
// short decodes as far as its data goes. When out already has the output size
// its buffer is written in place. False, with out left as it was, when nothing
// could be decoded.
// A decode made ahead of time for the same call (TJpegDecodeStore) is taken
// instead of decoding.
bool DecodeJpeg(const std::uint8_t* data, std::size_t size, int denom, TBitmap& out, bool fast = false,
                TJpegPurpose purpose = TJpegPurpose::Display);
// The same, always decoding.
bool DecodeJpegFresh(const std::uint8_t* data, std::size_t size, int denom, TBitmap& out, bool fast = false,
                     TJpegPurpose purpose = TJpegPurpose::Display);

// Encodes a 24-bit bitmap as a baseline JPEG of the given quality. Empty on
// failure.
QByteArray EncodeJpeg(const TBitmap& bitmap, int quality = 90);
// The same from the colour channels of a QImage (alpha is dropped).
QByteArray EncodeJpeg(const QImage& image, int quality = 90);

// The same JPEG with Huffman tables made for its own data (as jpegtran
// -optimize), its blocks and markers unchanged: the smallest baseline
// coding. Empty when the data cannot be read.
QByteArray OptimizeJpegCoding(const QByteArray& jpeg);
