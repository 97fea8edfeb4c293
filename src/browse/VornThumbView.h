// TVornThumbView: the thumbnail list — a list view in icon mode over virtual
// items (the model holds only the count; captions and pictures come from the
// view's file info records, FileInfos). Lists a folder through its
// folder-search thread, draws every cell itself (through TVornThumbDelegate),
// feeds its thumbnail thread with the cells it paints, offers find by typing,
// an info tip with an EXIF summary, and events for the owner.
// Several pictures can be selected as in a file manager (Ctrl+click toggles,
// Shift+click and Shift+arrows extend a range in list order, Ctrl+A selects
// all); the owner hears of the current item whenever it is selected, so the
// shown picture follows the current item and not the rest of the selection.
// Owns the records, the thumbnails, the selection mesh and its threads.
// Lives on the UI thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QElapsedTimer>
#include <QImage>
#include <QListView>
#include <QPixmap>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>

#include "browse/VornFileInfoList.h"
#include "effects/Color.h"
#include "names/ListOrder.h"
#include "shell/DirReader.h"

class QKeyEvent;
class QMouseEvent;
class QStyleOptionViewItem;
class TLocateThread;
class TVornSearchDirThread;
class TVornThumbDelegate;
class TVornThumbModel;
class TVornThumbThread;

// The find kinds of a find request; only the string kinds are handled.
enum TItemFind { ifData, ifPartialString, ifExactString, ifNearest };
enum TSearchDirection { sdLeft, sdRight, sdAbove, sdBelow, sdAll };

class TVornThumbView : public QListView {
    Q_OBJECT
public:
    using TFindDirEvent = std::function<void(const QString& imageDir)>;
    using TFindFileEvent = std::function<void(const QString& imageFile)>;
    using TFindDirCompleteEvent = std::function<void(const QString& imageDir, int fileCount)>;
    using TVornGetExifInfoEvent
        = std::function<void(bool hasExifInfo, const QString& equipMake, const QString& equipModel,
            const QString& exposureTime, const QString& focalLength, const QString& dtOrigin, int orientation)>;
    using TSelectItemEvent = std::function<void(TVornThumbView* sender, int item, bool selected)>;
    // The owner may set the caption; an empty caption gets the file name.
    using TDataEvent = std::function<void(int item, QString& caption)>;
    // The owner may set Index to 0 or more to answer the request itself.
    using TDataFindEvent = std::function<void(
        TItemFind find, const QString& findString, int startIndex, TSearchDirection direction, bool wrap, int& index)>;
    // The owner may paint first and clear DefaultDraw to have the cell left as it is.
    using TCustomDrawItemEvent
        = std::function<void(int item, QPainter& canvas, const QStyleOptionViewItem& option, bool& defaultDraw)>;
    using TInfoTipEvent = std::function<void(int item, QString& infoTip)>;
    using TLocatedEvent = std::function<void(const QString& imageFile, int index)>;

    explicit TVornThumbView(QWidget* parent = nullptr);
    ~TVornThumbView() override;

    // Fill colour of the thumbnail frame (default clBtnFace); setting it repaints.
    TColor ThumbColor() const { return FThumbColor; }
    void SetThumbColor(TColor color);

    // Extensions (without dots) of the files to list; kept sorted, compared
    // without regard to case.
    const QStringList& ImageExts() const { return FImageExts; }
    void SetImageExts(const QStringList& exts);
    static QStringList DefaultImageExts();
    bool IsImageFile(const QString& fileName) const;
    // Whether FileName may be one of the listed pictures, by its extension
    // against Exts (sorted as ImageExts keeps them): false only when it is
    // surely none. Without copies, as it runs for every file of a listing
    // sorted by other than the name; any thread.
    static bool MayBeImageFile(QStringView fileName, const QStringList& exts);

    // The image list of the large icons: its size and its image 0, the
    // placeholder picture drawn for records without thumbnail.
    void SetLargeImages(const QSize& size, const QPixmap& placeholder);
    void ClearLargeImages();
    bool HasLargeImages() const { return FHasLargeImages; }
    QSize LargeImagesSize() const { return FLargeImagesSize; }
    const QPixmap& LargeImagesPlaceholder() const { return FPlaceholder; }

    TVornFileInfoList& FileInfos() { return FFileInfos; }
    const TVornFileInfoList& FileInfos() const { return FFileInfos; }
    // The listed folder, with a trailing "/", and the options of the last listing.
    const QString& ImageDir() const { return FImageDir; }
    bool SearchHidden() const { return FSearchHidden; }
    bool SearchSubDir() const { return FSearchSubDir; }
    // Text height of "AWX" minus 1, measured at each listing (10 before the first).
    int CaptionLineHeight() const { return FCaptionHeight; }

