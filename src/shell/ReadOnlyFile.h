// A regular file opened for reading by position, for looking at the heads
// of many files quickly: one open, one status call on the descriptor, and
// reads of exactly the bytes asked for (no read-ahead buffer, no time-zone
// conversion). A pipe or device in the file's place is turned away without
// blocking. Owns its descriptor, closed on destruction; one thread at a time.
#pragma once

#include <QByteArray>
#include <QString>

#include "shell/FileStamp.h"

class TReadOnlyFile {
public:
    explicit TReadOnlyFile(const QString& path);
    ~TReadOnlyFile();
    TReadOnlyFile(const TReadOnlyFile&) = delete;
    TReadOnlyFile& operator=(const TReadOnlyFile&) = delete;

    // False when the file is missing, unreadable or not a regular file.
    bool IsOpen() const { return FFd >= 0; }
    qint64 Size() const { return FSize; }
    // The modification time in milliseconds since the epoch.
    qint64 ModifiedMSecs() const { return FModified; }
    // The stamp of the open file, from the same status call.
    const TFileStamp& Stamp() const { return FStamp; }
    // Up to length bytes from offset; fewer at the end of the file or on an
    // error, none when closed.
    QByteArray ReadAt(qint64 offset, qint64 length) const;

private:
    int FFd = -1;
    qint64 FSize = 0;
    qint64 FModified = 0;
    TFileStamp FStamp;
};
