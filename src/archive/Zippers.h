// TZippers: the archive plug-in registry. Loads the plug-in libraries of a
// folder, keeps the archive-type entries ("KEY=MASK") they define in
// priority order, tells which entry opens a file name, enumerates a level of
// an archive through its plug-in, and turns a virtual path into an archive
// (archive|member|member...) into a real file by extracting members into the
// extraction folder. Owns the loaded libraries and the bookkeeping of
// extracted files, which it deletes when it goes.
// Made and destroyed on the UI thread; every operation takes the registry's
// lock, so a worker may resolve paths while the UI uses it.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <QString>
#include <QStringList>

#include "archive/UnZipInfos.h"
#include "archive/ZipperExports.h"

class TDynamicLibrary;

struct TZipper {
    QString FileName; // the library's file name without folder
    std::unique_ptr<TDynamicLibrary> Handle;
    TVornUnZipFileProc UnZipFile = nullptr;
    TVornEnumZipFilesProc EnumZipFiles = nullptr;
    TVornGetAllZipFilesProc GetAllZipFiles = nullptr;
    ~TZipper();
};

class TZippers {
public:
    // Takes an entry of the enumerated level (its path inside the archive and
    // whether it is a folder); returns true when it took the entry.
    using TEntryHandler = std::function<bool(const QString& name, bool isFolder)>;

    TZippers();
    ~TZippers();
    TZippers(const TZippers&) = delete;
    TZippers& operator=(const TZippers&) = delete;

    // Called between two libraries while plug-ins load (the owner may let
    // the window paint); a load asked for from there is ignored.
    std::function<void()> OnLoading;

    QString PluginFolder() const;
    // Where the plug-ins of a program in ProgramFolder are: lib/mirel beside
    // the bin folder of an installed tree, else the program's own folder (a
    // build tree). Keeps a trailing slash as given.
    static QString PluginFolderOf(const QString& programFolder);
    // Loads the plug-ins of Folder (empty: the program's folder) unless they
    // are loaded already. A folder that other users may write loads nothing.
    void SetPluginFolder(const QString& folder);
    QString UnZipFolder() const;
    void SetUnZipFolder(const QString& folder);
    void LoadPlugins();
    // Reorders the entries by the library file names of Names (one per item).
    void SortByOrder(const QStringList& names);

    int Count() const;
    QString Entry(int index) const; // "KEY=MASK"
    QString GetMask(int index) const;
    // Null when out of range. Valid until the plug-ins are loaded again.
    const TZipper* GetZipper(int index) const;
    bool FindArchiveType(const QString& name, int& index) const;
    // Calls Handler for each entry of InnerFolder of the archive ArchivePath
    // (a real file) through the plug-in of entry Index; in probe mode the
    // plug-in stops after the first entry taken. False when there is no
    // such entry or plug-in.
    bool EnumZipFiles(int index, const QString& archivePath, const QString& innerFolder, bool probe,
        const TEntryHandler& handler) const;
    QString ResolvePath(const QString& path);
    // Unloads every library and forgets the entries (extracted files stay).
    void Clear();

    // How many times a plug-in was asked to extract a member.
    int ExtractionCount() const;
    int InfoCount() const;
    const TUnZipInfo* GetInfo(int index) const;

private:
    struct TEntry {
        QString Text; // "KEY=MASK"
        int Zipper; // index into FZipperList
    };
    void ClearLocked();
    void LoadPluginsLocked();
    bool FindArchiveTypeLocked(const QString& name, int& index) const;
    // Extracts Member of Archive through entry K into the extraction folder;
    // the extracted file, or empty when that failed or was refused.
    QString ExtractMember(int k, const QString& archive, const QString& member, QString& folder);

    mutable std::recursive_mutex FLock;
    QString FPluginFolder;
    QString FUnZipFolder;
    TUnZipInfos FUnZipInfos;
    std::vector<std::unique_ptr<TZipper>> FZipperList;
    std::vector<TEntry> FEntries;
    bool FLoading = false;
    int FExtractions = 0;
};

// Plug-in libraries are loaded only from a folder (and as files) that no
// other user may write: owned by the user or by root, not writable by group
// or others.
bool IsTrustedPluginPath(const QString& path);
