#include "browse/VornSearchDirThread.h"

#include "shell/DirReader.h"
#include "shell/FileAccess.h"
#include "shell/ReadOnlyFile.h"

#include <QDateTime>

#include "imaging/DateTaken.h"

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
        SearchFolder(QString());
        FlushFiles();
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
    if (FFactsHandler && FSortKey != TSortKey::Name) {
        TSortFacts facts;
        const QString path = FRoot + rel;
        if (FSortKey == TSortKey::DateTaken) {
            // One open of the file gives its size and time, and its head.
            const TReadOnlyFile file(path);
            if (file.IsOpen()) {
                facts.Size = file.Size();
                facts.Modified = file.ModifiedMSecs();
                facts.Taken = ReadDateTaken(file);
            }
        }
        if (facts.Modified == 0) {
            const TFileStatus status = StatFile(path);
            facts.Size = status.Size;
            facts.Modified = status.Modified.isValid() ? status.Modified.toMSecsSinceEpoch() : 0;
        }
        FBatchFacts.push_back(facts);
    }
    if (FBatch.size() >= BatchSize || FBatchAge.elapsed() >= BatchMilliseconds)
        FlushFiles();
}

void TVornSearchDirThread::FlushFiles()
{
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
