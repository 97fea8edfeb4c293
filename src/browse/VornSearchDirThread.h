// TVornSearchDirThread: the thumbnail view's folder-search thread. Walks a
// folder (optionally its sub-folders, optionally hidden ones) and reports
// every folder entered and every file found to handlers that run on the UI
// thread through synchronised calls, then an empty folder text as end mark.
// When the list is sorted by something other than the name, it also reads
// what each file is sorted by (size, times, the date taken from the file's
// head), here rather than on the UI thread, on a thread per core a batch
// at a time while the walk goes on; dates taken are kept between listings
// in a store in the user's cache, so that a folder listed again needs each
// file's status only.
// Created idle by the view (UI thread); the walk runs on its own thread.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <vector>

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include "browse/VornThread.h"
#include "names/ListOrder.h"
#include "shell/DirReader.h"

class TDateTakenStore;
class TFolderStamps;
class TWorkerPool;
struct TFileStamp;

class TVornSearchDirThread : public TVornThread {
public:
    using TFolderHandler = std::function<void(const QString& folder)>;
    using TFileHandler = std::function<void(const QString& file)>;
    using TFactsHandler = std::function<void(const QString& file, const TSortFacts& facts)>;

    // Handlers run on the thread of Context. Folder gets a trailing "/".
    TVornSearchDirThread(QObject* context, const QString& folder, TFolderHandler folderHandler,
        TFileHandler fileHandler, bool searchHidden, bool searchSubDir);
    ~TVornSearchDirThread() override;

    // Only while idle: takes the new arguments and starts a search.
    void Restart(const QString& folder, bool searchHidden, bool searchSubDir);
    // Asks the running search to end; the end mark is still reported.
    void Cancel() { CancelRun(); }
    // The folder reader (the running system when unset); only while idle.
    void SetReader(const TDirReader& reader) { FReader = reader; }
    // Whether a file's facts are worth reading (the listed pictures); called
    // on the pool's threads.
    using TFactsWanted = std::function<bool(const QString& file)>;

    // What the files are sorted by; only while idle. For any key but the
    // name, Facts runs for each file once every file has been reported
    // (before the end mark), in the order the files were reported, with
    // what the file is sorted by: the facts are read on other cores while
    // the walk goes on and the UI thread takes the names. Files Wanted
    // turns down get empty facts without being looked at.
    void SetSortFacts(TSortKey key, TFactsHandler facts, TFactsWanted wanted = TFactsWanted())
    {
        FSortKey = key;
        FFactsHandler = std::move(facts);
        FFactsWanted = std::move(wanted);
    }

    // Found files are handed to the UI several at a time (the file handler
    // still runs once per file, in order). A batch is handed over when it
    // holds this many names, when it is older than the time below, and
    // always before a folder is reported.
    static constexpr int BatchSize = 512;
    static constexpr int BatchMilliseconds = 30;
    // Fewer files than this are not worth handing to another core.
    static constexpr int MinFilesPerPart = 32;

    // Where the dates taken of listings sorted by them are kept between
    // listings (none when empty); only while idle.
    void SetDateStoreFolder(const QString& folder) { FDateStoreFolder = folder; }

    // What the file Name of the folder Root (held open as Folder) is sorted
    // by under Key; any thread. A date taken in Dates for the file's stamp is
    // used without opening the file (and FromDates set); Stamp gets the stamp
    // the date belongs to.
    static TSortFacts ReadSortFacts(const QString& root, const QString& name, TSortKey key,
                                    const TFolderStamps& folder, TDateTakenStore* dates = nullptr,
                                    TFileStamp* stamp = nullptr, bool* fromDates = nullptr);

protected:
    void Execute() override;

private:
    void SearchFolder(const QString& rel);
    void ReportFolder(const QString& folder);
    void AddFile(const QString& rel);
    void FlushFiles();
    struct TFactsWork;
    using TDatesLoading = std::shared_future<std::shared_ptr<TDateTakenStore>>;
    TWorkerPool& FactsPool();
    void LoadDates();
    // The store once read; none when there is none or it could not be read.
    static std::shared_ptr<TDateTakenStore> LoadedDates(const TDatesLoading& loading);
    void StartBatchFacts();
    void ReportFacts();
    static void DropFacts(const std::vector<std::shared_ptr<TFactsWork>>& works);

    TFolderHandler FFolderHandler;
    TFileHandler FFileHandler;
    // Written by Restart only while the thread is idle; read by the walk.
    QString FRoot;
    bool FSearchHidden;
    bool FSearchSubDir;

    TSortKey FSortKey = TSortKey::Name;
    TFactsHandler FFactsHandler;
    TFactsWanted FFactsWanted;

    QStringList FBatch;
    // The facts of the batches handed over, read or being read.
    std::vector<std::shared_ptr<TFactsWork>> FPendingFacts;
    // The facts handed to the UI, freed on the pool after the listing.
    std::vector<std::shared_ptr<TFactsWork>> FReportedFacts;
    QElapsedTimer FBatchAge;
    TDirReader FReader;
    // Made at the first batch whose facts are read; a thread per core.
    std::unique_ptr<TWorkerPool> FFactsPool;
    QString FDateStoreFolder;
    // The listed folder held open, and the dates kept for it (being read
    // at first), for the listing under way; shared with the workers.
    std::shared_ptr<TFolderStamps> FFolder;
    TDatesLoading FDates;
};

// Folder with a trailing "/" (unchanged when empty).
QString IncludeTrailingSlash(const QString& folder);
