/*
 * Identifies an image by its leading bytes, then reads size, pixel format, resolution and GIF
 * timing straight from the format's header fields without decoding. ReadImageHeader picks the
 * parser through SniffFormat and hands it a fresh TReader, which carries the byte order and a
 * failure flag that stays set once a read runs past the end. Parsers check that flag after their
 * mandatory fields, so optional fields read later fall back to 0 instead of failing the file. A
 * picture whose bytes cannot cover its declared size still reads successfully but has DataShort
 * set, which callers must test separately.
 */
#include "imaging/ImageHeaders.h"

#include <cstring>

namespace {

// Bounds-checked little/big-endian reads over an untrusted buffer: a read
// past the end gives 0 and marks the reader as failed.
class TReader {
public:
    // Borrows the buffer without copying it, so data must outlive the reader. Little-endian is the
    // default; the PNG and TIFF parsers set the order themselves before their first multi-byte
    // number.
    TReader(const std::uint8_t* data, std::size_t size, bool bigEndian = false)
        : FData(data), FSize(size), FBig(bigEndian)
    {
    }

    // Compares by subtraction because pos + n could wrap around for huge offsets taken from a
    // file. The first test guarantees that FSize - pos does not underflow.
    bool Has(std::size_t pos, std::size_t n) const { return pos <= FSize && n <= FSize - pos; }
    std::size_t Size() const { return FSize; }
    bool Failed() const { return FFailed; }
    void SetBigEndian(bool big) { FBig = big; }

    std::uint8_t U8(std::size_t pos)
    {
        if (!Has(pos, 1))
            return fail();
        return FData[pos];
    }
    // Bytes 01 02 give 258 in big-endian order and 513 in little-endian order.
    std::uint16_t U16(std::size_t pos)
    {
        if (!Has(pos, 2))
            return fail();
        const std::uint8_t* p = FData + pos;
        return FBig ? static_cast<std::uint16_t>(p[0] << 8 | p[1]) : static_cast<std::uint16_t>(p[1] << 8 | p[0]);
    }
    std::uint32_t U32(std::size_t pos)
    {
        if (!Has(pos, 4))
            return fail();
        const std::uint8_t* p = FData + pos;
        // The bytes are widened before shifting, since a byte of 0x80 or more shifted left by 24
        // would not fit a signed int.
        return FBig ? (std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3])
                    : (std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0]);
    }
    // A range past the end counts as a mismatch and leaves the failure flag alone, so signatures
    // can be probed without spoiling later Failed checks.
    bool Equals(std::size_t pos, const char* text, std::size_t n)
    {
        return Has(pos, n) && std::memcmp(FData + pos, text, n) == 0;
    }

private:
    std::uint8_t fail()
    {
        FFailed = true;
        return 0;
    }

    const std::uint8_t* FData;
    std::size_t FSize;
    bool FBig;
    // Nothing resets this, so one Failed call after a group of reads covers the whole group.
    bool FFailed = false;
};

// Factor from pixels per metre to dots per inch: 2835 pixels per metre * 0.0254 is about 72 dpi.
constexpr double InchesPerMetre = 0.0254;

