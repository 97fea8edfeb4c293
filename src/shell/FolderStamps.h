// A folder held open for the stamps of many files in it: each file is then
// looked up from the folder, not from the root along the whole path again.
// Owns the folder's descriptor, closed on destruction. Stamps may be taken
// from several threads at once.
#pragma once

#include <QString>

#include "shell/FileStamp.h"

class TFolderStamps {
public:
    explicit TFolderStamps(const QString& folder);
    ~TFolderStamps();
    TFolderStamps(const TFolderStamps&) = delete;
    TFolderStamps& operator=(const TFolderStamps&) = delete;

    // The stamp of the regular file Name (relative to the folder; a symbolic
    // link is followed), invalid when it is missing or no regular file. Taken
    // by the whole path when the folder could not be opened.
    TFileStamp Of(const QString& name) const;

private:
    QString FFolder;
    int FFd = -1;
};
