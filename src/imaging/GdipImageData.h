// The state behind a TGdipImage, shared by GdipImage.cpp (decoding, queries,
// properties, frames) and GdipImagePixels.cpp (pixels, drawing, turning,
// thumbnails, encoding). Internal to the imaging layer.
#pragma once

#include <memory>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QString>

#include "effects/Bitmap.h"
#include "imaging/GdipImage.h"

// A frame decoder of an animated picture kept open between frame selections,
// so that stepping to the next frame decodes one frame instead of all frames
// before it. A copy of the image starts without one (it reopens on demand).
class TFrameSequence {
public:
    TFrameSequence();
    ~TFrameSequence();
    TFrameSequence(const TFrameSequence&);
    TFrameSequence& operator=(const TFrameSequence&);

    // Frame Index (from 0) of Bytes: read on from the open decoder when Index
    // lies ahead of it, else from a decoder opened anew. Null when the frame
    // cannot be decoded (the decoder is then closed).
    QImage Read(const QByteArray& bytes, const char* format, unsigned index);
    void Close();

    struct TState;

private:
    std::unique_ptr<TState> S;
};

struct TGdipImage::TData {
    TSourceFormat Format = FormatNone;
    // The encoded file; for JPEG files possibly only its head (Complete false)
    // until the pixels are needed, for RAW files only its head (the RAW
    // decoder reads the file itself).
    QByteArray Bytes;
    bool Complete = true;
    QString FileName;
    // The whole file's size (Bytes may hold only its head).
    qint64 FileBytes = 0;

    int Width = 0;
    int Height = 0;
    float DpiX = 0;
    float DpiY = 0;
    TGdipPixelFormat PixelFormat = PixelFormatUndefined;
    unsigned Frames = 0;
    // Frames from this one on were cut off inside their data (GIF).
    unsigned CompleteFrames = 0;
    unsigned ActiveFrame = 0;
    std::vector<TPropertyItem> Properties;
    QByteArray ExifThumbnail;
    // A JPEG's embedded colour profile, read while colour management is on;
    // its EXIF thumbnail is in the same colours.
    QByteArray IccProfile;
    // A RAW file's largest embedded preview, 0 x 0 when it has none.
    int PreviewWidth = 0;
    int PreviewHeight = 0;

    // The active frame's pixels: 24-bit in Rgb, or with transparency in Argb
    // (Format_ARGB32). Decoded on first use; PixelsTried keeps a failed
    // decode from being retried.
    TBitmap Rgb;
    QImage Argb;
    bool PixelsTried = false;
    // Set once the pixels have been changed (turned, drawn on): from then on
    // they, not the file, are the picture.
    bool PixelsOwn = false;
    TFrameSequence Sequence;

    bool HasPixels() const { return !Rgb.Empty() || !Argb.isNull(); }
    // Reads the rest of a file read only in part; false when that fails.
    bool CompleteBytes();
    // Decodes the active frame at full size when not done yet; a decode for
    // a thumbnail is refused above MaxThumbnailDecodePixels (and then not
    // marked as tried).
    bool EnsurePixels(bool forThumbnail = false);
    // Replaces the pixels (and the size) by a QImage, choosing the storage
    // by its alpha channel. The image is converted as it is taken, without
    // a whole intermediate copy.
    void SetPixels(QImage image);
};
