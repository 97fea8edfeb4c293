// The four functions an archive plug-in library exports with C linkage, the
// enumeration callback the registry hands it, and one further export a
// plug-in may offer: extraction with a size bound that can be stopped. Booleans are one byte
// (non-zero is true); texts are zero-terminated UTF-8. Shared by the registry
// and the plug-ins built with the program; no types of any library here.
#pragma once

#include <cstdint>

extern "C" {

typedef std::uint8_t TVornBool;

// Called once for each entry of the level being enumerated. Unused is a text
// the caller ignores; Name is the entry's path inside the archive; Accepted
// points to a Boolean the caller sets when it took the entry.
typedef void (*TVornEnumCallback)(void* context, const char* unused, const char* name, TVornBool probe,
    TVornBool isFolder, TVornBool* accepted);

// Buffer holds 1025 bytes; Size holds 1024 on entry. On true, Buffer holds the
// definition text (lines "KEY=MASK" separated by CR LF), Size its length.
typedef TVornBool (*TVornGetZipDefProc)(char* buffer, std::int32_t* size);
// Writes member MemberPath of ArchivePath into DestFolder (ending in "/")
// under the member's own file name.
typedef TVornBool (*TVornUnZipFileProc)(const char* archivePath, const char* memberPath, const char* destFolder);
// Calls Callback for each entry directly inside InnerFolder (empty: the top
// level); in probe mode stops after the first entry the caller accepted.
typedef void (*TVornEnumZipFilesProc)(void* context, const char* archivePath, const char* innerFolder,
    TVornEnumCallback callback, TVornBool probe);
typedef void (*TVornGetAllZipFilesProc)(void);

// Asked between blocks of an extraction; zero stops it.
typedef TVornBool (*TVornGoOnCallback)(void* context);
// As TVornUnZipFileProc, but refuses a member larger than MaxBytes (declared
// or found while reading) and stops as soon as GoOn answers zero. A member
// that is refused, stopped or fails its integrity check leaves nothing in
// DestFolder. Optional: the registry falls back to VornUnZipFile.
typedef TVornBool (*TVornUnZipFileExProc)(const char* archivePath, const char* memberPath, const char* destFolder,
    std::int64_t maxBytes, TVornGoOnCallback goOn, void* context);

} // extern "C"

#define VORN_GET_ZIP_DEF "VornGetZipDef"
#define VORN_UNZIP_FILE "VornUnZipFile"
#define VORN_ENUM_ZIP_FILES "VornEnumZipFiles"
#define VORN_GET_ALL_ZIP_FILES "VornGetAllZipFiles"
#define VORN_UNZIP_FILE_EX "VornUnZipFileEx"