bool readPng(TReader& r, TImageHeaderInfo& info)
{
    r.SetBigEndian(true);
    // The signature takes 8 bytes and the chunk length 4, so the type of the first chunk stands at
    // 12.
    if (!r.Equals(12, "IHDR", 4))
        return false;
    info.Width = static_cast<int>(r.U32(16) & 0x7FFFFFFF);
    info.Height = static_cast<int>(r.U32(20) & 0x7FFFFFFF);
    const int depth = r.U8(24);
    const int colourType = r.U8(25);
    if (r.Failed())
        return false;
    switch (colourType) {
    case 0:
        // Two-bit samples are reported as 4bpp, and 16-bit grey as 48bppRGB.
        info.PixelFormat = depth == 1   ? PixelFormat1bppIndexed
                           : depth <= 4 ? PixelFormat4bppIndexed
                           : depth == 8 ? PixelFormat8bppIndexed
                                        : PixelFormat48bppRGB;
        break;
    case 2: info.PixelFormat = depth == 16 ? PixelFormat48bppRGB : PixelFormat24bppRGB; break;
    case 3:
        info.PixelFormat = depth == 1 ? PixelFormat1bppIndexed : depth <= 4 ? PixelFormat4bppIndexed : PixelFormat8bppIndexed;
        break;
    case 4:
    case 6: info.PixelFormat = depth == 16 ? PixelFormat64bppARGB : PixelFormat32bppARGB; break;
    default: return false;
    }
    // Chunks up to the first image data, for the physical pixel size. A
    // chunk that runs past the end before any image data leaves nothing to
    // decode (and libpng would first try to hold all of its declared size).
    std::size_t pos = 8;
    bool sawData = false;
    // The guard bounds the walk over files made of very many tiny chunks; running into it leaves
    // sawData false and so marks the data as short.
    for (int guard = 0; guard < 100000 && r.Has(pos, 8); ++guard) {
        const std::uint32_t length = r.U32(pos);
        // Tested before the chunk's length is checked, so image data that has begun but is cut off
        // still counts as present.
        if (r.Equals(pos + 4, "IDAT", 4)) {
            sawData = true;
            break;
        }
        if (r.Equals(pos + 4, "IEND", 4))
            break;
        // The 4 extra bytes are the checksum after the chunk's data. Passing this test also means
        // the pHYs reads below stay inside the buffer.
        if (!r.Has(pos + 8, static_cast<std::size_t>(length) + 4))
            break;
        // Unit 1 means pixels per metre; with another unit the values give just an aspect ratio
        // and the resolution stays 0.
        if (r.Equals(pos + 4, "pHYs", 4) && length >= 9 && r.U8(pos + 16) == 1) {
            info.DpiX = r.U32(pos + 8) * InchesPerMetre;
            info.DpiY = r.U32(pos + 12) * InchesPerMetre;
        }
        // Length, type and checksum add 12 bytes: the 13-byte IHDR chunk at 8 leads to the next
        // chunk at 33.
        pos += 12 + static_cast<std::size_t>(length);
    }
    if (!sawData)
        info.DataShort = true;
    return true;
}

// Skips GIF data sub-blocks from pos; false when the data ends first.
bool skipSubBlocks(TReader& r, std::size_t& pos)
{
    for (;;) {
        if (!r.Has(pos, 1))
            return false;
        const std::uint8_t n = r.U8(pos);
        // A block is its length byte plus n bytes. The zero-length block ends the chain, and pos
        // is then just behind it.
        pos += 1 + n;
        if (n == 0)
            return true;
    }
}

bool readGif(TReader& r, TImageHeaderInfo& info)
{
    info.Width = r.U16(6);
    info.Height = r.U16(8);
    const std::uint8_t packed = r.U8(10);
    if (r.Failed())
        return false;
    info.PixelFormat = PixelFormat8bppIndexed;
    std::size_t pos = 13;
    // The low three bits give the table size: 7 means 256 colours of 3 bytes, so 768 bytes are
    // skipped.
    if (packed & 0x80)
        pos += 3u * (1u << ((packed & 7) + 1));
    // The delay arrives in an extension ahead of its frame, so it is held here until the next
    // image descriptor takes it.
    std::uint32_t pendingDelay = 0;
    while (r.Has(pos, 1)) {
        const std::uint8_t kind = r.U8(pos);
        if (kind == 0x3B)
            break;
        if (kind == 0x21) {
            const std::uint8_t label = r.U8(pos + 1);
            pos += 2;
            // Here pos is at the extension's first length byte and must stay there, because
            // skipSubBlocks below starts from it.
            if (label == 0xF9 && r.U8(pos) >= 4) {
                pendingDelay = r.U16(pos + 2);
            } else if (label == 0xFF && r.U8(pos) == 11 && r.Equals(pos + 1, "NETSCAPE2.0", 11)) {
                const std::size_t sub = pos + 12;
                // Sub-block id 1 carries the loop count. HasLoopCount tells a stored count of 0
                // from an absent one.
                if (r.U8(sub) >= 3 && r.U8(sub + 1) == 1) {
                    info.HasLoopCount = true;
                    info.LoopCount = r.U16(sub + 2);
                }
            }
            if (!skipSubBlocks(r, pos))
                break;
        } else if (kind == 0x2C) {
            // The flags are the last byte of the 10-byte descriptor; if they cannot be read, the
            // frame is not counted.
            const std::uint8_t local = r.U8(pos + 9);
            if (r.Failed())
                break;
            pos += 10;
            if (local & 0x80)
                pos += 3u * (1u << ((local & 7) + 1));
            pos += 1; // LZW minimum code size
            // A frame whose data has begun counts, as the decoder shows what
            // it has of it.
            ++info.Frames;
            // Pushed together with the frame count, so Delays has one entry per frame. The reset
            // that follows keeps a delay from carrying over to a frame without its own.
            info.Delays.push_back(pendingDelay);
            pendingDelay = 0;
            if (!skipSubBlocks(r, pos))
                break;
            // Reached when the frame's terminator was found. If the third frame is cut off, Frames
            // is 3 and CompleteFrames is 2.
            info.CompleteFrames = info.Frames;
        } else {
            break;
        }
    }
    // Damage after the screen size does not fail the read; the frames found so far are kept.
    return info.Width > 0 && info.Height > 0;
}

