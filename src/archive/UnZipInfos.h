// TUnZipInfos: the bookkeeping of files extracted from archives, newest
// first, so that an unchanged extraction is reused; deletes every recorded
// file (and the empty folders left below Root) when cleared or destroyed.
// Owned by the archive registry; used under the registry's lock.
#pragma once

#include <cstdint>
#include <deque>

#include <QString>

struct TUnZipInfo {
    QString Key; // archive path "|" member path
    QString FileName; // full path of the extracted file
    // Last-write time (nanoseconds since the epoch) and identity (device and
    // inode) of the file when the record was last written. The identity
    // tells a file written again within the clock's resolution from the old one.
    std::int64_t FileTime = 0;
    std::uint64_t FileId = 0;
};

// Last-write time of Path in nanoseconds, 0 when it cannot be read.
std::int64_t FileLastWriteTime(const QString& path);
// Device and inode of Path folded into one number, 0 when it cannot be read.
std::uint64_t FileIdentity(const QString& path);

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
    // present last-write time and identity.
    void AddOrUpdate(const QString& key, const QString& fileName);
    // Deletes the record's file (read-only or not), the empty folders below
    // that file's folder, and the record.
    void DeleteInfo(int index);
    void Clear();

private:
    std::deque<TUnZipInfo> FItems;
};
