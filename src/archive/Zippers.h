// TZippers: the archive plug-in registry. Loads the plug-in libraries of a
// folder, keeps the archive-type entries ("KEY=MASK") they define in
// priority order, tells which entry opens a file name, enumerates a level of
// an archive through its plug-in, and turns a virtual path into an archive
// (archive|member|member...) into a real file by extracting members into the
// extraction folder, which it keeps within a byte budget (the files used
// longest ago go first). Owns the loaded libraries and the bookkeeping of
// extracted files, which it deletes when it goes.
// Made and destroyed on the UI thread. Its state is shared with the
// resolvers it hands out, under one lock that is never held while a plug-in
// extracts: a worker may extract while the UI uses the registry, and a
// worker that is still extracting when the registry goes keeps the library
// it runs in loaded and finds, when it comes back, a registry that extracts
// nothing more.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>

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
    // Optional: extraction with a size bound that can be stopped.
    TVornUnZipFileExProc UnZipFileEx = nullptr;
    ~TZipper();
};

// What one resolve may extract.
struct TExtractLimits {
    // The last member of the path is not extracted when it is larger (the
    // plug-in's own bound holds besides).
    std::int64_t MaxMemberBytes = std::numeric_limits<std::int64_t>::max();
    // Asked while members are extracted; false stops the extraction, which
    // then leaves nothing behind.
    std::function<bool()> GoOn;
};

class TZippers {
public:
    // Takes an entry of the enumerated level (its path inside the archive and
    // whether it is a folder); returns true when it took the entry.
    using TEntryHandler = std::function<bool(const QString& name, bool isFolder)>;
    // ResolvePath with limits, callable on any thread and after the registry
    // has gone (it then gives every path back unchanged).
    using TResolver = std::function<QString(const QString& path, const TExtractLimits& limits)>;

    // Bytes the extracted files may take together, unless SetBudget says
    // otherwise: enough for the largest member a plug-in extracts.
    static constexpr std::int64_t DefaultBudget = std::int64_t(1) << 30;
    // Members larger than a picture can reasonably be are not extracted to
    // make a thumbnail of them.
    static constexpr std::int64_t ThumbnailMemberBytes = std::int64_t(256) << 20;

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
    // The real file of a virtual path, extracting what is missing; the path
    // unchanged (or the last file reached) when a member cannot be had.
    QString ResolvePath(const QString& path);
    QString ResolvePath(const QString& path, const TExtractLimits& limits);
    // The real file of Path when every member on its way is extracted and
    // unchanged, so that nothing needs extracting; false otherwise.
    bool FindExtracted(const QString& path, QString& file) const;
    TResolver Resolver() const;
    // Unloads every library and forgets the entries (extracted files stay).
    void Clear();

    void SetBudget(std::int64_t bytes);
    std::int64_t Budget() const;
    // Bytes the extracted files take now.
    std::int64_t ExtractedBytes() const;

    // How many times a plug-in was asked to extract a member.
    int ExtractionCount() const;
    int InfoCount() const;
    // A copy of record Index; false when out of range.
    bool GetInfo(int index, TUnZipInfo& info) const;

    struct TState;

private:
    std::shared_ptr<TState> S;
};

// Plug-in libraries are loaded only from a folder (and as files) that no
// other user may write: owned by the user or by root, not writable by group
// or others.
bool IsTrustedPluginPath(const QString& path);
