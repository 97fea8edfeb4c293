// TArchiveReader: reads one archive file through libarchive, entry by entry,
// and streams one entry's data into a file. The only place of the plug-in
// that talks to libarchive. One object per call, on the caller's thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct TArchiveEntry {
    std::string Path; // "/" between folders, no leading "./", no trailing "/"
    bool IsFolder = false;
    bool IsLink = false; // a symbolic link
    bool IsFile = false; // a regular file with data of its own (no link, device or hard link)
    bool SizeKnown = false;
    std::int64_t Size = 0;
};

class TArchiveReader {
public:
    TArchiveReader();
    ~TArchiveReader();
    TArchiveReader(const TArchiveReader&) = delete;
    TArchiveReader& operator=(const TArchiveReader&) = delete;

    bool Open(const char* path);
    // The next entry; false at the end or on a damaged archive.
    bool Next(TArchiveEntry& entry);
    // Writes the data of the current entry to the open file Fd; false when
    // the data cannot be read or would pass MaxBytes.
    bool CopyData(int fd, std::int64_t maxBytes);

private:
    struct TState;
    std::unique_ptr<TState> F;
};