    // Lists the pictures of ImageDir (an empty name does nothing). Returns
    // when the listing is complete; the UI keeps processing events meanwhile.
    // A call made while a listing waits does not nest: it replaces the
    // running listing and returns at once.
    void ListDir(const QString& imageDir, bool searchHidden, bool searchSubDir);
    // True while a listing runs or waits to run.
    bool ListingBusy() const { return FListDepth > 0 || FPendingListing.has_value(); }
    // Selects, focuses and scrolls to the item named ImageFile (exactly, or
    // else without regard to case), then calls OnLocated(ImageFile, index or -1). Happens on the
    // UI thread after this call has returned.
    void LocateItem(const QString& imageFile, TLocatedEvent onLocated);
    // Stops the thumbnail thread and the folder-search thread and waits for
    // them, each for a short time: a thread that does not stop in time
    // (stuck in a read) is given up, so that this returns within about half
    // a second whatever the threads do. The owner calls it before the view
    // is destroyed.
    void StopThreads();
    // The folder reader of the folder-search thread (the running system
    // when unset); set before a listing.
    void SetDirReader(const TDirReader& reader) { FDirReader = reader; }
    // The order of the list; takes effect at the next listing, whose search
    // also reads what the files are sorted by.
    void SetSortOptions(const TSortOptions& options) { FSortOptions = options; }
    // Where dates taken are kept between listings sorted by them (the user's
    // cache unless set; none when empty). Takes effect at the next listing.
    void SetDateStoreFolder(const QString& folder) { FDateStoreFolder = folder; }
    const TSortOptions& SortOptions() const { return FSortOptions; }
    // How long StopThreads waits for each thread, and a listing for the
    // thumbnail thread, before giving it up.
    static constexpr int StopWaitMs = 250;
    static constexpr int ListingWaitMs = 2000;
    // Removes the selected item (ItemIndex; not its file) and selects its
    // neighbour alone.
    void DeleteSelected();
    // The item's file was renamed to FileName (relative to ImageDir): its
    // record, thumbnail and cell follow, and move to the new name's place
    // in the list's order.
    void RenameItem(int index, const QString& fileName);
    // Removes the items of these files (moved away). The selected item
    // (ItemIndex) stays selected, alone and quietly, when it stayed;
    // otherwise the item that took the place of the first removed is
    // selected and announced.
    void RemoveItems(const QStringList& fileNames);

    // Items.
    int Count() const;
    // The selected item: the current item when it is selected, else the
    // first selected one; -1 when nothing is selected.
    int ItemIndex() const;
    // Selects Index alone (or nothing when out of range).
    void SetItemIndex(int index);
    // All selected items, in list order.
    std::vector<int> SelectedItems() const;
    // The focused (current) item, or -1.
    int ItemFocused() const;
    void SetItemFocused(int index);
    bool IsSelected(int index) const;
    // Selected: Index alone becomes selected; not selected: Index leaves
    // the selection.
    void SetSelected(int index, bool selected);
    // Scrolls the item fully into view.
    void MakeVisible(int index);
    // Selects Index alone, current and in view, without selection events:
    // for a picture that is shown already.
    void SelectQuietly(int index);
    QString ItemCaption(int index) const;
    // Rectangles in viewport coordinates, right and bottom edges exclusive as
    // QRect's width and height say.
    QRect ItemBoundsRect(int index) const;
    QRect ItemIconRect(int index) const;
    QRect ItemLabelRect(int index) const;
    // The icon rectangle lies within the visible height of the viewport.
    bool ItemIconVisible(int index) const;

    // The find request (find by typing comes here): the owner's OnDataFind,
    // then a prefix search from StartIndex; -1 when nothing matches.
    int FindItem(TItemFind find, const QString& findString, int startIndex, TSearchDirection direction, bool wrap);
    // The info tip of an item, with the owner's OnInfoTip applied.
    QString InfoTip(int index);
    // Info tips show only while this is on (the default); switching it off
    // also hides a tip that is showing.
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool show);

    // The thumbnail of the item in Rect is made: repaint that rectangle
    // (without erasing). Sent by the thumbnail thread.
    void ThumbDone(const QRect& rect);
    // Hands the item to the thumbnail thread (when it has no thumbnail).
    void QueueThumbnail(int index);
    TVornThumbThread* ThumbThread() const { return FThumbThread.get(); }

    // Archive levels, listed instead of folders when the owner says so:
    // ListArchive answers for ImageDir whether it is one, and then the folder
    // text its members are named under (ending in "|" or "/") and the names
    // of the members. MakeResolver is asked at each listing for what turns
    // such a folder text plus a name into a readable file; the thumbnail
    // thread keeps and calls it, so it must be safe to call from there and
    // must not refer to the view or its owner. Set before the first listing.
    std::function<bool(const QString& imageDir, QString& folder, QStringList& files)> ListArchive;
    std::function<std::function<QString(const QString& path, const std::function<bool()>& goOn)>()> MakeResolver;

    // Events of the owner.
    TFindDirEvent OnFindDir;
    TFindFileEvent OnFindFile;
    TFindDirCompleteEvent OnFindDirComplete;
    TVornGetExifInfoEvent OnGetExifInfo;
    TDataEvent OnData;
    TDataFindEvent OnDataFind;
    TCustomDrawItemEvent OnCustomDrawItem;
    TInfoTipEvent OnInfoTip;
    TSelectItemEvent OnSelectItem;

    // The cell size the layout uses for the present image list and font.
    QSize CellSize() const;

