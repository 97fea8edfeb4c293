// The thumbnail maker: opens one picture file, reads its size, colour depth
// and (for JPEG names) EXIF fields, and makes the upright thumbnail that fits
// a box. Shared by the thumbnail thread of the thumbnail view and by
// `mirel-tool thumbs`, so both give the same pictures.
//
// Thread use: thread-safe, meant for worker threads; no shared state, no
// QPixmap, no widgets. Never throws for a bad file: an unreadable picture
// gives Decoded false, a null thumbnail and ImageInfo "0X0*??"; one whose
// header reads but whose pixels do not decode gives Failed.
#pragma once

#include <cstdint>

#include <QImage>
#include <QSize>
#include <QString>

#include "imaging/ExifProperties.h"
#include "imaging/GdipTypes.h"

class TThumbnailCache;

struct TThumbnailResult {
    // False when the file is missing or could not be decoded.
    bool Decoded = false;
    // The file opened as a picture, but making its thumbnail failed (its
    // pixels do not decode): the list keeps its placeholder for it.
    bool Failed = false;
    int Width = 0;
    int Height = 0;
    TGdipPixelFormat PixelFormat = PixelFormatUndefined;
    // "%dX%d*%s": width, height, colour-depth text.
    QString ImageInfo;
    // Filled for ".jpg", ".jpeg", ".jpe" and ".jfif" names only.
    TExifFields Exif;
    // The upright thumbnail (Format_BGR888, or Format_ARGB32 when the picture
    // has transparency); null when the picture could not be decoded.
    QImage Thumbnail;
};

// Makes the thumbnail of the file at path for a box of boxWidth x boxHeight.
TThumbnailResult MakeThumbnail(const QString& path, int boxWidth, int boxHeight);
// The same, with the desktop's shared thumbnail cache when cache is given:
// for a picture without an embedded EXIF thumbnail a valid cached thumbnail
// stands in for decoding it; after decoding, the cache's normal thumbnail is
// written (or its fail entry when decoding failed).
TThumbnailResult MakeThumbnail(const QString& path, int boxWidth, int boxHeight, const TThumbnailCache* cache);
// The same for a screen of device pixel ratio ratio: the box stays in
// logical pixels, the thumbnail is made at its device pixels (see
// ThumbnailDeviceSize) and carries that ratio, so that it paints at the
// logical size it has at ratio 1. The cache then serves and keeps entries
// of the size those device pixels need.
TThumbnailResult MakeThumbnail(const QString& path, int boxWidth, int boxHeight, const TThumbnailCache* cache,
                               double ratio);

// The thumbnail size of a width x height picture in the box, before the EXIF
// turn: the box turned for orientations 5..8; kept when strictly inside it;
// else fitted, in the 4:3 or 3:4 shape of an embedded thumbnail when
// hasThumbData. Never smaller than 1 x 1 for a picture of positive size.
QSize ThumbnailSize(int width, int height, int boxWidth, int boxHeight, int orientation, bool hasThumbData);

// The pixels a thumbnail of Size (from ThumbnailSize for a picture of
// Picture) is made with on a screen of device pixel ratio Ratio: Size times
// Ratio, rounded, for a reduced picture; Size itself at ratio 1 and for a
// picture kept at its own size, which has no more pixels to give.
QSize ThumbnailDeviceSize(const QSize& size, const QSize& picture, double ratio);

// The rotate/flip type that turns a picture of this EXIF orientation upright,
// -1 for none: 2 -> 4, 3 -> 2, 4 -> 6, 5 -> 5, 6 -> 1, 7 -> 7, 8 -> 3 (the
// rotation of a type comes before its flip, so the transposed orientation 5
// needs Rotate90FlipX and the transversed 7 Rotate270FlipX).
int OrientationRotateFlip(int orientation);

// "16M" for 24 bpp RGB, "256" for 8 bpp indexed ...; "??" for undefined,
// empty for formats without a text.
QString ColorDepthText(std::uint32_t pixelFormat);
