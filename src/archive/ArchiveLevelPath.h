// Where a level of an archive lies: the virtual path of the archive file
// (archive|member|member...) and the folder inside it. Pure logic; any thread.
#pragma once

#include <QString>

struct TArchiveLevelPath {
    QString Archive; // to be resolved into a real archive file
    QString InnerFolder; // empty: the top level; never with a trailing "/"
};

// A path ending in "/" after its last "|" names a folder inside the archive
// before that "|" (set.zip|day1/); any other path names an archive's top
// level (set.zip, set.zip|inner.zip).
TArchiveLevelPath SplitArchiveLevelPath(const QString& path);
