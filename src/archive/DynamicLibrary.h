// TDynamicLibrary: one shared library loaded into the process, unloaded when
// the object goes. The only place that talks to the dynamic loader. The
// library file is opened without waiting and looked at on that descriptor
// before the loader gets its name, so that a pipe or a device in its place
// is turned away instead of blocking the loader. Any thread; one object is
// not shared between threads without a lock.
#pragma once

#include <QString>

class TDynamicLibrary {
public:
    TDynamicLibrary() = default;
    ~TDynamicLibrary();
    TDynamicLibrary(const TDynamicLibrary&) = delete;
    TDynamicLibrary& operator=(const TDynamicLibrary&) = delete;

    // Loads Path (a full path, never searched for, never through a final
    // link); false when it is no regular file or cannot be loaded.
    bool Load(const QString& path);
    // The same, only for a file that no other user may write: owned by the
    // user or by root, not writable by group or others.
    bool LoadTrusted(const QString& path);
    void Unload();
    bool IsLoaded() const { return FHandle != nullptr; }
    // The address of an exported symbol, or nullptr.
    void* Symbol(const char* name) const;

private:
    bool LoadFrom(const QString& path, bool trustedOnly);

    void* FHandle = nullptr;
};
