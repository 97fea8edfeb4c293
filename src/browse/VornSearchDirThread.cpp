#include "browse/VornSearchDirThread.h"

#include "shell/DirReader.h"
#include "shell/FileStamp.h"
#include "shell/FolderStamps.h"
#include "shell/ReadOnlyFile.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>

#include <QThread>

#include "imaging/DateTaken.h"
#include "imaging/DateTakenStore.h"
#include "support/WorkerPool.h"

QString IncludeTrailingSlash(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

TVornSearchDirThread::TVornSearchDirThread(QObject* context, const QString& folder, TFolderHandler folderHandler,
    TFileHandler fileHandler, bool searchHidden, bool searchSubDir)
    : TVornThread(context)
    , FFolderHandler(std::move(folderHandler))
    , FFileHandler(std::move(fileHandler))
    , FRoot(IncludeTrailingSlash(folder))
    , FSearchHidden(searchHidden)
    , FSearchSubDir(searchSubDir)
{
    Start();
}

TVornSearchDirThread::~TVornSearchDirThread()
{
    Terminate();
}

void TVornSearchDirThread::Restart(const QString& folder, bool searchHidden, bool searchSubDir)
{
    if (!Idle())
        return;
    FRoot = IncludeTrailingSlash(folder);
    FSearchHidden = searchHidden;
    FSearchSubDir = searchSubDir;
    Wake();
}

void TVornSearchDirThread::Execute()
{
    while (WaitForWake()) {
        FBatch.clear();
        FBatchAge.start();
        // Members of an archive have no stamps to keep dates by.
        if (FFactsHandler && FSortKey == TSortKey::DateTaken && !FDateStoreFolder.isEmpty()
            && !FRoot.contains(QLatin1Char('|')))
            LoadDates();
        SearchFolder(QString());
        FlushFiles();
        ReportFacts();
        // Only a whole listing says which files are gone.
        if (!RunCancelled())
            if (const auto dates = LoadedDates(FDates))
                dates->Save();
        // Freeing the facts and the dates of thousands of files takes a
        // while: a worker does it once the listing is over.
        if (!FReportedFacts.empty() || FDates.valid())
            FactsPool().Submit([works = std::move(FReportedFacts), dates = std::move(FDates)]() mutable {
                works.clear();
                dates = TDatesLoading();
            });
        FReportedFacts.clear();
        FDates = {};
        FFolder.reset();
        if (FFolderHandler)
            ReportFolder(QString());
    }
}

void TVornSearchDirThread::SearchFolder(const QString& rel)
{
    if (RunCancelled())
        return;
    const QString path = FRoot + rel;
    if (FFolderHandler) {
        FlushFiles();
        ReportFolder(path);
    }
    // A path into an archive: reported, never enumerated.
    if (path.contains(QLatin1Char('|')))
        return;

    // The entry type comes from the directory read itself; only symbolic
    // links cost a look at their target. Names keep their bytes, whatever
    // they are, so that every listed file can be opened again.
    const TDirEntryVisitor visit = [&](const TDirEntry& entry) {
        if (entry.IsDir) {
            // Linked folders are not followed: a link back up the tree would
            // make the walk endless.
            if (!entry.IsLink && FSearchSubDir && (FSearchHidden || !entry.Hidden))
                SearchFolder(rel + entry.Name + QLatin1Char('/'));
        } else {
            AddFile(rel + entry.Name);
        }
        return !RunCancelled();
    };
    if (FReader)
        FReader(path, false, visit);
    else
        ReadDirEntries(path, false, visit);
}

void TVornSearchDirThread::ReportFolder(const QString& folder)
{
    Synchronize([&] { FFolderHandler(folder); });
}

void TVornSearchDirThread::AddFile(const QString& rel)
{
    if (!FFileHandler)
        return;
    FBatch.append(rel);
    if (FBatch.size() >= BatchSize || FBatchAge.elapsed() >= BatchMilliseconds)
        FlushFiles();
}

TSortFacts TVornSearchDirThread::ReadSortFacts(const QString& root, const QString& name, TSortKey key,
    const TFolderStamps& folder, TDateTakenStore* dates, TFileStamp* stamp, bool* fromDates)
{
    TSortFacts facts;
    if (key == TSortKey::DateTaken) {
        // A date kept from an earlier listing needs only the file's status.
        TFileStamp now;
        std::int64_t taken = 0;
        if (dates && dates->Lookup(name, now, taken)) {
            facts.Size = now.Size;
            facts.Modified = now.ModifiedNs / 1000000;
            facts.Taken = taken;
            if (stamp)
                *stamp = now;
            if (fromDates)
                *fromDates = true;
            return facts;
        }
        // One open of the file gives its size and time, and its head.
        const TReadOnlyFile file(root + name);
        if (file.IsOpen()) {
            facts.Size = file.Size();
            facts.Modified = file.ModifiedMSecs();
            facts.Taken = ReadDateTaken(file);
            if (stamp)
                *stamp = file.Stamp();
            return facts;
        }
    }
    // Size and times need the file's status alone.
    const TFileStamp status = folder.Of(name);
    facts.Size = status.Size;
    facts.Modified = status.ModifiedNs / 1000000;
    return facts;
}

// The facts of one batch of names, read on the pool while the walk goes
// on. Shared with the workers, so that a search that is cancelled can leave
// a worker stuck in a read behind.
struct TVornSearchDirThread::TFactsWork {
    TFactsWork(QStringList names, const QString& root, TSortKey key, TFactsWanted wanted,
        std::shared_ptr<const TFolderStamps> folder, TDatesLoading dates)
        : Names(std::move(names))
        , Root(root)
        , Key(key)
        , Wanted(std::move(wanted))
        , Folder(std::move(folder))
        , Dates(std::move(dates))
        , Facts(static_cast<std::size_t>(Names.size()))
        , Stamps(static_cast<std::size_t>(Names.size()))
        , FromDates(static_cast<std::size_t>(Names.size()))
    {
    }
    void Read(qsizetype from, qsizetype to)
    {
        const std::shared_ptr<TDateTakenStore> dates = LoadedDates(Dates);
        for (qsizetype i = from; i < to && !Dropped.load(std::memory_order_relaxed); ++i) {
            const auto at = static_cast<std::size_t>(i);
            if (Wanted && !Wanted(Names[i]))
                continue;
            bool fromDates = false;
            Facts[at] = TVornSearchDirThread::ReadSortFacts(
                Root, Names[i], Key, *Folder, dates.get(), &Stamps[at], &fromDates);
            FromDates[at] = fromDates;
        }
        const std::lock_guard<std::mutex> lock(Mutex);
        --PartsLeft;
        AllRead.notify_all();
    }
    const QStringList Names;
    const QString Root;
    const TSortKey Key;
    const TFactsWanted Wanted;
    const std::shared_ptr<const TFolderStamps> Folder;
    const TDatesLoading Dates;
    std::vector<TSortFacts> Facts;
    std::vector<TFileStamp> Stamps;
    // The store had the date: it is kept there as met already.
    std::vector<std::uint8_t> FromDates;
    // Set when the listing is given up: the parts not yet read are skipped.
    std::atomic<bool> Dropped{false};
    std::mutex Mutex;
    std::condition_variable AllRead;
    int PartsLeft = 0;
};

TWorkerPool& TVornSearchDirThread::FactsPool()
{
    if (!FFactsPool)
        FFactsPool = std::make_unique<TWorkerPool>(std::max(1, QThread::idealThreadCount()));
    return *FFactsPool;
}

void TVornSearchDirThread::LoadDates()
{
    // The store is read on the pool while the walk starts: the first facts
    // wait for it, the names do not.
    auto loaded = std::make_shared<std::promise<std::shared_ptr<TDateTakenStore>>>();
    FDates = loaded->get_future().share();
    FactsPool().Submit([loaded, root = FRoot, folder = FDateStoreFolder] {
        std::shared_ptr<TDateTakenStore> dates;
        try {
            dates = std::make_shared<TDateTakenStore>(root, folder);
        } catch (...) {
        }
        loaded->set_value(std::move(dates));
    });
}

std::shared_ptr<TDateTakenStore> TVornSearchDirThread::LoadedDates(const TDatesLoading& loading)
{
    if (!loading.valid())
        return nullptr;
    try {
        return loading.get();
    } catch (const std::future_error&) {
        // The pool was given up before it read the store.
        return nullptr;
    }
}

void TVornSearchDirThread::StartBatchFacts()
{
    if (!FFolder)
        FFolder = std::make_shared<TFolderStamps>(FRoot);
    auto work = std::make_shared<TFactsWork>(FBatch, FRoot, FSortKey, FFactsWanted, FFolder, FDates);
    const qsizetype count = work->Names.size();
    // Reading the status or the head of each file is mostly waiting for the
    // kernel: the batch is shared out among the cores while this thread
    // walks on and the UI thread takes the names.
    const qsizetype parts =
        std::clamp<qsizetype>((count + MinFilesPerPart - 1) / MinFilesPerPart, 1, FactsPool().ThreadCount());
    work->PartsLeft = int(parts);
    for (qsizetype part = 0; part < parts; ++part)
        FactsPool().Submit([work, from = count * part / parts, to = count * (part + 1) / parts] { work->Read(from, to); });
    FPendingFacts.push_back(std::move(work));
}

void TVornSearchDirThread::ReportFacts()
{
    std::vector<std::shared_ptr<TFactsWork>> works;
    works.swap(FPendingFacts);
    if (works.empty())
        return;
    for (const auto& work : works) {
        std::unique_lock<std::mutex> lock(work->Mutex);
        while (work->PartsLeft > 0) {
            if (!work->AllRead.wait_for(lock, std::chrono::milliseconds(50), [&] { return work->PartsLeft == 0; })
                && RunCancelled()) {
                lock.unlock();
                DropFacts(works);
                return;
            }
        }
    }
    if (RunCancelled()) {
        DropFacts(works);
        return;
    }
    if (const std::shared_ptr<TDateTakenStore> dates = LoadedDates(FDates))
        for (const auto& work : works)
            for (qsizetype i = 0; i < work->Names.size(); ++i) {
                const auto at = static_cast<std::size_t>(i);
                if (!work->FromDates[at])
                    dates->Keep(work->Names[i], work->Stamps[at], work->Facts[at].Taken);
            }
    Synchronize([&] {
        for (const auto& work : works)
            for (qsizetype n = 0; n < work->Names.size(); ++n) {
                if (RunCancelled())
                    return;
                FFactsHandler(work->Names[n], work->Facts[static_cast<std::size_t>(n)]);
            }
    });
    FReportedFacts = std::move(works);
}

void TVornSearchDirThread::DropFacts(const std::vector<std::shared_ptr<TFactsWork>>& works)
{
    for (const auto& work : works)
        work->Dropped.store(true, std::memory_order_relaxed);
}

void TVornSearchDirThread::FlushFiles()
{
    if (!FBatch.isEmpty() && FFactsHandler && FSortKey != TSortKey::Name && !RunCancelled())
        StartBatchFacts();
    if (!FBatch.isEmpty() && !RunCancelled()) {
        Synchronize([this] {
            for (const QString& file : std::as_const(FBatch)) {
                // A stop asked for from a handler ends the search at the next file.
                if (RunCancelled())
                    break;
                FFileHandler(file);
            }
        });
    }
    FBatch.clear();
    FBatchAge.restart();
}
