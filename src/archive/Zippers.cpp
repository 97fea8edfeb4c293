#include "archive/Zippers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <vector>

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


struct TEntry {
    QString Text; // "KEY=MASK"
    int Zipper; // index into the plug-in records
};

// Asked by a plug-in between blocks of an extraction.
TVornBool goOnCallback(void* context)
{
    try {
        const auto* goOn = static_cast<const std::function<bool()>*>(context);
        return !goOn || !*goOn || (*goOn)() ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

} // namespace

struct TZippers::TState {
    std::mutex Lock;
    // Signalled whenever an extraction ends.
    std::condition_variable Extracted;
    QString PluginFolder;
    QString UnZipFolder;
    TUnZipInfos UnZipInfos;
    // Shared with extractions under way, which keep their library loaded.
    std::vector<std::shared_ptr<TZipper>> ZipperList;
    std::vector<TEntry> Entries;
    bool Loading = false;
    // The registry has gone: nothing is extracted any more.
    bool Closed = false;
    int Extractions = 0;
    std::int64_t Budget = DefaultBudget;
    // Files a plug-in is writing now: nobody else writes or deletes them.
    std::set<QString> InFlight;

    bool FindArchiveTypeLocked(const QString& name, int& index) const;
    std::shared_ptr<TZipper> ZipperLocked(int index) const;
    bool IsCurrentLocked(const QString& key, const QString& target) const;
    // The extraction target of Member and the folder it goes into; empty
    // when the member may not be extracted.
    QString TargetLocked(const QString& member, QString& folder) const;
    void KeepWithinBudgetLocked(const QStringList& keep);
};

namespace {

// Extracts Member of Archive through entry K into Folder (which becomes the
// target's folder); the extracted file, or empty when that failed, was
// refused or stopped. Takes the lock as given and hands it back held; it is
// let go while the plug-in works.
QString extractMember(TZippers::TState& s, std::unique_lock<std::mutex>& lock, int k, const QString& archive,
    const QString& member, QString& folder, std::int64_t maxBytes, const TExtractLimits& limits, QStringList& chain)
{
    const QString target = s.TargetLocked(member, folder);
    if (target.isEmpty())
        return QString();
    const QString key = archive + QLatin1Char('|') + member;
    // One writer per file: wait for one that is writing this target now.
    // The caller is asked without the lock: its answer may take a while.
    while (s.InFlight.count(target)) {
        if (limits.GoOn) {
            lock.unlock();
            const bool goOn = limits.GoOn();
            lock.lock();
            if (!goOn)
                return QString();
        }
        s.Extracted.wait_for(lock, std::chrono::milliseconds(20));
    }
    if (s.Closed)
        return QString();
    if (s.IsCurrentLocked(key, target)) {
        s.UnZipInfos.Touch(s.UnZipInfos.IndexOfKey(key));
        chain << target;
        return target;
    }
    const std::shared_ptr<TZipper> zipper = s.ZipperLocked(k);
    if (!zipper || (!zipper->UnZipFile && !zipper->UnZipFileEx))
        return QString();
    struct stat st {};
    if (lstatPath(target, st) && S_ISREG(st.st_mode))
        chmod(QFile::encodeName(target).constData(), 0600);
    ++s.Extractions;
    s.InFlight.insert(target);
    lock.unlock();
    bool done = false;
    try {
        const QByteArray archiveText = archive.toUtf8();
        const QByteArray memberText = member.toUtf8();
        const QByteArray folderText = folder.toUtf8();
        if (zipper->UnZipFileEx) {
            done = zipper->UnZipFileEx(archiveText.constData(), memberText.constData(), folderText.constData(),
                       maxBytes, goOnCallback, const_cast<std::function<bool()>*>(&limits.GoOn))
                != 0;
        } else {
            done = zipper->UnZipFile(archiveText.constData(), memberText.constData(), folderText.constData()) != 0;
        }
    } catch (...) {
        done = false;
    }
    const bool stillWanted = !limits.GoOn || limits.GoOn();
    lock.lock();
    s.InFlight.erase(target);
    s.Extracted.notify_all();
    // What the plug-in left there must be a plain file of ours, within the
    // bound (a plug-in without the bounded export cannot be told it), for a
    // registry that is still there and a caller that still wants it.
    const bool wanted = done && !s.Closed && stillWanted;
    if (!wanted || !isRegularFile(target) || FileByteSize(target) > maxBytes) {
        if (done && isRegularFile(target))
            unlink(QFile::encodeName(target).constData());
        return QString();
    }
    s.UnZipInfos.AddOrUpdate(key, target);
    chain << target;
    s.KeepWithinBudgetLocked(chain);
    return target;
}

QString resolvePath(
    const std::shared_ptr<TZippers::TState>& state, const QString& path, const TExtractLimits& limits)
{
    TZippers::TState& s = *state;
    std::unique_lock<std::mutex> lock(s.Lock);
    const int bar = path.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return path;
    QString archive = path.left(bar);
    QString rest = path.mid(bar + 1);
    // Without an extraction folder nothing is extracted: members would land
    // wherever the path happens to point.
    if (s.UnZipFolder.isEmpty() || s.Closed)
        return rest.isEmpty() ? archive : path;
    QString folder = withSlash(s.UnZipFolder);
    QStringList chain;
    int k = -1;
    while (!rest.isEmpty() && s.FindArchiveTypeLocked(archive, k)) {
        const int next = rest.indexOf(QLatin1Char('|'));
        const QString member = next < 0 ? rest : rest.left(next);
        rest = next < 0 ? QString() : rest.mid(next + 1);
        int memberType = -1;
        if (!rest.isEmpty() || s.FindArchiveTypeLocked(member, memberType))
            folder += member + QLatin1Char('/');
        // The bound is for what the caller will read: the last member. An
        // archive on the way is only bounded by the plug-in.
        const std::int64_t maxBytes = rest.isEmpty() ? limits.MaxMemberBytes : std::numeric_limits<std::int64_t>::max();
        const QString target = extractMember(s, lock, k, archive, member, folder, maxBytes, limits, chain);
        if (target.isEmpty())
            return path;
        archive = target;
    }
    return archive;
}

} // namespace

bool TZippers::TState::FindArchiveTypeLocked(const QString& name, int& index) const
{
    // Masks name files: a folder of the way never makes a path an archive.
    const QString fileName = FileNamePart(name);
    for (size_t i = 0; i < Entries.size(); ++i) {
        const QString& text = Entries[i].Text;
        const QString mask = text.mid(text.indexOf(QLatin1Char('=')) + 1);
        if (!mask.isEmpty() && MatchMask(fileName, mask, true)) {
            index = static_cast<int>(i);
            return true;
        }
    }
    index = -1;
    return false;
}

std::shared_ptr<TZipper> TZippers::TState::ZipperLocked(int index) const
{
    if (index < 0 || index >= static_cast<int>(Entries.size()))
        return nullptr;
    return ZipperList[Entries[index].Zipper];
}

bool TZippers::TState::IsCurrentLocked(const QString& key, const QString& target) const
{
    const TUnZipInfo* found = UnZipInfos.GetInfo(UnZipInfos.IndexOfKey(key));
    return found && found->FileName == target && found->FileTime != 0 && found->FileTime == FileLastWriteTime(target)
        && found->FileId == FileIdentity(target) && isRegularFile(target);
}

QString TZippers::TState::TargetLocked(const QString& member, QString& folder) const
{
    if (isUnsafeMember(member))
        return QString();
    const QString name = FileNamePart(member);
    QString target = folder + name;
    const QString first = folderPart(target);
    for (int counter = 0; existsAsNonFolder(folderPart(target)); ++counter)
        target = QStringLiteral("%1~%2/%3").arg(first).arg(counter).arg(name);
    folder = folderPart(target) + QLatin1Char('/');
    if (!makeFoldersBelow(withSlash(UnZipFolder), folder))
        return QString();
    struct stat st {};
    if (lstatPath(target, st) && S_ISDIR(st.st_mode))
        return QString();
    return target;
}

void TZippers::TState::KeepWithinBudgetLocked(const QStringList& keep)
{
    // The files used longest ago go first; never one being written, and
    // never one of the path just resolved, which its caller is about to read.
    while (UnZipInfos.TotalBytes() > Budget) {
        const int oldest = UnZipInfos.LeastRecentlyUsed([&](const TUnZipInfo& info) {
            return keep.contains(info.FileName) || InFlight.count(info.FileName) > 0;
        });
        if (oldest < 0)
            break;
        UnZipInfos.DeleteInfo(oldest);
    }
}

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

TZippers::TZippers()
    : S(std::make_shared<TState>())
{
}

TZippers::~TZippers()
{
    std::lock_guard<std::mutex> lock(S->Lock);
    S->Closed = true;
    S->Entries.clear();
    S->ZipperList.clear();
    S->UnZipInfos.Clear();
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
    std::lock_guard<std::mutex> lock(S->Lock);
    return S->PluginFolder;
}

void TZippers::SetPluginFolder(const QString& folder)
{
    {
        std::lock_guard<std::mutex> lock(S->Lock);
        if (folder == S->PluginFolder && !folder.isEmpty() && !S->Entries.empty())
            return;
        S->PluginFolder = folder;
    }
    LoadPlugins();
}

QString TZippers::UnZipFolder() const
{
    std::lock_guard<std::mutex> lock(S->Lock);
    return S->UnZipFolder;
}

void TZippers::SetUnZipFolder(const QString& folder)
{
    std::lock_guard<std::mutex> lock(S->Lock);
    if (folder == S->UnZipFolder)
        return;
    S->UnZipFolder = folder;
    S->UnZipInfos.Root = folder;
}

void TZippers::LoadPlugins()
{
    std::unique_lock<std::mutex> lock(S->Lock);
    if (S->Loading)
        return;
    S->Entries.clear();
    S->ZipperList.clear();
    const QString folder
        = withSlash(S->PluginFolder.isEmpty() ? QCoreApplication::applicationDirPath() : S->PluginFolder);
    if (!IsTrustedPluginPath(folder))
        return;
    S->Loading = true;
    // Name order, so that the loading order does not depend on the file system.
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.so")},
        QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    bool first = true;
    for (const QString& file : files) {
        if (!first && OnLoading) {
            // The owner may let other handlers run: they find the registry
            // usable, with the plug-ins loaded so far.
            lock.unlock();
            OnLoading();
            lock.lock();
        }
        first = false;
        const QString path = folder + file;
        auto library = std::make_unique<TDynamicLibrary>();
        if (!library->LoadTrusted(path))
            continue;
        const auto getZipDef = reinterpret_cast<TVornGetZipDefProc>(library->Symbol(VORN_GET_ZIP_DEF));
        if (!getZipDef)
            continue;
        char buffer[kDefinitionSize + 1] = {};
        std::int32_t size = kDefinitionSize;
        if (!getZipDef(buffer, &size))
            continue;
        auto zipper = std::make_shared<TZipper>();
        zipper->FileName = file;
        zipper->UnZipFile = reinterpret_cast<TVornUnZipFileProc>(library->Symbol(VORN_UNZIP_FILE));
        zipper->EnumZipFiles = reinterpret_cast<TVornEnumZipFilesProc>(library->Symbol(VORN_ENUM_ZIP_FILES));
        zipper->GetAllZipFiles = reinterpret_cast<TVornGetAllZipFilesProc>(library->Symbol(VORN_GET_ALL_ZIP_FILES));
        zipper->UnZipFileEx = reinterpret_cast<TVornUnZipFileExProc>(library->Symbol(VORN_UNZIP_FILE_EX));
        if (!zipper->UnZipFile || !zipper->EnumZipFiles || !zipper->GetAllZipFiles)
            continue;
        const int length = static_cast<int>(std::find(buffer, buffer + sizeof buffer, '\0') - buffer);
        const int used = std::clamp(static_cast<int>(size), 0, length);
        const QString text = QString::fromUtf8(buffer, used);
        const int index = static_cast<int>(S->ZipperList.size());
        bool appended = false;
        for (QString line : text.split(QLatin1Char('\n'))) {
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            const int eq = line.indexOf(QLatin1Char('='));
            const QString key = eq < 0 ? line : line.left(eq);
            if (key.isEmpty())
                continue;
            S->Entries.push_back({key + QLatin1Char('=') + (eq < 0 ? QString() : line.mid(eq + 1)), index});
            appended = true;
        }
        if (!appended)
            continue;
        zipper->Handle = std::move(library);
        S->ZipperList.push_back(std::move(zipper));
    }
    S->Loading = false;
}

void TZippers::SortByOrder(const QStringList& names)
{
    std::lock_guard<std::mutex> lock(S->Lock);
    std::vector<int> ranks(S->ZipperList.size(), -1);
    bool anyRank = false;
    for (size_t z = 0; z < S->ZipperList.size(); ++z) {
        for (int i = 0; i < names.size(); ++i) {
            if (QString::compare(names[i].trimmed(), S->ZipperList[z]->FileName, Qt::CaseInsensitive) == 0) {
                ranks[z] = i;
                anyRank = true;
                break;
            }
        }
    }
    if (!anyRank)
        return;
    // Insertion sort: entries of equal rank keep their order.
    std::vector<TEntry>& entries = S->Entries;
    for (size_t i = 1; i < entries.size(); ++i) {
        TEntry entry = entries[i];
        size_t j = i;
        while (j > 0 && ranks[entries[j - 1].Zipper] > ranks[entry.Zipper]) {
            entries[j] = entries[j - 1];
            --j;
        }
        entries[j] = entry;
    }
}

int TZippers::Count() const
{
    std::lock_guard<std::mutex> lock(S->Lock);
    return static_cast<int>(S->Entries.size());
}

QString TZippers::Entry(int index) const
{
    std::lock_guard<std::mutex> lock(S->Lock);
    return index >= 0 && index < static_cast<int>(S->Entries.size()) ? S->Entries[index].Text : QString();
}

QString TZippers::GetMask(int index) const
{
    const QString entry = Entry(index);
    const int eq = entry.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : entry.mid(eq + 1);
}

const TZipper* TZippers::GetZipper(int index) const
{
    std::lock_guard<std::mutex> lock(S->Lock);
    return S->ZipperLocked(index).get();
}

bool TZippers::FindArchiveType(const QString& name, int& index) const
{
    std::lock_guard<std::mutex> lock(S->Lock);
    return S->FindArchiveTypeLocked(name, index);
}

bool TZippers::EnumZipFiles(int index, const QString& archivePath, const QString& innerFolder, bool probe,
    const TEntryHandler& handler) const
{
    std::shared_ptr<TZipper> zipper;
    {
        std::lock_guard<std::mutex> lock(S->Lock);
        zipper = S->ZipperLocked(index);
    }
    if (!zipper || !zipper->EnumZipFiles || archivePath.isEmpty())
        return false;
    // Without the lock: the handler may use the registry, and a long listing
    // holds up nobody else.
    zipper->EnumZipFiles(const_cast<TEntryHandler*>(&handler), archivePath.toUtf8().constData(),
        innerFolder.toUtf8().constData(), enumCallback, probe ? 1 : 0);
    return true;
}

QString TZippers::ResolvePath(const QString& path)
{
    return ResolvePath(path, TExtractLimits());
}

QString TZippers::ResolvePath(const QString& path, const TExtractLimits& limits)
{
    // A copy: the state outlives this object while the call runs.
    const std::shared_ptr<TState> state = S;
    return resolvePath(state, path, limits);
}

bool TZippers::FindExtracted(const QString& path, QString& file) const
{
    std::lock_guard<std::mutex> lock(S->Lock);
    const int bar = path.indexOf(QLatin1Char('|'));
    if (bar < 0) {
        file = path;
        return true;
    }
    QString archive = path.left(bar);
    QString rest = path.mid(bar + 1);
    if (S->UnZipFolder.isEmpty() || S->Closed || rest.isEmpty()) {
        file = rest.isEmpty() ? archive : path;
        return true;
    }
    // The same way as resolving, with a look at the records only.
    QString folder = withSlash(S->UnZipFolder);
    int k = -1;
    while (!rest.isEmpty() && S->FindArchiveTypeLocked(archive, k)) {
        const int next = rest.indexOf(QLatin1Char('|'));
        const QString member = next < 0 ? rest : rest.left(next);
        rest = next < 0 ? QString() : rest.mid(next + 1);
        const QString key = archive + QLatin1Char('|') + member;
        const TUnZipInfo* info = S->UnZipInfos.GetInfo(S->UnZipInfos.IndexOfKey(key));
        if (!info || S->InFlight.count(info->FileName) || !S->IsCurrentLocked(key, info->FileName))
            return false;
        archive = info->FileName;
    }
    if (!rest.isEmpty())
        return false;
    file = archive;
    return true;
}

TZippers::TResolver TZippers::Resolver() const
{
    const std::shared_ptr<TState> state = S;
    return [state](const QString& path, const TExtractLimits& limits) { return resolvePath(state, path, limits); };
}

void TZippers::Clear()
{
    std::lock_guard<std::mutex> lock(S->Lock);
    S->Entries.clear();
    S->ZipperList.clear();
}

void TZippers::SetBudget(std::int64_t bytes)
{
    std::lock_guard<std::mutex> lock(S->Lock);
    S->Budget = std::max<std::int64_t>(bytes, 0);
    S->KeepWithinBudgetLocked({});
}

std::int64_t TZippers::Budget() const
{
    std::lock_guard<std::mutex> lock(S->Lock);
    return S->Budget;
}

std::int64_t TZippers::ExtractedBytes() const
{
    std::lock_guard<std::mutex> lock(S->Lock);
    return S->UnZipInfos.TotalBytes();
}

int TZippers::ExtractionCount() const
{
    std::lock_guard<std::mutex> lock(S->Lock);
    return S->Extractions;
}

int TZippers::InfoCount() const
{
    std::lock_guard<std::mutex> lock(S->Lock);
    return S->UnZipInfos.Count();
}

bool TZippers::GetInfo(int index, TUnZipInfo& info) const
{
    std::lock_guard<std::mutex> lock(S->Lock);
    const TUnZipInfo* found = S->UnZipInfos.GetInfo(index);
    if (!found)
        return false;
    info = *found;
    return true;
}
