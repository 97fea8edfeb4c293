// Renaming a file within its file system without ever replacing another:
// the rename and the check that the new name is free are one step of the
// kernel, so a file that appears under the new name meanwhile is never
// overwritten. No state; any thread.
#pragma once

#include <QString>

enum class TRenameResult { Renamed, Exists, Failed };

// Renames From to To (on the same file system). Exists, with nothing
// changed, when anything stands at To already (a dangling link too).
TRenameResult RenameNoReplace(const QString& from, const QString& to, QString* error = nullptr);
