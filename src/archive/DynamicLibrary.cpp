#include "archive/DynamicLibrary.h"

#include <dlfcn.h>

#include <QFile>

TDynamicLibrary::~TDynamicLibrary()
{
    Unload();
}

bool TDynamicLibrary::Load(const QString& path)
{
    Unload();
    // A path with a "/" is never looked up in the loader's search folders.
    if (!path.contains(QLatin1Char('/')))
        return false;
    // Symbols bound at once: a library that lacks one fails here, not in a
    // later call. Local: one plug-in's symbols never satisfy another's.
    FHandle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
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
