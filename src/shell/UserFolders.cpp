/*
 * Reads the environment at each call; an empty or relative XDG_CACHE_HOME falls back to home.
 */
#include "shell/UserFolders.h"

#include <cstdlib>

#include <QDir>
#include <QFile>

QString UserCacheFolder()
{
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && *xdg == '/')
        return QFile::decodeName(xdg);
    return QDir::homePath() + QStringLiteral("/.cache");
}
