#include "archive/Zippers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "archive/DynamicLibrary.h"
#include "names/FileNamePart.h"
#include "names/MatchMask.h"

namespace {

constexpr int kDefinitionSize = 1024;

QString withSlash(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

// The folder part of Path, without its trailing "/".
QString folderPart(const QString& path)
{
    const int at = path.lastIndexOf(QLatin1Char('/'));
    return at <= 0 ? QString() : path.left(at);
}

bool lstatPath(const QString& path, struct stat& st)
{
    return lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool isRegularFile(const QString& path)
{
    struct stat st {};
    return lstatPath(path, st) && S_ISREG(st.st_mode);
}

bool existsAsNonFolder(const QString& path)
{
    struct stat st {};
    return lstatPath(path, st) && !S_ISDIR(st.st_mode);
}

// A member path that could land outside the folder it is extracted into:
// absolute, climbing with "..", empty, or without a file name of its own.
bool isUnsafeMember(const QString& member)
{
    if (member.isEmpty() || member.contains(QChar(0)) || member.startsWith(QLatin1Char('/'))
        || member.startsWith(QLatin1Char('\\')))
        return true;
    const QString name = FileNamePart(member);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return true;
    QString parts = member;
    parts.replace(QLatin1Char('\\'), QLatin1Char('/'));
    for (const QString& part : parts.split(QLatin1Char('/'))) {
        if (part == QLatin1String(".."))
            return true;
    }
    return false;
}

// Creates the folders of Folder below Root (both ending in "/") with mode
// 0700. False when a part of the way is a link or a file, so that nothing is
// written through a link planted in the extraction folder.
bool makeFoldersBelow(const QString& root, const QString& folder)
{
    struct stat st {};
    if (root.isEmpty() || !folder.startsWith(root) || stat(QFile::encodeName(root).constData(), &st) != 0
        || !S_ISDIR(st.st_mode))
        return false;
    QString path = root;
    for (const QString& part : folder.mid(root.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
        path += part;
        const QByteArray name = QFile::encodeName(path);
        if (lstat(name.constData(), &st) != 0) {
            if (mkdir(name.constData(), 0700) != 0)
                return false;
        } else if (!S_ISDIR(st.st_mode)) {
            return false;
        }
        path += QLatin1Char('/');
    }
    return true;
}

void enumCallback(void* context, const char*, const char* name, TVornBool, TVornBool isFolder, TVornBool* accepted)
{
    // Nothing may unwind through the plug-in's frames.
    try {
        const auto* handler = static_cast<const TZippers::TEntryHandler*>(context);
        if (!handler || !name)
            return;
        if ((*handler)(QString::fromUtf8(name), isFolder != 0) && accepted)
            *accepted = 1;
    } catch (...) {
    }
}

} // namespace

bool IsTrustedPluginPath(const QString& path)
{
    struct stat st {};
    if (path.isEmpty() || lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode))
        return false;
    if (st.st_uid != 0 && st.st_uid != geteuid())
        return false;
    return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

TZipper::~TZipper() = default;

TZippers::TZippers() = default;

TZippers::~TZippers()
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    ClearLocked();
    FUnZipInfos.Clear();
}

QString TZippers::PluginFolderOf(const QString& programFolder)
{
    const QString installed
        = QDir::cleanPath(QDir(programFolder).filePath(QStringLiteral("../" MIREL_INSTALL_PLUGINDIR)));
    if (!QFileInfo(installed).isDir())
        return programFolder;
    return programFolder.endsWith(QLatin1Char('/')) ? installed + QLatin1Char('/') : installed;
}

QString TZippers::PluginFolder() const
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    return FPluginFolder;
}

void TZippers::SetPluginFolder(const QString& folder)
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    if (folder == FPluginFolder && !folder.isEmpty() && !FEntries.empty())
        return;
    FPluginFolder = folder;
    LoadPluginsLocked();
}

QString TZippers::UnZipFolder() const
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    return FUnZipFolder;
}

void TZippers::SetUnZipFolder(const QString& folder)
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    if (folder == FUnZipFolder)
        return;
    FUnZipFolder = folder;
    FUnZipInfos.Root = folder;
}

void TZippers::LoadPlugins()
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    LoadPluginsLocked();
}