public:
    void keyboardSearch(const QString& search) override;

protected:
    // Drags the selected pictures' files as file URLs (move or copy).
    void startDrag(Qt::DropActions supportedActions) override;
    // Shift extends the selection in list order from the anchor to the new
    // current item; the anchor follows the current item also when the
    // owner moves it (F4/F5), not only at clicks.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // A click into the empty area keeps the selection.
    QItemSelectionModel::SelectionFlags selectionCommand(
        const QModelIndex& index, const QEvent* event = nullptr) const override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool viewportEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void MeasureCaptionHeight();
    struct TListRequest {
        QString ImageDir;
        bool SearchHidden;
        bool SearchSubDir;
    };
    void RunListing(const TListRequest& request);
    void RunPendingListing();
    // Cancels the thumbnail thread and waits for it at most TimeoutMs; one
    // that did not stop is given up for a new one with the same settings.
    // False when it was given up.
    bool StopThumbThread(int timeoutMs);
    // Waits for the folder-search thread while the UI runs; once the search
    // was cancelled (Cancelled) or this listing replaced, for at most
    // ListingWaitMs, after which the thread is given up. True when the
    // search ended.
    bool WaitForSearch(unsigned generation, bool cancelled);
    void UpdateLayout();
    void FindDir(const QString& imageDir);
    void FindFile(const QString& imageFile);
    void SelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    // Tells the owner that Index is selected and is the one to show.
    void AnnounceSelected(int index);
    // Announces the current item when it is selected and was not announced.
    void AnnounceCurrent();
    // After input handled by the list: a Shift range from Anchor to the
    // current item replaces (or, with Ctrl, joins) the selection; any other
    // input makes the current item the next anchor. Then, with Announce,
    // the current item is announced if it is selected and new.
    void ExtendFromAnchor(bool extend, bool add, int anchor, bool announce);
    void RaiseGetExifInfo(int index);
    void LocateDone(TLocateThread* thread);
    QString ExifSummary(const TVornFileInfo& info);

    TVornFileInfoList FFileInfos;
    TSortOptions FSortOptions;
    QString FDateStoreFolder;
    TVornThumbModel* FModel = nullptr;
    TVornThumbDelegate* FDelegate = nullptr;
    TColor FThumbColor;
    QStringList FImageExts;
    QSet<QString> FImageExtSet; // case-folded
    bool FHasLargeImages = false;
    QSize FLargeImagesSize;
    QPixmap FPlaceholder;
    int FCaptionHeight = 10;
    QString FImageDir;
    bool FSearchHidden = false;
    bool FSearchSubDir = false;
    // Counts listings, so that a listing that another one started inside its
    // wait gives up instead of reporting the other one's result.
    unsigned FListGeneration = 0;
    bool FListing = false;
    // ListDir frames on the stack: at most one, the others become pending.
    int FListDepth = 0;
    // A listing asked for while another runs, or from inside a worker's
    // synchronised call: it runs once that listing or call is over.
    std::optional<TListRequest> FPendingListing;
    // No selection events while the view itself rearranges items.
    bool FSuppressSelectEvents = false;
    // The item last announced to the owner (-1 after rows moved), so that a
    // current item that becomes selected is announced once.
    int FAnnounced = -1;
    // Where a Shift range starts: the current item after the last input
    // without Shift, or after the program moved it.
    int FAnchor = -1;
    bool FInInput = false;

    // Tip labels and orientation texts, made at the first tip.
    bool FTipTextsMade = false;
    QStringList FTipLabels;
    QString FUnitSeconds;
    QString FUnitMillimetres;
    QStringList FOrientationTexts;

    bool FShowHint = true;

    // Find by typing.
    QString FTypedText;
    QElapsedTimer FTypedTimer;

    TDirReader FDirReader;
    std::unique_ptr<TVornThumbThread> FThumbThread;
    std::unique_ptr<TVornSearchDirThread> FSearchThread;
    std::vector<std::unique_ptr<TLocateThread>> FLocateThreads;
};
