// Writes small DNG files for the tests and benchmarks, since no camera's RAW
// file may be kept with the sources: a little-endian TIFF whose sensor data
// is a 2 x 2 RGGB colour filter array of 16-bit uncompressed samples, with
// the colour matrix of linear sRGB (so that a decode gives back the scene),
// an embedded preview (a JPEG or uncompressed RGB, in the first directory or
// in a sub-directory), the orientation, make, model and a few EXIF items of
// the shot. Metadata and preview come before the sensor data, as cameras
// write them, so a file cut short keeps its head.
#pragma once

#include <QByteArray>
#include <QString>

#include "effects/Bitmap.h"

enum class TDngPreview {
    None,
    // The first directory is the preview, the sensor data a sub-directory
    // (as the converters write DNG files).
    JpegInIfd0,
    BitmapInIfd0,
    // The first directory is the sensor data, the preview a sub-directory.
    JpegInSubIfd,
};

struct TDngOptions {
    // What the sensor recorded, as 8-bit sRGB; its size is the sensor's
    // (even in both directions).
    TBitmap Scene;
    TDngPreview Preview = TDngPreview::JpegInSubIfd;
    // The preview's picture (any size); its JPEG is written at quality 90.
    TBitmap PreviewPicture;
    int Orientation = 1;
    QByteArray Make = "Mirel";
    QByteArray Model = "Test Camera DNG";
    // Exposure 1/125 s at f/5.6, ISO 200, 50 mm.
    QByteArray DateTimeOriginal = "2024:05:06 07:08:09";
    // The size the sensor directory declares when not 0 (the data written
    // stays the scene's): a damaged or hostile file.
    int DeclaredWidth = 0;
    int DeclaredHeight = 0;
};

QByteArray WriteDng(const TDngOptions& options);
// Writes it to path; false when the file cannot be written.
bool WriteDngFile(const QString& path, const TDngOptions& options);

// A scene split into a bright red top half and a dark blue bottom half; a
// turned picture shows where its top went.
TBitmap SplitScene(int width, int height);
