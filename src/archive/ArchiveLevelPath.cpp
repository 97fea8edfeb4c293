/*
 * Splits at the last bar, but only when a trailing slash marks an inner folder.
 */
#include "archive/ArchiveLevelPath.h"

TArchiveLevelPath SplitArchiveLevelPath(const QString& path)
{
    TArchiveLevelPath level;
    level.Archive = path;
    const int bar = path.lastIndexOf(QLatin1Char('|'));
    if (bar >= 0 && (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\')))) {
        level.InnerFolder = path.mid(bar + 1);
        level.Archive = path.left(bar);
    }
    // set.zip|day1/ gives set.zip and day1; set.zip|/ gives an empty folder.
    while (level.InnerFolder.endsWith(QLatin1Char('/')) || level.InnerFolder.endsWith(QLatin1Char('\\')))
        level.InnerFolder.chop(1);
    return level;
}