void TZippers::LoadPluginsLocked()
{
    if (FLoading)
        return;
    ClearLocked();
    const QString folder
        = withSlash(FPluginFolder.isEmpty() ? QCoreApplication::applicationDirPath() : FPluginFolder);
    if (!IsTrustedPluginPath(folder))
        return;
    FLoading = true;
    // Name order, so that the loading order does not depend on the file system.
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.so")},
        QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    bool first = true;
    for (const QString& file : files) {
        if (!first && OnLoading)
            OnLoading();
        first = false;
        const QString path = folder + file;
        if (!IsTrustedPluginPath(path))
            continue;
        auto library = std::make_unique<TDynamicLibrary>();
        if (!library->Load(path))
            continue;
        const auto getZipDef = reinterpret_cast<TVornGetZipDefProc>(library->Symbol(VORN_GET_ZIP_DEF));
        if (!getZipDef)
            continue;
        char buffer[kDefinitionSize + 1] = {};
        std::int32_t size = kDefinitionSize;
        if (!getZipDef(buffer, &size))
            continue;
        auto zipper = std::make_unique<TZipper>();
        zipper->FileName = file;
        zipper->UnZipFile = reinterpret_cast<TVornUnZipFileProc>(library->Symbol(VORN_UNZIP_FILE));
        zipper->EnumZipFiles = reinterpret_cast<TVornEnumZipFilesProc>(library->Symbol(VORN_ENUM_ZIP_FILES));
        zipper->GetAllZipFiles = reinterpret_cast<TVornGetAllZipFilesProc>(library->Symbol(VORN_GET_ALL_ZIP_FILES));
        if (!zipper->UnZipFile || !zipper->EnumZipFiles || !zipper->GetAllZipFiles)
            continue;
        const int length = static_cast<int>(std::find(buffer, buffer + sizeof buffer, '\0') - buffer);
        const int used = std::clamp(static_cast<int>(size), 0, length);
        const QString text = QString::fromUtf8(buffer, used);
        const int index = static_cast<int>(FZipperList.size());
        bool appended = false;
        for (QString line : text.split(QLatin1Char('\n'))) {
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            const int eq = line.indexOf(QLatin1Char('='));
            const QString key = eq < 0 ? line : line.left(eq);
            if (key.isEmpty())
                continue;
            FEntries.push_back({key + QLatin1Char('=') + (eq < 0 ? QString() : line.mid(eq + 1)), index});
            appended = true;
        }
        if (!appended)
            continue;
        zipper->Handle = std::move(library);
        FZipperList.push_back(std::move(zipper));
    }
    FLoading = false;
}

void TZippers::SortByOrder(const QStringList& names)
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    std::vector<int> ranks(FZipperList.size(), -1);
    bool anyRank = false;
    for (size_t z = 0; z < FZipperList.size(); ++z) {
        for (int i = 0; i < names.size(); ++i) {
            if (QString::compare(names[i].trimmed(), FZipperList[z]->FileName, Qt::CaseInsensitive) == 0) {
                ranks[z] = i;
                anyRank = true;
                break;
            }
        }
    }
    if (!anyRank)
        return;
    // Insertion sort: entries of equal rank keep their order.
    for (size_t i = 1; i < FEntries.size(); ++i) {
        TEntry entry = FEntries[i];
        size_t j = i;
        while (j > 0 && ranks[FEntries[j - 1].Zipper] > ranks[entry.Zipper]) {
            FEntries[j] = FEntries[j - 1];
            --j;
        }
        FEntries[j] = entry;
    }
}

int TZippers::Count() const
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    return static_cast<int>(FEntries.size());
}

QString TZippers::Entry(int index) const
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    return index >= 0 && index < static_cast<int>(FEntries.size()) ? FEntries[index].Text : QString();
}

QString TZippers::GetMask(int index) const
{
    const QString entry = Entry(index);
    const int eq = entry.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : entry.mid(eq + 1);
}

const TZipper* TZippers::GetZipper(int index) const
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    if (index < 0 || index >= static_cast<int>(FEntries.size()))
        return nullptr;
    return FZipperList[FEntries[index].Zipper].get();
}

bool TZippers::FindArchiveType(const QString& name, int& index) const
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    return FindArchiveTypeLocked(name, index);
}

