#include "browse/VornSearchDirThread.h"

#include "shell/DirReader.h"
#include "shell/FileStamp.h"
#include "shell/FolderStamps.h"
#include "shell/ReadOnlyFile.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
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
            FDates = std::make_shared<TDateTakenStore>(FRoot, FDateStoreFolder);
        SearchFolder(QString());
        FlushFiles();
        // Only a whole listing says which files are gone.
        if (FDates && !RunCancelled())
            FDates->Save();
        FDates.reset();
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
    const TFolderStamps& folder, const TDateTakenStore* dates, TFileStamp* stamp)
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

namespace {

// The part of a batch's facts one thread reads, and how many parts are
// still being read. Shared with the workers, so that a search that is
// cancelled can leave a worker stuck in a read behind.
struct TFactsWork {
    TFactsWork(QStringList names, const QString& root, TSortKey key, std::shared_ptr<const TFolderStamps> folder,
        std::shared_ptr<const TDateTakenStore> dates)
        : Names(std::move(names))
        , Root(root)
        , Key(key)
        , Folder(std::move(folder))
        , Dates(std::move(dates))
        , Facts(static_cast<std::size_t>(Names.size()))
        , Stamps(static_cast<std::size_t>(Names.size()))
    {
    }
    void Read(qsizetype from, qsizetype to)
    {
        for (qsizetype i = from; i < to; ++i) {
            const auto at = static_cast<std::size_t>(i);
            Facts[at] = TVornSearchDirThread::ReadSortFacts(Root, Names[i], Key, *Folder, Dates.get(), &Stamps[at]);
        }
        const std::lock_guard<std::mutex> lock(Mutex);
        --PartsLeft;
        AllRead.notify_all();
    }
    const QStringList Names;
    const QString Root;
    const TSortKey Key;
    const std::shared_ptr<const TFolderStamps> Folder;
    const std::shared_ptr<const TDateTakenStore> Dates;
    std::vector<TSortFacts> Facts;
    std::vector<TFileStamp> Stamps;
    std::mutex Mutex;
    std::condition_variable AllRead;
    int PartsLeft = 0;
};

} // namespace

void TVornSearchDirThread::ReadBatchFacts()
{
    if (!FFolder)
        FFolder = std::make_shared<TFolderStamps>(FRoot);
    auto work = std::make_shared<TFactsWork>(FBatch, FRoot, FSortKey, FFolder, FDates);
    const qsizetype count = work->Names.size();
    // Reading the heads is mostly waiting for the kernel, file by file: the
    // batch is shared out among the cores, this thread taking a part too.
    const int cores = std::max(1, QThread::idealThreadCount());
    const qsizetype parts = std::min<qsizetype>(cores, (count + MinFilesPerPart - 1) / MinFilesPerPart);
    work->PartsLeft = int(std::max<qsizetype>(parts, 1));
    if (parts > 1) {
        if (!FFactsPool)
            FFactsPool = std::make_unique<TWorkerPool>(cores - 1);
        for (qsizetype part = 1; part < parts; ++part)
            FFactsPool->Submit(
                [work, from = count * part / parts, to = count * (part + 1) / parts] { work->Read(from, to); });
    }
    work->Read(0, parts > 1 ? count / parts : count);
    std::unique_lock<std::mutex> lock(work->Mutex);
    while (work->PartsLeft > 0)
        if (!work->AllRead.wait_for(lock, std::chrono::milliseconds(50), [&] { return work->PartsLeft == 0; })
            && RunCancelled())
            return;
    if (FDates)
        for (qsizetype i = 0; i < count; ++i) {
            const auto at = static_cast<std::size_t>(i);
            FDates->Keep(work->Names[i], work->Stamps[at], work->Facts[at].Taken);
        }
    FBatchFacts = std::move(work->Facts);
}

void TVornSearchDirThread::FlushFiles()
{
    FBatchFacts.clear();
    if (!FBatch.isEmpty() && FFactsHandler && FSortKey != TSortKey::Name && !RunCancelled())
        ReadBatchFacts();
    if (!FBatch.isEmpty() && !RunCancelled()) {
        Synchronize([this] {
            for (qsizetype n = 0; n < FBatch.size(); ++n) {
                // A stop asked for from a handler ends the search at the next file.
                if (RunCancelled())
                    break;
                FFileHandler(FBatch[n]);
                if (static_cast<std::size_t>(n) < FBatchFacts.size())
                    FFactsHandler(FBatch[n], FBatchFacts[static_cast<std::size_t>(n)]);
            }
        });
    }
    FBatch.clear();
    FBatchFacts.clear();
    FBatchAge.restart();
}
