// Reads when a picture was taken (EXIF DateTimeOriginal) from the head of its
// file alone, without decoding the picture, for sorting a listing by date.
// Any thread.
#pragma once

#include <cstdint>

#include <QString>

class TReadOnlyFile;

// The bytes of a file's head that are read: EXIF blocks sit at the start.
constexpr std::int64_t DateTakenHeadBytes = 128 * 1024;

// Milliseconds since the epoch (local time as the camera wrote it), or 0
// when the file has no readable date.
std::int64_t ReadDateTaken(const QString& path);
// The same for a file already open, whose status the caller also wants.
std::int64_t ReadDateTaken(const TReadOnlyFile& file);
// The same for the text of an EXIF date ("yyyy:MM:dd HH:mm:ss"); 0 when it
// is no valid date.
std::int64_t ExifDateToMSecs(const QByteArray& text);
