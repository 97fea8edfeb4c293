#include "browse/VornThumbView.h"

#include <algorithm>

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QUrl>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QToolTip>

#include "browse/LocateThread.h"
#include "browse/VornSearchDirThread.h"
#include "browse/VornThumbDelegate.h"
#include "browse/VornThumbModel.h"
#include "browse/VornThumbThread.h"
#include "imaging/DateTakenStore.h"
#include "imaging/RawCodec.h"
#include "shell/FileNames.h"
#include "support/VornTranslator.h"

namespace {

const char* const kDefaultImageExts = "bmp,ico,jpg,jpeg,jpe,jfif,wmf,emf,exif,tiff,tif,png,gif,heic,heif,avif,jxl";

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Byte-wise prefix test; ASCII letters match without regard to case.
bool StartsWithBytes(const QByteArray& name, const QByteArray& prefix)
{
    if (prefix.size() > name.size())
        return false;
    for (int i = 0; i < prefix.size(); ++i) {
        const char a = name[i];
        const char b = prefix[i];
        if (a == b)
            continue;
        if (IsAsciiLetter(a) && IsAsciiLetter(b) && (a | 0x20) == (b | 0x20))
            continue;
        return false;
    }
    return true;
}

} // namespace

TVornThumbView::TVornThumbView(QWidget* parent)
    : QListView(parent)
    , FDateStoreFolder(TDateTakenStore::DefaultFolder())
    , FThumbColor(clBtnFace)
{
    setObjectName(QStringLiteral("ThumbView"));
    SetImageExts(DefaultImageExts());

    FModel = new TVornThumbModel([this](int index) { return ItemCaption(index); }, this);
    FDelegate = new TVornThumbDelegate(this);
    setModel(FModel);
    setItemDelegate(FDelegate);

    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setLayoutMode(QListView::SinglePass);
    setSpacing(0);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionRectVisible(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The selected pictures can be dragged onto a folder of the tree.
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    UpdateLayout();

    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
        [this](const QItemSelection& selected, const QItemSelection& deselected) {
            SelectionChanged(selected, deselected);
        });

    FThumbThread = std::make_unique<TVornThumbThread>(this, &FFileInfos);
}

TVornThumbView::~TVornThumbView()
{
    // Threads end before the records they read go away: the thumbnail thread
    // first, then the folder-search thread, then pending locate threads. A
    // thread stuck in a read is given up: it reads the records only through
    // calls handed to this thread, which it no longer gets.
    EndThread(FThumbThread, StopWaitMs);
    EndThread(FSearchThread, StopWaitMs);
    FLocateThreads.clear();
    FFileInfos.Clear();
}

void TVornThumbView::SetThumbColor(TColor color)
{
    FThumbColor = color;
    viewport()->update();
}

QStringList TVornThumbView::DefaultImageExts()
{
    return QString::fromLatin1(kDefaultImageExts).split(QLatin1Char(',')) + RawExtensions();
}