bool readBmp(TReader& r, TImageHeaderInfo& info)
{
    const std::uint32_t headerSize = r.U32(14);
    int bits = 0;
    std::uint32_t compression = 0;
    if (headerSize == 12) {
        info.Width = r.U16(18);
        info.Height = r.U16(20);
        bits = r.U16(24);
    } else if (headerSize >= 40) {
        const auto width = static_cast<std::int32_t>(r.U32(18));
        const auto height = static_cast<std::int32_t>(r.U32(22));
        // A negative height marks rows stored top-down and is reported as positive. INT32_MIN is
        // refused because its negation does not fit an int.
        if (width <= 0 || height == 0 || height == INT32_MIN)
            return false;
        info.Width = width;
        info.Height = height < 0 ? -height : height;
        bits = r.U16(28);
        compression = r.U32(30);
        const std::uint32_t ppmX = r.U32(38), ppmY = r.U32(42);
        if (ppmX && ppmY) {
            info.DpiX = ppmX * InchesPerMetre;
            info.DpiY = ppmY * InchesPerMetre;
        }
    } else {
        return false;
    }
    if (r.Failed())
        return false;
    // Colour masks follow a 40-byte header, or are part of a longer one.
    const bool masks = compression == 3 || compression == 6;
    // These reads come after the Failed check, so masks that are missing read as 0 and the format
    // falls back to one without alpha.
    const std::uint32_t redMask = masks ? r.U32(54) : 0;
    // Three colour masks fill 54 to 65 and alpha follows at 66. With a 40-byte header and
    // compression 3 there is no fourth mask, and those bytes belong to something else.
    const std::uint32_t alphaMask = masks && (headerSize >= 56 || compression == 6) ? r.U32(66) : 0;
    switch (bits) {
    case 1: info.PixelFormat = PixelFormat1bppIndexed; break;
    case 4: info.PixelFormat = PixelFormat4bppIndexed; break;
    case 8: info.PixelFormat = PixelFormat8bppIndexed; break;
    case 16:
        info.PixelFormat = alphaMask         ? PixelFormat16bppARGB1555
                           : redMask == 0xF800 ? PixelFormat16bppRGB565
                                               : PixelFormat16bppRGB555;
        break;
    case 24: info.PixelFormat = PixelFormat24bppRGB; break;
    case 32: info.PixelFormat = alphaMask ? PixelFormat32bppARGB : PixelFormat32bppRGB; break;
    default: return false;
    }
    // Uncompressed rows must all be there; the decoder would otherwise
    // report a picture it never read.
    const std::uint64_t pixelOffset = r.U32(10);
    const std::uint64_t size = r.Size();
    if (pixelOffset >= size) {
        // Other compressions have no row size computable from the header, so for them just the
        // data's starting offset is checked.
        info.DataShort = true;
    } else if (compression == 0 || compression == 3 || compression == 6) {
        // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, giving 32 bytes. With
        // bits at most 32 after the switch above, the 64-bit products cannot wrap.
        const std::uint64_t stride = (static_cast<std::uint64_t>(info.Width) * static_cast<std::uint64_t>(bits) + 31) / 32 * 4;
        if (pixelOffset + stride * static_cast<std::uint64_t>(info.Height) > size)
            info.DataShort = true;
    }
    return true;
}

// Takes the size from the first directory entry alone, whatever further entries hold. A zero size
// byte stands for 256, which does not fit in a byte.
bool readIco(TReader& r, TImageHeaderInfo& info)
{
    if (r.U16(4) == 0)
        return false;
    const int w = r.U8(6), h = r.U8(7);
    if (r.Failed())
        return false;
    info.Width = w == 0 ? 256 : w;
    info.Height = h == 0 ? 256 : h;
    info.PixelFormat = PixelFormat32bppARGB;
    return true;
}

