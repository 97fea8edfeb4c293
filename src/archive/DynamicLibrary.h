// TDynamicLibrary: one shared library loaded into the process, unloaded when
// the object goes. The only place that talks to the dynamic loader. Any
// thread; one object is not shared between threads without a lock.
#pragma once

#include <QString>

class TDynamicLibrary {
public:
    TDynamicLibrary() = default;
    ~TDynamicLibrary();
    TDynamicLibrary(const TDynamicLibrary&) = delete;
    TDynamicLibrary& operator=(const TDynamicLibrary&) = delete;

    // Loads Path (a full path, never searched for); false when it cannot be loaded.
    bool Load(const QString& path);
    void Unload();
    bool IsLoaded() const { return FHandle != nullptr; }
    // The address of an exported symbol, or nullptr.
    void* Symbol(const char* name) const;

private:
    void* FHandle = nullptr;
};
