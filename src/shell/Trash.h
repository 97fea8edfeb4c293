// Moving files to the desktop's trash as the freedesktop Trash specification
// lays it out: the home trash ($XDG_DATA_HOME/Trash) for files on its volume,
// else the trash at the top of the file's own volume ($topdir/.Trash/$uid
// when the administrator prepared a sticky .Trash there, else
// $topdir/.Trash-$uid). A file is only ever renamed into a trash on its own
// volume, never copied. Reads the environment at every call; no state; any
// thread.
#pragma once

#include <QDateTime>
#include <QString>

struct TTrashResult {
    bool Ok = false;
    // Why it failed, for people: the system's text, or a fixed English
    // sentence that the caller may translate.
    QString Error;
    // Where the file went and its information file.
    QString TrashedFile;
    QString InfoFile;
};

// Moves FileName (a symbolic link is moved itself, not what it points to)
// into its trash, with DeletionTime (local time) in its information file.
// On failure the file is where it was and nothing is left in the trash.
TTrashResult MoveToTrash(const QString& fileName, const QDateTime& deletionTime = QDateTime::currentDateTime());

// The home trash folder: $XDG_DATA_HOME/Trash, or ~/.local/share/Trash.
QString HomeTrashFolder();

// The Path= value of an information file: the path percent-encoded as in a
// URI (bytes other than unreserved characters and "/" as %XX).
QByteArray TrashInfoPath(const QByteArray& path);

// Deletes FileName for good (a link itself, not its target). False with the
// reason in Error.
bool DeleteFileForGood(const QString& fileName, QString* error = nullptr);