// A zero denominator gives 0, which readTiff treats as no resolution.
double tiffRational(TReader& r, std::uint32_t offset)
{
    const std::uint32_t num = r.U32(offset), den = r.U32(offset + 4);
    return den ? static_cast<double>(num) / den : 0.0;
}

bool readTiff(TReader& r, TImageHeaderInfo& info)
{
    r.SetBigEndian(r.U8(0) == 'M');
    const std::uint32_t ifd = r.U32(4);
    const std::uint16_t count = r.U16(ifd);
    if (r.Failed())
        return false;
    // These defaults hold for tags the directory leaves out; unit 2 is inches.
    int photometric = -1, samples = 1, bits = 1, extra = 0, unit = 2;
    double xres = 0, yres = 0;
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::size_t e = ifd + 2 + 12u * i;
        // A directory that is cut short keeps the entries read so far; the size check after the
        // loop decides whether they suffice.
        if (!r.Has(e, 12))
            break;
        const std::uint16_t tag = r.U16(e), type = r.U16(e + 2);
        const std::uint32_t n = r.U32(e + 4);
        // Type 3 is a 16-bit value at the start of the 4-byte field. Read as 32 bits in a
        // big-endian file, 8 would come out as 524288.
        const std::uint32_t value = type == 3 ? r.U16(e + 8) : r.U32(e + 8);
        switch (tag) {
        case 256: info.Width = static_cast<int>(value & 0x7FFFFFFF); break;
        case 257: info.Height = static_cast<int>(value & 0x7FFFFFFF); break;
        case 258:
            // Several samples keep their sizes elsewhere; the first one counts.
            bits = n <= 2 ? static_cast<int>(value) : r.U16(r.U32(e + 8));
            break;
        case 262: photometric = static_cast<int>(value); break;
        case 277: samples = static_cast<int>(value); break;
        // The number of extra samples matters here, not their kind: one or more is taken as alpha.
        case 338: extra = static_cast<int>(n); break;
        case 282: xres = tiffRational(r, r.U32(e + 8)); break;
        case 283: yres = tiffRational(r, r.U32(e + 8)); break;
        case 296: unit = static_cast<int>(value); break;
        default: break;
        }
    }
    if (info.Width <= 0 || info.Height <= 0)
        return false;
    const bool alpha = extra > 0;
    switch (photometric) {
    case 0:
    case 1:
        if (alpha || samples >= 2)
            info.PixelFormat = bits == 16 ? PixelFormat64bppARGB : PixelFormat32bppARGB;
        else
            info.PixelFormat = bits == 1   ? PixelFormat1bppIndexed
                               : bits <= 4 ? PixelFormat4bppIndexed
                               : bits <= 8 ? PixelFormat8bppIndexed
                                           : PixelFormat48bppRGB;
        break;
    case 3: info.PixelFormat = bits == 1 ? PixelFormat1bppIndexed : bits <= 4 ? PixelFormat4bppIndexed : PixelFormat8bppIndexed; break;
    case 5: info.PixelFormat = PixelFormat32bppCMYK; break;
    default:
        if (alpha || samples >= 4)
            info.PixelFormat = bits == 16 ? PixelFormat64bppARGB : PixelFormat32bppARGB;
        else
            info.PixelFormat = bits == 16 ? PixelFormat48bppRGB : PixelFormat24bppRGB;
        break;
    }
    if (xres > 0 && yres > 0 && unit != 1) {
        // Unit 3 is centimetres: 118 per centimetre becomes about 300 dpi. Unit 1 means no
        // absolute unit, so no resolution is reported.
        const double factor = unit == 3 ? 2.54 : 1.0;
        info.DpiX = xres * factor;
        info.DpiY = yres * factor;
    }
    return true;
}

