// The wrapper of LibRaw: camera RAW files (DNG, CR2, CR3, NEF, ARW, RAF, ORF,
// RW2 and the other formats of RawExtensions). Recognises a RAW file by its
// content, reads its size, orientation and embedded preview, and decodes
// the sensor data with the camera's white balance into 8-bit sRGB. LibRaw's
// types and errors stay in RawCodec.cpp; its messages are silenced there.
// A file is read on demand through its own descriptor, so that making a
// thumbnail from the preview does not read the sensor data.
// Any thread; nothing shared between calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

class TBitmap;

// Where a RAW file's bytes are: all of them in memory (FileName empty), or
// in the file, which must still begin with the Size bytes at Data.
struct TRawSource {
    const std::uint8_t* Data = nullptr;
    std::size_t Size = 0;
    QString FileName;
};

struct TRawInfo {
    // The size a full decode gives, before the orientation turns it.
    int Width = 0;
    int Height = 0;
    // The EXIF orientation (1..8) the camera recorded for the sensor data and
    // its preview.
    int Orientation = 1;
    // The size of the largest embedded preview LibRaw finds (a JPEG or
    // uncompressed pixels), 0 x 0 when there is none.
    int PreviewWidth = 0;
    int PreviewHeight = 0;
    // LibRaw's own reading of the shot, for files whose EXIF exiv2 cannot
    // read: texts empty and numbers 0 when unknown.
    QString Make;
    QString Model;
    double ExposureSeconds = 0;
    double FNumber = 0;
    double FocalLength = 0;
    double IsoSpeed = 0;
    // Local wall-clock time of the shot as "YYYY:MM:DD HH:MM:SS".
    QString ShootTime;
};

// True when the bytes (a file's head) look like a RAW format LibRaw reads:
// a format signature of its own, or a TIFF structure with a DNG version, a
// colour filter array or sensor data of more than 8 bits. Cheap; LibRaw is
// not asked.
bool IsRawFile(const std::uint8_t* data, std::size_t size);

// Reads the headers. False when LibRaw does not take the file, or its
// declared size is above MaxDecodePixels.
bool ReadRawInfo(const TRawSource& source, TRawInfo& info);

// Decodes the sensor data: camera white balance, sRGB, 8 bits, not turned.
// Half size bins each 2 x 2 cell of the colour filter instead of
// interpolating. False (out untouched) when the file is damaged or cut
// short, or the output would exceed maxPixels.
bool DecodeRaw(const TRawSource& source, bool halfSize, std::uint64_t maxPixels, TBitmap& out);

// The largest embedded preview: a JPEG file's bytes, or the pixels of an
// uncompressed one (Format_RGB888). False when there is none that reads.
struct TRawPreview {
    QByteArray Jpeg;
    QImage Bitmap;
};
bool ReadRawPreview(const TRawSource& source, std::uint64_t maxPixels, TRawPreview& preview);

// The extensions (lower case, without dot) of the RAW formats LibRaw reads.
const QStringList& RawExtensions();
// The file name's extension is one of them (any case).
bool IsRawFileName(const QString& path);
