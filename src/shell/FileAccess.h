// Looking at and opening files by the names of FileNames.h, so that names
// that are not UTF-8 reach the right file. Opening for reading takes only
// regular files, checked on the open descriptor itself: a pipe or device put
// in a picture's place between two opens can neither block nor feed us.
// Any thread.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

class QFile;

enum class TFileKind { Missing, Regular, Folder, Other };

struct TFileStatus {
    TFileKind Kind = TFileKind::Missing;
    qint64 Size = 0;
    QDateTime Modified;
};

// Follows symbolic links.
TFileStatus StatFile(const QString& path);
bool IsRegularFile(const QString& path);
bool PathExists(const QString& path);

// Opens path read-only into file (which takes the descriptor); false, with
// file closed, when it is missing, unreadable or not a regular file.
bool OpenRegularFile(const QString& path, QFile& file);

// Writes every byte to the open descriptor fd, going on after a signal
// interrupts a write. False when a write fails.
bool WriteAllBytes(int fd, const QByteArray& bytes);

// Writes bytes as the whole content of a new or existing regular file (never
// through a final symbolic link). False when it cannot be written.
bool WriteWholeFile(const QString& path, const QByteArray& bytes);
