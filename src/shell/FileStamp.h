// What tells one version of a file from another without reading it: its
// size, modification and status-change times to the nanosecond, and inode.
// A file changed in place (even with its modification time set back, which
// moves the status-change time), replaced or put back under the same name
// gets another stamp.
// Plain value; any thread.
#pragma once

#include <QString>
#include <QtGlobal>

struct TFileStamp {
    qint64 Size = 0;
    qint64 ModifiedNs = 0;
    qint64 ChangedNs = 0;
    quint64 Inode = 0;

    bool operator==(const TFileStamp& other) const
    {
        return Size == other.Size && ModifiedNs == other.ModifiedNs && ChangedNs == other.ChangedNs
               && Inode == other.Inode;
    }
    bool operator!=(const TFileStamp& other) const { return !(*this == other); }
    // Stamps are only taken of regular files, which always have an inode.
    bool Valid() const { return Inode != 0; }
};

struct stat;

// The stamp in a file's status as the system gives it.
TFileStamp StampOfStatus(const struct stat& status);

// The stamp of the regular file Path (a symbolic link is followed); an
// invalid stamp when the file is missing or no regular file.
TFileStamp StampOfFile(const QString& path);
