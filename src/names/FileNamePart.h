// The pieces of paths and of names relative to a listed folder. Pure logic.
#pragma once

#include <QString>

// The text after the last "\\", "|", "/" or ":" of Path; all of it when it
// holds none of them.
QString FileNamePart(const QString& path);

// The folder part of a relative name: everything up to and including its last "/".
QString FileFolderPart(const QString& fileName);
// The extension of a name without its dot: the text after the last "." when
// no "/" follows it; else empty.
QString FileExtPart(const QString& fileName);
// The same, as a view into FileName, without a copy.
QStringView FileExtView(QStringView fileName);
