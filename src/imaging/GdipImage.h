// TGdipImage: a decoded picture of the imaging layer — the object behind every
// "open as a GDI+ bitmap" of the program. Decodes JPEG through libjpeg-turbo,
// the formats of LibraryFormats.h (HEIF, JPEG XL, metafiles, camera RAW)
// through their libraries and the other formats (PNG, GIF, BMP, ICO, TIFF,
// WebP) through Qt image IO;
// holds the file's size, resolution, pixel format, frames and property items,
// and the pixels of the active frame (decoded on first use). Also a 32-bit
// ARGB drawing layer (CreateArgb) and the encoders by MIME type.
//
// A failed decode never throws: the image then reads width, height,
// resolutions, frame count and property sizes 0, pixel format undefined, and
// every other call does nothing (returning a status other than Ok).
// Decodes whose output would exceed MaxDecodePixels are refused; a larger
// JPEG still reports its size and can be drawn or thumbnailed through a
// DCT-scaled decode that stays under the bound.
//
// Thread use: any thread (the thumbnail worker included); one object is used
// by one thread at a time. No QPixmap, no widgets.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QUuid>

#include "imaging/GdipTypes.h"

class QIODevice;
class TBitmap;

class TGdipImage {
public:
    // What the bytes were decoded as; Memory for images made in memory.
    enum TSourceFormat { FormatNone, FormatJpeg, FormatPng, FormatGif, FormatBmp, FormatIco, FormatTiff, FormatWebp, FormatMemory,
                         FormatHeif, FormatJxl, FormatWmf, FormatEmf, FormatRaw };

    TGdipImage();
    ~TGdipImage();
    TGdipImage(const TGdipImage& other);
    TGdipImage& operator=(const TGdipImage& other);
    TGdipImage(TGdipImage&& other) noexcept;
    TGdipImage& operator=(TGdipImage&& other) noexcept;

    // Decoding. The first frame is active. The format is found from the
    // content, not from the name.
    static TGdipImage FromFile(const QString& fileName);
    static TGdipImage FromStream(QIODevice& stream);
    static TGdipImage FromBytes(const QByteArray& bytes);
    // A new width x height layer, PixelFormat32bppARGB, all transparent black.
    static TGdipImage CreateArgb(int width, int height);
    // A 24-bit picture from a working bitmap (PixelFormat24bppRGB).
    static TGdipImage FromBitmap(const TBitmap& bitmap);
    // From a QImage (ARGB when it has alpha, else 24-bit).
    static TGdipImage FromQImage(const QImage& image);

    // False after a failed decode.
    bool IsValid() const;
    TSourceFormat SourceFormat() const;

    int Width() const;
    int Height() const;
    // Dots per inch; 96 when the file gives none, 0 after a failed decode.
    float HorizontalResolution() const;
    float VerticalResolution() const;
    // The file's own pixel format (not the one held in memory).
    TGdipPixelFormat PixelFormat() const;

    // Frames in the time dimension: a GIF's frame count, 1 for any other
    // decoded picture, 0 after a failed decode.
    unsigned FrameCount() const;
    unsigned ActiveFrame() const;
    TGdipStatus SelectActiveFrame(unsigned index);

    // Property items. The size is PropertyItemHeaderSize + the value's
    // length, 0 when the item is absent.
    unsigned GetPropertyItemSize(std::uint32_t id) const;
    TGdipStatus GetPropertyItem(std::uint32_t id, TPropertyItem& item) const;
    // Adds or replaces an item (in memory; it is not written back to a file).
    TGdipStatus SetPropertyItem(const TPropertyItem& item);
    TGdipStatus RemovePropertyItem(std::uint32_t id);
    std::vector<std::uint32_t> PropertyIdList() const;

    // A new image of width x height: a JPEG's embedded EXIF thumbnail when it
    // has one, a RAW file's embedded preview, else the picture (DCT-scaled
    // decode for JPEG, half-size decode for RAW) resampled to that size. An invalid image when this one is invalid or a size is not > 0.
    TGdipImage GetThumbnailImage(int width, int height) const;
    // The embedded EXIF thumbnail alone, drawn at width x height; an invalid
    // image when there is none that serves (not a JPEG, or it does not decode).
    TGdipImage EmbeddedThumbnailImage(int width, int height) const;

    // Turns the active frame in place (TRotateFlipType 0..7).
    TGdipStatus RotateFlip(int type);

    // Draws the active frame scaled into the rectangle, blending transparent
    // pixels over what is there; parts outside the destination are clipped.
    // Bilinear and default interpolation both use the corner-aligned bilinear
    // resampling; nearest neighbour is honoured.
    TGdipStatus DrawImage(TBitmap& dest, int x, int y, int width, int height,
                          TInterpolationMode mode = InterpolationModeDefault) const;
    TGdipStatus DrawImage(TBitmap& dest, float x, float y, float width, float height,
                          TInterpolationMode mode = InterpolationModeDefault) const;
    TGdipStatus DrawImage(TGdipImage& dest, int x, int y, int width, int height,
                          TInterpolationMode mode = InterpolationModeDefault) const;
    TGdipStatus DrawImage(TGdipImage& dest, float x, float y, float width, float height,
                          TInterpolationMode mode = InterpolationModeDefault) const;

    // The active frame as a 24-bit working bitmap, transparent pixels blended
    // over background (0xAARRGGBB; its alpha is ignored). Empty on failure or
    // when the full-size picture is over the decode bound.
    TBitmap ToBitmap(TArgb background) const;
    // The active frame's pixels (Format_BGR888 or Format_ARGB32); null on failure.
    QImage ToQImage() const;

    // Encoding through the encoder with this CLSID or MIME type (see
    // GdipEncoders.h); no encoder parameters. Nothing is written on failure
    // of the encoder lookup; a failing encoder leaves a partial stream.
    TGdipStatus Save(const QString& fileName, const QUuid& encoderClsid) const;
    TGdipStatus Save(QIODevice& stream, const QUuid& encoderClsid) const;
    TGdipStatus SaveAs(const QString& fileName, const QString& mimeType) const;
    TGdipStatus SaveAs(QIODevice& stream, const QString& mimeType) const;

    struct TData;

private:
    explicit TGdipImage(std::unique_ptr<TData> data);
    std::unique_ptr<TData> d;
};