bool TZippers::FindArchiveTypeLocked(const QString& name, int& index) const
{
    // Masks name files: a folder of the way never makes a path an archive.
    const QString fileName = FileNamePart(name);
    for (size_t i = 0; i < FEntries.size(); ++i) {
        const QString& text = FEntries[i].Text;
        const QString mask = text.mid(text.indexOf(QLatin1Char('=')) + 1);
        if (!mask.isEmpty() && MatchMask(fileName, mask, true)) {
            index = static_cast<int>(i);
            return true;
        }
    }
    index = -1;
    return false;
}

bool TZippers::EnumZipFiles(int index, const QString& archivePath, const QString& innerFolder, bool probe,
    const TEntryHandler& handler) const
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    const TZipper* zipper = GetZipper(index);
    if (!zipper || !zipper->EnumZipFiles || archivePath.isEmpty())
        return false;
    zipper->EnumZipFiles(const_cast<TEntryHandler*>(&handler), archivePath.toUtf8().constData(),
        innerFolder.toUtf8().constData(), enumCallback, probe ? 1 : 0);
    return true;
}

QString TZippers::ResolvePath(const QString& path)
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    const int bar = path.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return path;
    QString archive = path.left(bar);
    QString rest = path.mid(bar + 1);
    // Without an extraction folder nothing is extracted: members would land
    // wherever the path happens to point.
    if (FUnZipFolder.isEmpty())
        return rest.isEmpty() ? archive : path;
    QString folder = withSlash(FUnZipFolder);
    int k = -1;
    while (!rest.isEmpty() && FindArchiveTypeLocked(archive, k)) {
        const int next = rest.indexOf(QLatin1Char('|'));
        const QString member = next < 0 ? rest : rest.left(next);
        rest = next < 0 ? QString() : rest.mid(next + 1);
        int memberType = -1;
        if (!rest.isEmpty() || FindArchiveTypeLocked(member, memberType))
            folder += member + QLatin1Char('/');
        const QString target = ExtractMember(k, archive, member, folder);
        if (target.isEmpty())
            return path;
        archive = target;
    }
    return archive;
}

QString TZippers::ExtractMember(int k, const QString& archive, const QString& member, QString& folder)
{
    if (isUnsafeMember(member))
        return QString();
    const QString name = FileNamePart(member);
    QString target = folder + name;
    const QString first = folderPart(target);
    for (int counter = 0; existsAsNonFolder(folderPart(target)); ++counter)
        target = QStringLiteral("%1~%2/%3").arg(first).arg(counter).arg(name);
    folder = folderPart(target) + QLatin1Char('/');
    if (!makeFoldersBelow(withSlash(FUnZipFolder), folder))
        return QString();
    struct stat st {};
    if (lstatPath(target, st)) {
        if (S_ISDIR(st.st_mode))
            return QString();
        if (S_ISREG(st.st_mode))
            chmod(QFile::encodeName(target).constData(), 0600);
    }
    const QString key = archive + QLatin1Char('|') + member;
    const TUnZipInfo* info = FUnZipInfos.GetInfo(FUnZipInfos.IndexOfKey(key));
    const bool current = info && info->FileName == target && info->FileTime != 0
        && info->FileTime == FileLastWriteTime(target) && info->FileId == FileIdentity(target)
        && isRegularFile(target);
    if (!current) {
        const TZipper* zipper = GetZipper(k);
        if (!zipper || !zipper->UnZipFile)
            return QString();
        ++FExtractions;
        if (!zipper->UnZipFile(archive.toUtf8().constData(), member.toUtf8().constData(), folder.toUtf8().constData()))
            return QString();
        // What the plug-in left there must be a plain file of ours.
        if (!isRegularFile(target))
            return QString();
    }
    FUnZipInfos.AddOrUpdate(key, target);
    return target;
}

void TZippers::Clear()
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    ClearLocked();
}

void TZippers::ClearLocked()
{
    FEntries.clear();
    FZipperList.clear();
}

int TZippers::ExtractionCount() const
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    return FExtractions;
}

int TZippers::InfoCount() const
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    return FUnZipInfos.Count();
}

const TUnZipInfo* TZippers::GetInfo(int index) const
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    return FUnZipInfos.GetInfo(index);
}
