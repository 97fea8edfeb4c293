/*
 * Keeps records of extracted files and removes those files from disk when their records go.
 * AddOrUpdate stamps a record with the file's time, identity and size, read through lstat, and
 * with the next tick of FClock. Touch renews that tick, and LeastRecentlyUsed looks for the
 * smallest one. Clear and the destructor empty the list through DeleteInfo, then sweep Root.
 */
#include "archive/UnZipInfos.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "archive/RemoveEmptyFolders.h"

namespace {

bool statPath(const QString& path, struct stat& st)
{
    return !path.isEmpty() && lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// True when Path lies below Folder (a folder path ending in "/").
bool isBelow(const QString& path, const QString& folder)
{
    return folder.isEmpty() || (path.startsWith(folder) && path.size() > folder.size());
}

} // namespace

std::int64_t FileLastWriteTime(const QString& path)
{
    struct stat st {};
    if (!statPath(path, st))
        return 0;
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

std::uint64_t FileIdentity(const QString& path)
{
    struct stat st {};
    if (!statPath(path, st))
        return 0;
    // Device 1 and inode 5 give 1099511627776 xor 5, which is 1099511627781.
    return (static_cast<std::uint64_t>(st.st_dev) << 40) ^ static_cast<std::uint64_t>(st.st_ino);
}

std::int64_t FileByteSize(const QString& path)
{
    struct stat st {};
    if (!statPath(path, st))
        return 0;
    return static_cast<std::int64_t>(st.st_size);
}

TUnZipInfos::~TUnZipInfos()
{
    Clear();
}

int TUnZipInfos::IndexOfKey(const QString& key) const
{
    for (int i = 0; i < Count(); ++i) {
        if (FItems[i].Key == key)
            return i;
    }
    return -1;
}

const TUnZipInfo* TUnZipInfos::GetInfo(int index) const
{
    return index >= 0 && index < Count() ? &FItems[index] : nullptr;
}

void TUnZipInfos::AddOrUpdate(const QString& key, const QString& fileName)
{
    // A new record goes to the front and shifts the others up by one, so an index obtained earlier
    // may then name a different record.
    const int i = IndexOfKey(key);
    TUnZipInfo info;
    info.Key = key;
    info.FileName = fileName;
    info.FileTime = FileLastWriteTime(fileName);
    info.FileId = FileIdentity(fileName);
    info.Bytes = FileByteSize(fileName);
    info.LastUse = ++FClock;
    if (i >= 0)
        FItems[i] = info;
    else
        FItems.push_front(info);
}

void TUnZipInfos::Touch(int index)
{
    if (index >= 0 && index < Count())
        FItems[index].LastUse = ++FClock;
}

std::int64_t TUnZipInfos::TotalBytes() const
{
    // Two archives may hold a member of one name that lands on one file:
    // that file counts once.
    QSet<QString> counted;
    std::int64_t total = 0;
    for (const TUnZipInfo& info : FItems) {
        // Two records of 500 bytes that name the same file add 500, not 1000.
        if (!counted.contains(info.FileName)) {
            counted.insert(info.FileName);
            total += info.Bytes;
        }
    }
    return total;
}

int TUnZipInfos::LeastRecentlyUsed(const std::function<bool(const TUnZipInfo&)>& skip) const
{
    int oldest = -1;
    for (int i = 0; i < Count(); ++i) {
        if (skip && skip(FItems[i]))
            continue;
        // Ticks 7, 3 and 9 give index 1; an empty list, or one skipped entirely, gives -1.
        if (oldest < 0 || FItems[i].LastUse < FItems[oldest].LastUse)
            oldest = i;
    }
    return oldest;
}

void TUnZipInfos::DeleteInfo(int index)
{
    if (index < 0 || index >= Count())
        return;
    // Copied first, because erase destroys the record that holds the name.
    const QString fileName = FItems[index].FileName;
    FItems.erase(FItems.begin() + index);
    // Only what lies in the extraction folder is ever deleted.
    const QString root = Root.isEmpty() || Root.endsWith(QLatin1Char('/')) ? Root : Root + QLatin1Char('/');
    if (!isBelow(fileName, root))
        return;
    struct stat st {};
    if (statPath(fileName, st) && !S_ISDIR(st.st_mode)) {
        const QByteArray name = QFile::encodeName(fileName);
        // chmod follows links, so it is kept to regular files; a link is only unlinked and its
        // target keeps its mode.
        if (S_ISREG(st.st_mode))
            chmod(name.constData(), 0600);
        unlink(name.constData());
    }
    // Clears only folders below the file's own folder; that folder can go later, when Clear sweeps
    // Root.
    RemoveEmptyFolders(QFileInfo(fileName).path(), true);
}

void TUnZipInfos::Clear()
{
    // DeleteInfo drops the record even if the file cannot be deleted, so the loop ends.
    while (!FItems.empty())
        DeleteInfo(0);
    if (!Root.isEmpty())
        RemoveEmptyFolders(Root, true);
}
