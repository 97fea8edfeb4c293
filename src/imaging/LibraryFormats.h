// The formats the imaging layer decodes outside Qt image IO and libjpeg:
// HEIC/HEIF/AVIF (HeifCodec), JPEG XL (JxlCodec), camera RAW (RawCodec) and
// the metafiles WMF and EMF (our own player, Metafile.h). Fills the state of a
// TGdipImage from a file's header, decodes its pixels on first use, and
// gives smaller pixels for a box when the file allows it cheaply. Also the
// limit on the decoders' own threads for the calling thread.
// Any thread; the thread limit is per thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include <QImage>

#include "imaging/GdipImage.h"
#include "imaging/GdipImageData.h"

// The format by the content's signature; FormatNone when it is none of these.
TGdipImage::TSourceFormat SniffLibraryFormat(const std::uint8_t* data, std::size_t size);
bool IsLibraryFormat(TGdipImage::TSourceFormat format);

// Reads size, pixel format and property items from d.Bytes (whole file) in
// the given format; pixels are left for DecodeLibraryFormat. False when the
// file cannot be read.
bool InitLibraryFormat(TGdipImage::TData& d, TGdipImage::TSourceFormat format);

// Decodes the full-size pixels into d; false on failure.
bool DecodeLibraryFormat(TGdipImage::TData& d);

// Pixels for drawing into width x height without the full-size decode: a
// metafile played at that size, a HEIF's embedded thumbnail that covers it;
// null otherwise.
QImage LibraryFormatForBox(const TGdipImage::TData& d, int width, int height);

// The same for a RAW file, into out: its embedded preview when that covers
// the box, else a half-size decode when that covers it; for a thumbnail the
// preview whatever its size, else the half-size decode. False when neither
// serves (the full decode is then the way).
bool RawForBox(const TGdipImage::TData& d, int width, int height, bool forThumbnail, TBitmap& out);

// While one lives, decoders started from this thread use at most `threads`
// threads of their own (0: none besides the calling thread). Used by the
// thumbnail maker, whose callers already decode several files side by side.
class TDecoderThreadLimit {
public:
    explicit TDecoderThreadLimit(int threads);
    ~TDecoderThreadLimit();
    TDecoderThreadLimit(const TDecoderThreadLimit&) = delete;
    TDecoderThreadLimit& operator=(const TDecoderThreadLimit&) = delete;

private:
    int FPrevious;
};

// The decoder threads allowed on the calling thread.
int DecoderThreads();