void TVornThumbView::SetImageExts(const QStringList& exts)
{
    FImageExts = exts;
    std::sort(FImageExts.begin(), FImageExts.end(),
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    FImageExtSet.clear();
    for (const QString& ext : std::as_const(FImageExts))
        FImageExtSet.insert(ext.toCaseFolded());
}

bool TVornThumbView::IsImageFile(const QString& fileName) const
{
    const QString ext = FileExtPart(fileName);
    return !ext.isEmpty() && FImageExtSet.contains(ext.toCaseFolded());
}

bool TVornThumbView::MayBeImageFile(QStringView fileName, const QStringList& exts)
{
    const QStringView ext = FileExtView(fileName);
    // Case folding beyond ASCII is left to IsImageFile.
    for (const QChar c : ext)
        if (c.unicode() >= 0x80)
            return true;
    return !ext.isEmpty() && std::binary_search(exts.begin(), exts.end(), ext, [](QStringView a, QStringView b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
}

void TVornThumbView::SetLargeImages(const QSize& size, const QPixmap& placeholder)
{
    FHasLargeImages = size.width() > 0 && size.height() > 0;
    FLargeImagesSize = FHasLargeImages ? size : QSize();
    FPlaceholder = placeholder;
    UpdateLayout();
}

void TVornThumbView::ClearLargeImages()
{
    FHasLargeImages = false;
    FLargeImagesSize = QSize();
    FPlaceholder = QPixmap();
    UpdateLayout();
}

QSize TVornThumbView::CellSize() const
{
    return FDelegate->CellSize();
}

void TVornThumbView::UpdateLayout()
{
    setGridSize(FDelegate->CellSize());
    viewport()->update();
}

void TVornThumbView::changeEvent(QEvent* event)
{
    QListView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        UpdateLayout();
}

void TVornThumbView::MeasureCaptionHeight()
{
    // The height of a line of text ("AWX") in the view's font, less one.
    FCaptionHeight = QFontMetrics(font()).height() - 1;
}

void TVornThumbView::startDrag(Qt::DropActions)
{
    // Members of archives are extracted copies: nothing to move.
    if (FImageDir.isEmpty() || FImageDir.contains(QLatin1Char('|')))
        return;
    QList<QUrl> urls;
    for (int i = 0; i < Count(); ++i)
        if (IsSelected(i))
            urls << QUrl::fromLocalFile(FImageDir + FFileInfos.Items(i)->FileName);
    if (urls.isEmpty())
        return;
    auto* data = new QMimeData;
    data->setUrls(urls);
    QDrag drag(this);
    drag.setMimeData(data);
    drag.exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

void TVornThumbView::RemoveItems(const QStringList& fileNames)
{
    std::vector<int> indexes;
    for (const QString& name : fileNames) {
        const int index = FFileInfos.IndexOf(name);
        if (index >= 0)
            indexes.push_back(index);
    }
    if (indexes.empty())
        return;
    std::sort(indexes.begin(), indexes.end());
    const int selected = ItemIndex();
    const bool selectedGoes = std::binary_search(indexes.begin(), indexes.end(), selected);
    const QString keep = selected >= 0 && !selectedGoes ? FFileInfos.Items(selected)->FileName : QString();
    // As in DeleteSelected: no selection events while rows go.
    FSuppressSelectEvents = true;
    FAnnounced = -1;
    FAnchor = -1;
    selectionModel()->clearCurrentIndex();
    selectionModel()->clearSelection();
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
        FModel->RemoveItem(*it);
        FFileInfos.Delete(*it);
    }
    FSuppressSelectEvents = false;
    viewport()->update();
    const int count = Count();
    if (count == 0)
        return;
    int next = keep.isEmpty() ? indexes.front() : FFileInfos.IndexOf(keep);
    if (next >= count)
        next = count - 1;
    // The selected picture that stayed is selected again quietly; a new one
    // is announced, so that the owner shows it.
    FSuppressSelectEvents = !keep.isEmpty();
    SetSelected(next, true);
    SetItemFocused(next);
    FSuppressSelectEvents = false;
    if (!keep.isEmpty())
        FAnnounced = next;
    FAnchor = next;
}

void TVornThumbView::RenameItem(int index, const QString& fileName)
{
    if (index < 0 || index >= FFileInfos.Count())
        return;
    FFileInfos.Items(index)->FileName = fileName;
    const QModelIndex item = FModel->index(index);
    Q_EMIT FModel->dataChanged(item, item);
    // The new name may belong elsewhere in the order; the record moves
    // there with its thumbnail, and stays current and selected.
    const int to = FFileInfos.SortedIndexOf(index, FSortOptions);
    if (to != index) {
        FSuppressSelectEvents = true;
        FModel->MoveItem(index, to, [&] { FFileInfos.Move(index, to); });
        FSuppressSelectEvents = false;
        scrollTo(FModel->index(to), QAbstractItemView::EnsureVisible);
        viewport()->update();
    } else {
        viewport()->update(ItemBoundsRect(index));
    }
}

// ---------------------------------------------------------------------------
// Listing

void TVornThumbView::ListDir(const QString& imageDir, bool searchHidden, bool searchSubDir)
{
    if (imageDir.isEmpty())
        return;
    const bool inWorkerCall = FThumbThread->InCall() || (FSearchThread && FSearchThread->InCall());
    if (FListDepth > 0 || inWorkerCall) {
        // Asked for while a listing waits (a click handled during the wait)
        // or from a handler a worker is waiting for: this request replaces
        // the running listing, which gives up; the listing frame below runs
        // it once its wait is over, so frames never pile up.
        FPendingListing = TListRequest {imageDir, searchHidden, searchSubDir};
        ++FListGeneration;
        FThumbThread->Cancel();
        if (FSearchThread)
            FSearchThread->Cancel();
        if (FListDepth == 0)
            QMetaObject::invokeMethod(
                this, [this] { RunPendingListing(); }, Qt::QueuedConnection);
        return;
    }
    TListRequest request {imageDir, searchHidden, searchSubDir};
    ++FListDepth;
    for (;;) {
        FPendingListing.reset();
        RunListing(request);
        if (!FPendingListing)
            break;
        request = *FPendingListing;
    }
    --FListDepth;
}

void TVornThumbView::RunListing(const TListRequest& request)
{
    const QString& imageDir = request.ImageDir;
    const bool searchHidden = request.SearchHidden;
    const bool searchSubDir = request.SearchSubDir;
    const unsigned generation = ++FListGeneration;
    FSearchHidden = searchHidden;
    FSearchSubDir = searchSubDir;
    MeasureCaptionHeight();
    QString archiveFolder;
    QStringList archiveFiles;
    const bool archive = ListArchive && ListArchive(imageDir, archiveFolder, archiveFiles);
    // The folder the records will be named after. It becomes the view's
    // ImageDir only with the records themselves: a listing that another
    // one replaces leaves nothing of its own behind.
    const QString listedDir = archive ? archiveFolder : IncludeTrailingSlash(imageDir);

    // No cell may queue work while the records are being replaced.
    FListing = true;
    StopThumbThread(ListingWaitMs);
    if (generation != FListGeneration)
        return;
    FThumbThread->ClearQueue();
    FThumbThread->SetResolver(archive && MakeResolver ? MakeResolver() : TVornThumbThread::TResolver());
    if (FHasLargeImages)
        FThumbThread->SetThumbSize(FLargeImagesSize.width() + 13, FLargeImagesSize.height() - FCaptionHeight - 1);

    if (FSearchThread) {
        FSearchThread->Cancel();
        WaitForSearch(generation, true);
        if (generation != FListGeneration)
            return;
    }
    if (!FSearchThread) {
        FSearchThread = std::make_unique<TVornSearchDirThread>(
            this, listedDir, [this](const QString& dir) { FindDir(dir); },
            [this](const QString& file) { FindFile(file); }, searchHidden, searchSubDir);
    }

    // The view shows no items while the search fills the records; clearing
    // the model drops focus and selection without selection events.
    FSuppressSelectEvents = true;
    FModel->SetCount(0);
    FSuppressSelectEvents = false;
    FAnnounced = -1;
    FAnchor = -1;
    FFileInfos.Clear();
    FImageDir.clear();
    if (archive) {
        // An archive level is listed by its plug-in, already complete.
        FindDir(listedDir);
        for (const QString& file : std::as_const(archiveFiles))
            FindFile(file);
        FindDir(QString());
    } else {
        FSearchThread->SetReader(FDirReader);
        FSearchThread->SetDateStoreFolder(FDateStoreFolder);
        // The facts come after every file, in the order of the files; the
        // records are the pictures among them, in the same order.
        auto nextRecord = std::make_shared<int>(0);
        // Only the pictures' facts are read: other files are never listed.
        FSearchThread->SetSortFacts(
            FSortOptions.Key,
            [this, nextRecord](const QString& file, const TSortFacts& facts) {
                int& at = *nextRecord;
                if (at < FFileInfos.Count() && FFileInfos[at]->FileName == file)
                    FFileInfos[at++]->SortFacts = facts;
            },
            [exts = FImageExts](const QString& file) { return MayBeImageFile(file, exts); });
        FSearchThread->Restart(listedDir, searchHidden, searchSubDir);
        WaitForSearch(generation, false);
    }
    // Another listing asked for during the wait replaces this one.
    if (generation != FListGeneration)
        return;

    const int count = FFileInfos.Count();
    if (count > 0)
        FFileInfos.Sort(FSortOptions);
    FImageDir = listedDir;
    FListing = false;
    FModel->SetCount(count);
    if (count > 0)
        scrollTo(FModel->index(0), QAbstractItemView::EnsureVisible);
    if (OnFindDirComplete)
        OnFindDirComplete(imageDir, count);
}

void TVornThumbView::RunPendingListing()
{
    if (!FPendingListing)
        return;
    const TListRequest request = *FPendingListing;
    FPendingListing.reset();
    ListDir(request.ImageDir, request.SearchHidden, request.SearchSubDir);
}

void TVornThumbView::FindDir(const QString& imageDir)
{
    if (OnFindDir)
        OnFindDir(imageDir);
}

void TVornThumbView::FindFile(const QString& imageFile)
{
    if (IsImageFile(imageFile))
        FFileInfos.Add(imageFile);
    if (OnFindFile)
        OnFindFile(imageFile);
}

bool TVornThumbView::WaitForSearch(unsigned generation, bool cancelled)
{
    QElapsedTimer sinceCancel;
    if (cancelled)
        sinceCancel.start();
    for (;;) {
        TVornSearchDirThread* search = FSearchThread.get();
        if (!search)
            return false;
        if (search->WaitUntilIdle(20))
            return true;
        // Given up meanwhile, by StopThreads.
        if (search->Terminated() || search->InCall())
            return false;
        if (!sinceCancel.isValid() && generation != FListGeneration)
            sinceCancel.start();
        // A search that does not stop once asked to hangs in a folder: the
        // next listing gets a new one.
        if (sinceCancel.isValid() && sinceCancel.elapsed() >= ListingWaitMs) {
            EndThread(FSearchThread, 0);
            return false;
        }
    }
}

bool TVornThumbView::StopThumbThread(int timeoutMs)
{
    FThumbThread->Cancel();
    if (FThumbThread->WaitUntilIdle(timeoutMs) || FThumbThread->InCall())
        return true;
    const int width = FThumbThread->ThumbWidth();
    const int height = FThumbThread->ThumbHeight();
    const double ratio = FThumbThread->DeviceRatio();
    const bool useCache = FThumbThread->UseCache();
    TVornThumbThread::TMaker maker = FThumbThread->Maker();
    EndThread(FThumbThread, 0);
    FThumbThread = std::make_unique<TVornThumbThread>(this, &FFileInfos);
    FThumbThread->SetThumbSize(width, height);
    FThumbThread->SetDeviceRatio(ratio);
    FThumbThread->SetUseCache(useCache);
    FThumbThread->SetMaker(std::move(maker));
    return false;
}

void TVornThumbView::StopThreads()
{
    // A listing waiting below this call gives up.
    ++FListGeneration;
    FPendingListing.reset();
    StopThumbThread(StopWaitMs);
    if (FSearchThread) {
        FSearchThread->Cancel();
        // A search stuck in a folder is given up; the next listing makes a
        // new one.
        if (!FSearchThread->WaitUntilIdle(StopWaitMs) && !FSearchThread->InCall())
            EndThread(FSearchThread, 0);
    }
}

// ---------------------------------------------------------------------------
// Locating and deleting

void TVornThumbView::LocateItem(const QString& imageFile, TLocatedEvent onLocated)
{
    auto thread = std::make_unique<TLocateThread>(
        this, imageFile, std::move(onLocated), [this](TLocateThread* done) { LocateDone(done); });
    TLocateThread* started = thread.get();
    FLocateThreads.push_back(std::move(thread));
    started->Go();
}

void TVornThumbView::LocateDone(TLocateThread* thread)
{
    const QString name = thread->Name();
    const int index = thread->Index();
    const auto onLocated = thread->OnLocated();
    // The thread has done its work: free it before calling back, so that the
    // callback may start another one.
    auto it = std::find_if(FLocateThreads.begin(), FLocateThreads.end(),
        [thread](const std::unique_ptr<TLocateThread>& p) { return p.get() == thread; });
    if (it != FLocateThreads.end())
        FLocateThreads.erase(it);
    if (onLocated)
        onLocated(name, index);
}

void TVornThumbView::DeleteSelected()
{
    const int i = ItemIndex();
    if (i < 0 || i >= FFileInfos.Count())
        return;
    // The record goes without selection events of its own; the thumbnail
    // thread stores its results only into the record it read them for, so
    // it cannot write into this one or into one that moves up.
    FSuppressSelectEvents = true;
    // Without a current item the list does not move focus and selection to
    // a neighbour by itself while the row goes.
    selectionModel()->clearCurrentIndex();
    selectionModel()->clearSelection();
    FModel->RemoveItem(i);
    FFileInfos.Delete(i);
    FSuppressSelectEvents = false;
    FAnnounced = -1;
    FAnchor = -1;

    const int count = Count();
    for (int k = i; k < count && ItemIconVisible(k); ++k)
        viewport()->update(ItemIconRect(k));

    const int n = (i >= count && i > 0) ? i - 1 : i;
    if (n < count) {
        // The usual selection events follow (also when n equals i: the item
        // now at i is a different picture, and the owner must hear of it).
        SetSelected(n, true);
        SetItemFocused(n);
    }
}

// ---------------------------------------------------------------------------
// Items

int TVornThumbView::Count() const
{
    return FModel->Count();
}

int TVornThumbView::ItemIndex() const
{
    const QModelIndex current = selectionModel()->currentIndex();
    if (current.isValid() && selectionModel()->isSelected(current))
        return current.row();
    const QModelIndexList rows = selectionModel()->selectedIndexes();
    int best = -1;
    for (const QModelIndex& index : rows)
        if (best < 0 || index.row() < best)
            best = index.row();
    return best;
}

std::vector<int> TVornThumbView::SelectedItems() const
{
    std::vector<int> rows;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void TVornThumbView::SetItemIndex(int index)
{
    if (index < 0 || index >= Count()) {
        selectionModel()->clearSelection();
        return;
    }
    selectionModel()->select(FModel->index(index), QItemSelectionModel::ClearAndSelect);
}

int TVornThumbView::ItemFocused() const
{
    const QModelIndex current = selectionModel()->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TVornThumbView::SetItemFocused(int index)
{
    if (index < 0 || index >= Count())
        selectionModel()->clearCurrentIndex();
    else
        selectionModel()->setCurrentIndex(FModel->index(index), QItemSelectionModel::NoUpdate);
}

bool TVornThumbView::IsSelected(int index) const
{
    return index >= 0 && index < Count() && selectionModel()->isSelected(FModel->index(index));
}

void TVornThumbView::SetSelected(int index, bool selected)
{
    if (index < 0 || index >= Count())
        return;
    selectionModel()->select(
        FModel->index(index), selected ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Deselect);
}

void TVornThumbView::MakeVisible(int index)
{
    if (index >= 0 && index < Count())
        scrollTo(FModel->index(index), QAbstractItemView::EnsureVisible);
}

void TVornThumbView::SelectQuietly(int index)
{
    if (index < 0 || index >= Count())
        return;
    FSuppressSelectEvents = true;
    SetSelected(index, true);
    SetItemFocused(index);
    FSuppressSelectEvents = false;
    FAnnounced = index;
    FAnchor = index;
    MakeVisible(index);
}

QString TVornThumbView::ItemCaption(int index) const
{
    QString caption;
    if (OnData)
        OnData(index, caption);
    if (caption.isEmpty() && index >= 0 && index < FFileInfos.Count())
        caption = FFileInfos.Items(index)->FileName;
    return caption;
}

QRect TVornThumbView::ItemBoundsRect(int index) const
{
    if (index < 0 || index >= Count())
        return QRect();
    return visualRect(FModel->index(index));
}

QRect TVornThumbView::ItemIconRect(int index) const
{
    const QRect bounds = ItemBoundsRect(index);
    return bounds.isNull() ? QRect() : FDelegate->IconRect(bounds);
}

QRect TVornThumbView::ItemLabelRect(int index) const
{
    const QRect bounds = ItemBoundsRect(index);
    return bounds.isNull() ? QRect() : FDelegate->LabelRect(bounds);
}

bool TVornThumbView::ItemIconVisible(int index) const
{
    const QRect icon = ItemIconRect(index);
    return !icon.isNull() && icon.top() < viewport()->height() && icon.top() + icon.height() > 0;
}

void TVornThumbView::ThumbDone(const QRect& rect)
{
    viewport()->update(rect);
}

void TVornThumbView::QueueThumbnail(int index)
{
    if (FListing || index < 0 || index >= FFileInfos.Count())
        return;
    if (!FFileInfos.Items(index)->Thumbnail) {
        // Made for the screen the cell is painted on now.
        FThumbThread->SetDeviceRatio(viewport()->devicePixelRatioF());
        FThumbThread->Enqueue(FImageDir, index);
    }
}

// ---------------------------------------------------------------------------
// Find by typing

void TVornThumbView::keyboardSearch(const QString& search)
{
    if (search.isEmpty() || Count() == 0)
        return;
    const bool goingOn = FTypedTimer.isValid() && FTypedTimer.elapsed() < QApplication::keyboardInputInterval();
    FTypedText = goingOn ? FTypedText + search : search;
    FTypedTimer.start();

    // A new search starts after the focused item; typing on looks at it again.
    const int focused = ItemFocused();
    int start = goingOn ? std::max(focused, 0) : focused + 1;
    if (start >= Count())
        start = 0;
    const int found = FindItem(ifPartialString, FTypedText, start, sdAll, true);
    if (found >= 0) {
        SetSelected(found, true);
        SetItemFocused(found);
        MakeVisible(found);
    }
}

int TVornThumbView::FindItem(
    TItemFind find, const QString& findString, int startIndex, TSearchDirection direction, bool wrap)
{
    int index = -1;
    if (OnDataFind) {
        OnDataFind(find, findString, startIndex, direction, wrap, index);
        if (index >= 0)
            return index;
    }
    if (find != ifPartialString && find != ifExactString)
        return -1;
    const int count = std::min(Count(), FFileInfos.Count());
    if (count == 0)
        return -1;
    const QByteArray prefix = findString.toUtf8();
    const int start = (startIndex < 0 || startIndex >= count) ? 0 : startIndex;
    int i = start;
    do {
        if (StartsWithBytes(FFileInfos.Items(i)->FileName.toUtf8(), prefix))
            return i;
        ++i;
        if (i >= count) {
            if (!wrap)
                break;
            i = 0;
        }
    } while (i != start);
    return -1;
}

// ---------------------------------------------------------------------------
// Info tip

QString TVornThumbView::ExifSummary(const TVornFileInfo& info)
{
    if (!info.HasExifInfo)
        return QString();
    if (!FTipTextsMade) {
        const QString colon = QStringLiteral(":");
        FTipLabels = {TranslateKey(QStringLiteral("EquipMakeShort"), QStringLiteral("Maker")) + colon,
            TranslateKey(QStringLiteral("EquipModelShort"), QStringLiteral("Model")) + colon,
            TranslateKey(QStringLiteral("ExposureTimeShort"), QStringLiteral("Exposure")) + colon,
            TranslateKey(QStringLiteral("FocalLength"), QStringLiteral("Focal Length")) + colon,
            TranslateText(QStringLiteral("Shoot")) + colon};
        FUnitSeconds = TranslateText(QStringLiteral("s"));
        FUnitMillimetres = TranslateText(QStringLiteral("mm"));
        const QString mirrorH = TranslateText(QStringLiteral("Mirror Horizontally"));
        const QString left270 = TranslateText(QStringLiteral("Levorotation 270 Degrees"));
        const QString left90 = TranslateText(QStringLiteral("Levorotation 90 Degrees"));
        FOrientationTexts = {QString(), QString(), mirrorH, TranslateText(QStringLiteral("Ratate 180 Degrees")),
            TranslateText(QStringLiteral("Mirror Vertically")), mirrorH + QStringLiteral("+") + left270, left90,
            mirrorH + QStringLiteral("+") + left90, left270};
        FTipTextsMade = true;
    }
    QStringList lines;
    const QString make = info.EquipMake.trimmed();
    const QString model = info.EquipModel.trimmed();
    if (!make.isEmpty())
        lines << FTipLabels[0] + make;
    if (!model.isEmpty())
        lines << FTipLabels[1] + model;
    if (!info.ExposureTime.isEmpty())
        lines << FTipLabels[2] + info.ExposureTime + FUnitSeconds;
    if (!info.FocalLength.isEmpty())
        lines << FTipLabels[3] + info.FocalLength + FUnitMillimetres;
    if (!info.DTOrigin.isEmpty())
        lines << FTipLabels[4] + info.DTOrigin;
    if (info.Orientation >= 2 && info.Orientation <= 8)
        lines << FOrientationTexts[info.Orientation];
    return lines.join(QStringLiteral("\r\n"));
}

QString TVornThumbView::InfoTip(int index)
{
    QString tip;
    if (index >= 0 && index < Count() && index < FFileInfos.Count()) {
        const TVornFileInfo& info = *FFileInfos.Items(index);
        if (info.Thumbnail) {
            const QString summary = ExifSummary(info);
            if (!summary.isEmpty())
                tip = ItemCaption(index) + QStringLiteral("\r\n") + summary;
        }
    }
    if (OnInfoTip)
        OnInfoTip(index, tip);
    return tip;
}

void TVornThumbView::SetShowHint(bool show)
{
    FShowHint = show;
    if (!show && QToolTip::isVisible())
        QToolTip::hideText();
}

bool TVornThumbView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && !FShowHint) {
        event->ignore();
        return true;
    }
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        const QString tip = InfoTip(index.isValid() ? index.row() : -1);
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), DisplayFileName(tip).replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
                viewport(), visualRect(index));
        return true;
    }
    return QListView::viewportEvent(event);
}
