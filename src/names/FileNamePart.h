// The last piece of a path, archive member paths included. Pure logic.
#pragma once

#include <QString>

// The text after the last "\\", "|", "/" or ":" of Path; all of it when it
// holds none of them.
QString FileNamePart(const QString& path);
