// The user's own folders as the desktop names them. No state; any thread.
#pragma once

#include <QString>

// $XDG_CACHE_HOME when it is an absolute path, else ~/.cache.
QString UserCacheFolder();
