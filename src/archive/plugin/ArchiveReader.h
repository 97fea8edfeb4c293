// TArchiveReader: reads one archive file through libarchive, entry by entry,
// and streams one entry's data into a file. The only place of the plug-in
// that talks to libarchive. The archive is opened once, as a regular file,
// and read through that descriptor. While the reader lives, its thread reads
// text as UTF-8, so that member names reach the caller as UTF-8 whatever the
// process's locale says. One object per call, on the caller's thread; it
// owns the descriptor and libarchive's state.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct TArchiveEntry {
    std::string Path; // as NormalizeMemberPath gives it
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

    // False when Path is no readable regular file or no archive.
    bool Open(const char* path);
    // The next entry; false at the end or on a damaged archive.
    bool Next(TArchiveEntry& entry);
    // Writes the data of the current entry to the open file Fd; false when
    // the data cannot be read, fails its check (a bad CRC, say), would pass
    // MaxBytes, or GoOn (asked between blocks, when given) says stop.
    bool CopyData(int fd, std::int64_t maxBytes, const std::function<bool()>& goOn);

private:
    struct TState;
    std::unique_ptr<TState> F;
};
