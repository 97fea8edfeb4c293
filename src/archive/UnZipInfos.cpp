#include "archive/UnZipInfos.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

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
    return (static_cast<std::uint64_t>(st.st_dev) << 40) ^ static_cast<std::uint64_t>(st.st_ino);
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
    const int i = IndexOfKey(key);
    TUnZipInfo info;
    info.Key = key;
    info.FileName = fileName;
    info.FileTime = FileLastWriteTime(fileName);
    info.FileId = FileIdentity(fileName);
    if (i >= 0)
        FItems[i] = info;
    else
        FItems.push_front(info);
}

void TUnZipInfos::DeleteInfo(int index)
{
    if (index < 0 || index >= Count())
        return;
    const QString fileName = FItems[index].FileName;
    FItems.erase(FItems.begin() + index);
    // Only what lies in the extraction folder is ever deleted.
    const QString root = Root.isEmpty() || Root.endsWith(QLatin1Char('/')) ? Root : Root + QLatin1Char('/');
    if (!isBelow(fileName, root))
        return;
    struct stat st {};
    if (statPath(fileName, st) && !S_ISDIR(st.st_mode)) {
        const QByteArray name = QFile::encodeName(fileName);
        if (S_ISREG(st.st_mode))
            chmod(name.constData(), 0600);
        unlink(name.constData());
    }
    RemoveEmptyFolders(QFileInfo(fileName).path(), true);
}

void TUnZipInfos::Clear()
{
    while (!FItems.empty())
        DeleteInfo(0);
    if (!Root.isEmpty())
        RemoveEmptyFolders(Root, true);
}