bool readWebp(TReader& r, TImageHeaderInfo& info)
{
    bool alpha = false;
    if (r.Equals(12, "VP8X", 4)) {
        alpha = r.U8(20) & 0x10;
        // Sizes are stored minus one in 24 bits, so 1919 means 1920. The mask drops the fourth
        // byte, which belongs to the next field.
        info.Width = static_cast<int>((r.U32(24) & 0xFFFFFF) + 1);
        info.Height = static_cast<int>((r.U32(27) & 0xFFFFFF) + 1);
    } else if (r.Equals(12, "VP8L", 4)) {
        const std::uint32_t bits = r.U32(21);
        // Width and height minus one are packed as 14 bits each, with the alpha flag at bit 28.
        info.Width = static_cast<int>((bits & 0x3FFF) + 1);
        info.Height = static_cast<int>(((bits >> 14) & 0x3FFF) + 1);
        alpha = (bits >> 28) & 1;
    } else if (r.Equals(12, "VP8 ", 4)) {
        // The top two bits of each field are a scaling hint and not part of the size.
        info.Width = r.U16(26) & 0x3FFF;
        info.Height = r.U16(28) & 0x3FFF;
    } else {
        return false;
    }
    info.PixelFormat = alpha ? PixelFormat32bppARGB : PixelFormat24bppRGB;
    return !r.Failed() && info.Width > 0 && info.Height > 0;
}

// The most pixels one byte of the format's data can stand for, with some room
// to spare: deflate reaches 1032:1 on one-bit rows, LZW in GIF about 2730
// pixels a byte, bilevel TIFF codings a bit per blank row, run-length BMP 255
// pixels in two bytes.
std::uint64_t maxPixelsPerByte(TGdipImage::TSourceFormat format)
{
    switch (format) {
    case TGdipImage::FormatPng: return 8 * 1032 + 64;
    case TGdipImage::FormatGif: return 4096;
    case TGdipImage::FormatBmp: return 256;
    case TGdipImage::FormatTiff:
    case TGdipImage::FormatWebp: return 32768;
    default: return 4096;
    }
}

} // namespace

// Gives FormatNone for empty or unknown content. A match says nothing about the rest of the file,
// which the parsers check.
TGdipImage::TSourceFormat SniffFormat(const std::uint8_t* data, std::size_t size)
{
    TReader r(data, size);
    if (r.Has(0, 3) && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return TGdipImage::FormatJpeg;
    if (r.Equals(0, "\x89PNG\r\n\x1a\n", 8))
        return TGdipImage::FormatPng;
    if (r.Equals(0, "GIF87a", 6) || r.Equals(0, "GIF89a", 6))
        return TGdipImage::FormatGif;
    // Two letters are a weak signature, so the size must also cover the 14-byte file header and
    // the smallest, 12-byte info header.
    if (r.Equals(0, "BM", 2) && size >= 26)
        return TGdipImage::FormatBmp;
    // Lengths are passed explicitly because the signatures contain zero bytes, where a string
    // comparison would stop.
    if (r.Equals(0, "II*\0", 4) || r.Equals(0, "MM\0*", 4))
        return TGdipImage::FormatTiff;
    if (r.Equals(0, "RIFF", 4) && r.Equals(8, "WEBP", 4))
        return TGdipImage::FormatWebp;
    if (r.Has(0, 6) && data[0] == 0 && data[1] == 0 && (data[2] == 1 || data[2] == 2) && data[3] == 0)
        return TGdipImage::FormatIco;
    return TGdipImage::FormatNone;
}

bool ReadImageHeader(const std::uint8_t* data, std::size_t size, TImageHeaderInfo& info)
{
    // Clears results from an earlier call. Format is set even when false is returned, as happens
    // for JPEG, which has no parser here.
    info = TImageHeaderInfo();
    info.Format = SniffFormat(data, size);
    TReader r(data, size);
    bool read = false;
    switch (info.Format) {
    case TGdipImage::FormatPng: read = readPng(r, info); break;
    case TGdipImage::FormatGif: read = readGif(r, info); break;
    case TGdipImage::FormatBmp: read = readBmp(r, info); break;
    case TGdipImage::FormatIco: read = readIco(r, info); break;
    case TGdipImage::FormatTiff: read = readTiff(r, info); break;
    case TGdipImage::FormatWebp: read = readWebp(r, info); break;
    default: break;
    }
    if (!read)
        return false;
    const std::uint64_t pixels = static_cast<std::uint64_t>(info.Width) * static_cast<std::uint64_t>(info.Height);
    // A 1000-byte PNG may declare 16777216 + 1000 * 8320 = 25097216 pixels: 5000x5000 passes,
    // 6000x6000 is marked short.
    if (pixels > FixedAllowancePixels + static_cast<std::uint64_t>(size) * maxPixelsPerByte(info.Format))
        info.DataShort = true;
    return true;
}
