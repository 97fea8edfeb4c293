// Whole-file writes that never leave a half-written file: the bytes go to a
// temporary file in the target's folder, are flushed to disk, and the
// temporary file is then renamed (or linked) into place. No state; any thread.
#pragma once

#include <QByteArray>
#include <QString>

#include "shell/FileWriteTime.h"

// Replaces the contents of the existing file FileName (a symbolic link is
// followed, so the link stays a link). The file keeps its permission bits and,
// where allowed, its owner and group. A file without write permission is
// refused (even for the superuser), as is a folder where no file can be
// created. On failure the file is left as it was,
// no temporary file remains, and Error says why.
bool ReplaceFileContents(const QString& fileName, const QByteArray& bytes, QString* error = nullptr);

// Whether ReplaceFileContents may go ahead for FileName: an existing regular
// file that may be written, in a folder where a file can be created. False,
// with Error saying why, when it would be refused.
bool CanReplaceFile(const QString& fileName, QString* error = nullptr);

enum class TCreateResult { Created, Exists, Failed };

// Creates FileName holding Bytes, unless something of that name exists (then
// it is left alone: Exists). Mode gives the permission bits; a Time other
// than 0 becomes the new file's modification time.
TCreateResult CreateFileOnce(const QString& fileName, const QByteArray& bytes, unsigned mode, TFileTime time,
                             QString* error = nullptr);

// The permission bits of FileName (following links), or -1.
int FilePermissionBits(const QString& fileName);

// Writes Bytes as the whole file FileName, whether it exists or not: an
// existing file is replaced as ReplaceFileContents does, a new one gets the
// permission bits the user's umask leaves. Either way a failure leaves what
// was there before, and Error says why.
bool WriteFileAtomically(const QString& fileName, const QByteArray& bytes, QString* error = nullptr);
