// TUnZipInfos: the bookkeeping of files extracted from archives, newest
// first, so that an unchanged extraction is reused; knows how many bytes the
// recorded files take and which was used longest ago, so that the registry
// can keep within a budget; deletes every recorded file (and the empty
// folders left below Root) when cleared or destroyed.
// Owned by the archive registry; used under the registry's lock.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>

#include <QString>

struct TUnZipInfo {
    QString Key; // archive path "|" member path
    QString FileName; // full path of the extracted file
    // Last-write time (nanoseconds since the epoch) and identity (device and
    // inode) of the file when the record was last written. The identity
    // tells a file written again within the clock's resolution from the old one.
    std::int64_t FileTime = 0;
    std::uint64_t FileId = 0;
    // Size of the file when the record was last written.
    std::int64_t Bytes = 0;
    // When the record was last written or used, on the bookkeeping's own
    // clock: larger is later.
    std::uint64_t LastUse = 0;
};

// Last-write time of Path in nanoseconds, 0 when it cannot be read.
std::int64_t FileLastWriteTime(const QString& path);
// Device and inode of Path folded into one number, 0 when it cannot be read.
std::uint64_t FileIdentity(const QString& path);
// Size of Path in bytes, 0 when it cannot be read.
std::int64_t FileByteSize(const QString& path);

class TUnZipInfos {
public:
    TUnZipInfos() = default;
    ~TUnZipInfos();
    TUnZipInfos(const TUnZipInfos&) = delete;
    TUnZipInfos& operator=(const TUnZipInfos&) = delete;

    // The extraction folder; below it empty folders go when the records are cleared.
    QString Root;

    int Count() const { return static_cast<int>(FItems.size()); }
    // Keys are compared exactly: on Linux a.zip and A.zip are two archives.
    int IndexOfKey(const QString& key) const;
    const TUnZipInfo* GetInfo(int index) const;
    // Updates the record of Key, or puts a new one first, from FileName's
    // present last-write time, identity and size, as the latest used.
    void AddOrUpdate(const QString& key, const QString& fileName);
    // Marks the record as the latest used.
    void Touch(int index);
    // Bytes the recorded files take, each file counted once.
    std::int64_t TotalBytes() const;
    // The record used longest ago among those Skip does not rule out, or -1.
    int LeastRecentlyUsed(const std::function<bool(const TUnZipInfo&)>& skip) const;
    // Deletes the record's file (read-only or not), the empty folders below
    // that file's folder, and the record.
    void DeleteInfo(int index);
    void Clear();

private:
    std::deque<TUnZipInfo> FItems;
    std::uint64_t FClock = 0;
};
