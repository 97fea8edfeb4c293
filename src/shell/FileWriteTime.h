// A file's last-write (modification) time, read and set with nanoseconds.
// The access and change times are left as they are. No state; any thread.
#pragma once

#include <cstdint>

#include <QString>

// Nanoseconds since 1970-01-01 00:00 UTC; 0 stands for "no time".
using TFileTime = std::int64_t;

// The modification time of FileName; 0 when the file cannot be opened for
// reading.
TFileTime GetFileWriteTime(const QString& fileName);
// Sets the modification time; false when the file cannot be opened for
// writing. Time 0 changes nothing and gives false.
bool SetFileWriteTime(const QString& fileName, TFileTime time);
