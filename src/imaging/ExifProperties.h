// EXIF text rules: the display text of a property item, the exposure-time,
// focal-length and date rules, the orientation names, and the reading of the
// EXIF fields shown in the thumbnail list and the picture hint. No state: safe
// on the thumbnail worker and the UI thread alike (OrientationName and
// OrientationNames translate, so they belong to the UI thread).
#pragma once

#include <cstdint>

#include <QString>
#include <QStringList>

class TGdipImage;

// The display text of one property item: ASCII up to its first zero byte,
// SHORT unsigned, LONG/SLONG signed, RATIONAL/SRATIONAL "%d/%d", anything else
// (and any failure) empty.
QString GetPropertyText(const TGdipImage& image, std::uint32_t tag);
// The item exists (its size is not 0); false on any failure.
bool HasProperty(const TGdipImage& image, std::uint32_t tag);

// 10/1250 -> 1/125, 3/100 -> 1/33, 5/2 -> 2 1/2. A zero denominator (with a
// numerator other than 0) gives the text unchanged.
QString FormatExposureTime(const QString& text);
// 63/10 -> 6, 75/10 -> 8 (halves to even). A zero denominator gives the text
// unchanged.
QString FormatFocalLength(const QString& text);
// 2005:03:12 10:20:30 -> 2005-03-12 10:20:30.
QString FormatShootDate(const QString& text);

// Orientation names by value 0..8, translated; empty outside that range.
QString OrientationName(int orientation);
QStringList OrientationNames();

// The EXIF fields of one picture as the thumbnail list keeps them.
struct TExifFields {
    bool HasExifInfo = false;
    bool HasThumbData = false;
    QString EquipMake;
    QString EquipModel;
    QString ExposureTime;
    QString FocalLength;
    QString DTOrigin;
    int Orientation = 0;
};

// ".jpg", ".jpeg", ".jpe", ".jfif", ".heic", ".heif", ".avif", ".jxl" and
// the camera RAW extensions (any case): the files whose EXIF fields are read.
bool IsExifFileName(const QString& path);
// The files the EXIF editor takes: those of IsExifFileName except RAW files,
// whose makers' formats are not written here.
bool IsExifEditableFileName(const QString& path);
// Reads the fields from a decoded image (whatever its format).
TExifFields ReadExifFields(const TGdipImage& image);
// The integer value of a text, 0 when it is not a number.
int TextToIntDef0(const QString& text);
