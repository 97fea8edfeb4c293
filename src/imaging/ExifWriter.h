// Writing the editable EXIF items of a JPEG file: lossless (only the EXIF
// block changes, and where every changed item fits its own bytes only those
// bytes change), through a temporary file renamed over the original, with
// the one-time backup copy and the last-write time kept. Also the date texts
// the editor reads and writes. No state; any thread.
#pragma once

#include <cstdint>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "imaging/ExifData.h"

// A date and time typed or read as text: "2005-03-12 10:20:30", the EXIF form
// "2005:03:12 10:20:30", "/" or "." between the date's fields, one-digit
// fields, seconds or the whole time left out, and the system locale's short
// and long forms. The result is a wall-clock time without zone (kept as UTC so
// that no daylight-saving gap can make a real date invalid); an invalid
// QDateTime (the "no date" value) when the text does not convert.
QDateTime TextToDateTime(const QString& text);
// Value in the Qt date format Format ("yyyy-MM-dd HH:mm:ss"); empty for "no
// date".
QString DateTimeText(const QString& format, const QDateTime& value);

// A focal length typed as a plain decimal number ("50", "5.8", "35,5") as a
// rational (50/1, 58/10, 355/10); false for anything else or a value that
// does not fit.
bool FocalLengthRational(const QString& text, std::uint32_t& numerator, std::uint32_t& denominator);

// FileName with "~" after its last "." (photo.jpg -> photo.~jpg); with no
// "." at all, "~" is appended.
QString BackupFileName(const QString& fileName);

// Byte offset of the JPEG's first start-of-scan marker, -1 when the markers
// before it cannot be followed.
qsizetype JpegScanOffset(const QByteArray& jpeg);

// Files larger than this are not edited (the whole file is held in memory).
constexpr qint64 MaxEditedFileSize = qint64(512) * 1024 * 1024;

// The whole of a file to be edited in place (the EXIF editor, lossless
// turns): opened once as a regular file and read through that descriptor,
// refused above MaxEditedFileSize. False with Error otherwise.
bool ReadEditedFile(const QString& fileName, QByteArray& bytes, QString* error = nullptr);

// Reads FileName, writes Changes into its EXIF block (over the items' own
// bytes when each fits there, otherwise through a new layout of the block)
// and replaces the file through a temporary file; the compressed picture is checked to be
// byte-identical before anything is replaced. False with Error when nothing
// was changed. No changes at all write nothing and succeed.
bool WriteExifFile(const QString& fileName, const TExifChanges& changes, QString* error = nullptr);

// The editor's write: all five properties as the dialog gives them. Make and
// Model are written as they are, ShootTime in the EXIF form (an invalid time
// as an empty text), Orientation as SHORT, FocalLength as a rational when it
// is a number (left alone otherwise).
bool SaveExifProperties(const QString& fileName, const QString& make, const QString& model,
                        const QString& focalLength, const QDateTime& shootTime, int orientation,
                        QString* error = nullptr);

// The whole edit of one file as the editor and mirel-tool do it: the backup
// copy when MakeBackup (made once, never overwritten, with the original's
// time), then the changes, and the file keeps its last-write time (so its
// entries in the desktop's thumbnail cache are removed). The backup is made
// only once the new contents are ready and the file may be replaced.
// False, with the file as it was and no backup made by this call left
// behind, when the backup or the write failed.
bool EditExifFile(const QString& fileName, const TExifChanges& changes, bool makeBackup, QString* error = nullptr);
