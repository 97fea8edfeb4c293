#include "browse/VornThumbThread.h"

#include <QRect>

#include "browse/VornFileInfoList.h"
#include "browse/VornSearchDirThread.h"
#include "browse/VornThumbView.h"
#include "imaging/ThumbnailMaker.h"
#include "shell/FileAccess.h"

TVornThumbThread::TVornThumbThread(TVornThumbView* view, TVornFileInfoList* fileInfos)
    : TVornThread(view)
    , FView(view)
    , FFileInfos(fileInfos)
{
    Start();
}

TVornThumbThread::~TVornThumbThread()
{
    Terminate();
}

void TVornThumbThread::SetThumbSize(int width, int height)
{
    FThumbWidth.store(width);
    FThumbHeight.store(height);
}

void TVornThumbThread::SetResolver(TResolver resolver)
{
    std::lock_guard<std::mutex> lock(FQueueLock);
    FResolver = std::move(resolver);
}

void TVornThumbThread::SetMaker(TMaker maker)
{
    std::lock_guard<std::mutex> lock(FQueueLock);
    FMaker = std::move(maker);
}

TVornThumbThread::TMaker TVornThumbThread::Maker() const
{
    std::lock_guard<std::mutex> lock(FQueueLock);
    return FMaker;
}

void TVornThumbThread::Enqueue(const QString& folder, int index)
{
    if (index < 0)
        return;
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(FQueueLock);
        if (FQueued.insert(index).second)
            FQueue.push_back(index);
        if (!FBusy || Idle()) {
            FBusy = true;
            // The members of an archive follow its "|" directly.
            FFolder = folder.endsWith(QLatin1Char('|')) ? folder : IncludeTrailingSlash(folder);
            wake = true;
        }
    }
    if (wake)
        Wake();
}

void TVornThumbThread::ClearQueue()
{
    std::lock_guard<std::mutex> lock(FQueueLock);
    FQueue.clear();
    FQueued.clear();
}

bool TVornThumbThread::Busy() const
{
    std::lock_guard<std::mutex> lock(FQueueLock);
    return FBusy;
}

int TVornThumbThread::QueueCount() const
{
    std::lock_guard<std::mutex> lock(FQueueLock);
    return static_cast<int>(FQueue.size());
}

int TVornThumbThread::TakeOldest(QString& folder)
{
    std::lock_guard<std::mutex> lock(FQueueLock);
    if (FQueue.empty()) {
        FBusy = false;
        return -1;
    }
    const int index = FQueue.front();
    FQueue.pop_front();
    FQueued.erase(index);
    folder = FFolder;
    return index;
}

void TVornThumbThread::EndRun()
{
    std::lock_guard<std::mutex> lock(FQueueLock);
    FBusy = false;
}

void TVornThumbThread::Execute()
{
    while (WaitForWake()) {
        for (;;) {
            QString folder;
            const int index = TakeOldest(folder);
            if (index < 0)
                break;
            try {
                ProcessIndex(folder, index);
            } catch (...) {
                // Only the handling of this index ends.
            }
            if (RunCancelled()) {
                EndRun();
                break;
            }
        }
    }
}

void TVornThumbThread::ProcessIndex(const QString& folder, int index)
{
    // The record and the item's place are the UI's: look at them there.
    bool wanted = false;
    std::uint64_t serial = 0;
    QString fileName;
    if (!Synchronize([&] {
            if (index >= FFileInfos->Count() || !FView->ItemIconVisible(index))
                return;
            const TVornFileInfo* info = FFileInfos->Items(index);
            if (info->Thumbnail || info->ThumbFailed)
                return;
            wanted = true;
            serial = info->Serial();
            fileName = info->FileName;
        }))
        return;
    if (!wanted)
        return;

    // Stores into the record only when it is still the one at that index:
    // a record that was removed or moved in the meantime is left alone.
    auto storeInto = [&](const std::function<void(TVornFileInfo&)>& store) {
        Synchronize([&] {
            if (index >= FFileInfos->Count() || FFileInfos->Items(index)->Serial() != serial)
                return;
            TVornFileInfo& info = *FFileInfos->Items(index);
            if (info.Thumbnail || info.ThumbFailed)
                return;
            store(info);
        });
    };

    TResolver resolver;
    TMaker maker;
    {
        std::lock_guard<std::mutex> lock(FQueueLock);
        resolver = FResolver;
        maker = FMaker;
    }
    QString path = folder + fileName;
    // A member of an archive is made from its extracted file.
    if (path.contains(QLatin1Char('|')) && resolver)
        path = resolver(path, [this] { return !RunCancelled(); });
    // An extraction stopped by a cancel says nothing about the member.
    if (RunCancelled())
        return;
    bool failed = path.contains(QLatin1Char('|')) || !PathExists(path);
    TThumbnailResult result;
    if (!failed) {
        try {
            const TThumbnailCache* cache = FUseCache.load() ? &FCache : nullptr;
            result = maker ? maker(path, FThumbWidth.load(), FThumbHeight.load(), cache)
                           : MakeThumbnail(path, FThumbWidth.load(), FThumbHeight.load(), cache);
            failed = result.Failed;
        } catch (...) {
            failed = true;
        }
    }
    if (failed) {
        storeInto([](TVornFileInfo& info) { info.ThumbFailed = true; });
        return;
    }

    storeInto([&](TVornFileInfo& info) {
        info.ImageInfo = result.ImageInfo;
        static_cast<TExifFields&>(info) = result.Exif;
        // The picture comes last: the record shows it only once it is complete.
        info.Thumbnail = result.Thumbnail;
        if (info.HasExifInfo && FView->OnGetExifInfo && FView->ItemFocused() == index)
            FView->OnGetExifInfo(info.HasExifInfo, info.EquipMake, info.EquipModel, info.ExposureTime, info.FocalLength,
                info.DTOrigin, info.Orientation);
        FView->ThumbDone(FView->ItemBoundsRect(index));
    });
}
