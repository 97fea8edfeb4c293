#include "archive/DynamicLibrary.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QFile>

TDynamicLibrary::~TDynamicLibrary()
{
    Unload();
}

bool TDynamicLibrary::Load(const QString& path)
{
    return LoadFrom(path, false);
}

bool TDynamicLibrary::LoadTrusted(const QString& path)
{
    return LoadFrom(path, true);
}

bool TDynamicLibrary::LoadFrom(const QString& path, bool trustedOnly)
{
    Unload();
    // A path with a "/" is never looked up in the loader's search folders.
    if (!path.contains(QLatin1Char('/')))
        return false;
    // Non-blocking: a pipe in the library's place answers at once and is
    // turned away below.
    int fd;
    do {
        fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    struct stat st {};
    bool acceptable = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (acceptable && trustedOnly)
        acceptable = (st.st_uid == 0 || st.st_uid == geteuid()) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    if (acceptable) {
        // The loader takes names only. What it opens is the file just looked
        // at: a link in its place is refused above, and only the folder's
        // owner could swap the file in between. Symbols bound at once: a
        // library that lacks one fails here, not in a later call. Local: one
        // plug-in's symbols never satisfy another's.
        FHandle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    }
    close(fd);
    return FHandle != nullptr;
}

void TDynamicLibrary::Unload()
{
    if (FHandle)
        dlclose(FHandle);
    FHandle = nullptr;
}

void* TDynamicLibrary::Symbol(const char* name) const
{
    return FHandle ? dlsym(FHandle, name) : nullptr;
}
