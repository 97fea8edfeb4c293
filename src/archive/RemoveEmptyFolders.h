// Removing the empty folders below an extraction folder. Any thread.
#pragma once

#include <QString>

// True when Folder holds nothing (after, with Recurse, removing every
// sub-folder that turned out empty). Folder itself is never removed. Links
// are entries, never followed; a sub-folder that cannot be removed stays and
// counts as an entry. Without Recurse the look stops at the first entry.
bool RemoveEmptyFolders(const QString& folder, bool recurse);
