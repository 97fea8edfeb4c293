// TfMain: the main window. Owns the folder tree (left), the picture area
// (ScrollBox1 with PaintBox1 and lbErrMsg), the thumbnail view (right), the
// status bar, the commands, the two working bitmaps and the settings it loads
// at creation and saves at destruction. Lives on the UI thread.
#pragma once

#include <array>
#include <functional>
#include <memory>

#include <QMainWindow>
#include <QPoint>
#include <QString>
#include <QStringList>

#include "app/RecentFolders.h"
#include "effects/Bitmap.h"
#include "effects/Color.h"
#include "effects/EffectParams.h"
#include "names/ListOrder.h"

class QColorDialog;
class QDialog;
class QLabel;
class QTimer;
class TExtractionFolder;
class TFileCommands;
class TFullScreen;
class TGifPlayer;
class TGraphic;
class TInfoPanel;
class TPictureCommands;
class TPictureNavigator;
class TPictureView;
class QSplitter;
class QSplitterHandle;
class TMainCommands;
class TPaintBox;
class TScrollBox;
class TStatusBar;
class TVornDirFileTree;
class TVornThumbView;

class TfMain : public QMainWindow {
    Q_OBJECT
public:
    // A window created with an owner loads and saves the settings (in
    // SettingsFile, or the default place when empty) and runs the delayed
    // start-up with StartArguments; the program always creates it so.
    TfMain(bool hasOwner, const QString& settingsFile = QString(), const QStringList& startArguments = {},
           QWidget* parent = nullptr);
    ~TfMain() override;

    // True while start-up work is still outstanding; a screenshot waits for it.
    bool StartupBusy() const;

    void OpenFolder(const QString& path);
    void LocateFile(const QString& name);
    void AddRecentFolder(const QString& path);
    // Opens the first existing file or folder of Names, as a drop does.
    void DropFiles(const QStringList& names);

    // GIF playback: the loads stop it first and start it for a GIF file; the
    // "&Extra Process" sub-menu shows while an animation plays.
    void StartGifAnimation(TGraphic& picture, const QString& path);
    void StopGifAnimation();
    void ShowExtraProcessIfPlaying();
    // The folder tree's background colour (kept for the settings).
    void SetTreeColor(TColor colour);
    // The effect parameters kept by the window.
    TEffectParams EffectParams() const;
    // Runs a modal dialog (tests answer it through OnExecDialog instead).
    int ExecDialog(QDialog& dialog);
    std::function<int(QDialog&)> OnExecDialog;

    // "Edit &Exif Properties" (F2): edits the selected item's file.
    void actEditExifExecute();
    // "Rena&me..." (Shift+F2): edits the selected item's name in place and
    // renames its file, its rotation marker with it.
    void actRenameExecute();
    // Renames the item's file to NewName (a name, no folder); false, with
    // a message shown, when that cannot be done.
    bool RenameItemFile(int item, const QString& newName);
    // "&Copy To Folder..." and "Mo&ve To Folder...": the selected pictures
    // into a folder chosen in a folder dialog that starts at the last
    // target and lists the recent ones (or into Folder when given).
    void TransferSelected(bool move, const QString& folder = QString());
    // Takes the records of files of the listed folder that are gone (moved
    // or deleted) out of the list without listing it again; when the shown
    // picture went, the picture now selected is shown, or none.
    void DropListedFiles(const QStringList& gone);
    // The number of listed pictures in its status panel.
    void ShowPictureCount(int count);
    // The folders pictures were copied or moved to, the latest first.
    QStringList FTransferTargets;

    TPictureView& PictureView() { return *FPictureView; }
    TPictureNavigator& Navigator() { return *FNavigator; }
    TGifPlayer& GifPlayer() { return *FGifPlayer; }
    TPictureCommands& PictureCommands() { return *FPictureCommands; }
    TFileCommands& FileCommands() { return *FFileCommands; }
    TFullScreen& FullScreen() { return *FFullScreen; }

    // Components, named as in the form.
    TVornDirFileTree* VornDirFileTree1 = nullptr;
    TVornThumbView* ThumbView = nullptr;
    QSplitter* Splitter = nullptr;
    QSplitterHandle* splLeft = nullptr;
    QSplitterHandle* splRight = nullptr;
    TScrollBox* ScrollBox1 = nullptr;
    TPaintBox* PaintBox1 = nullptr;
    QLabel* lbErrMsg = nullptr;
    TStatusBar* StatusBar1 = nullptr;
    // "Picture I&nformation": docked beside the picture, hidden at first.
    TInfoPanel* InfoPanel = nullptr;
    TMainCommands* Commands = nullptr;
    QTimer* tmGifShow = nullptr;
    QTimer* tmAutoBrowse = nullptr;
    // Shared by the merge, cover and tree colours; its title is
    // FColorDlgCaption, set whenever it shows.
    QColorDialog* ColorDialog1 = nullptr;
    QString FColorDlgCaption;

    // Window state.
    bool FHasOwner = false;
    bool FSelectingFolder = false;
    bool FMaximized = false;
    bool FScaleAdj = true;
    bool FCycleBrowse = true;
    QString FOrgCaption;
    QString FLastPicDir;
    QString FCurFileName;
    QString FCurFilePath;
    QString FZipperNameOrders;
    QString FInitPath;
    QString FTempDir;
    int FListWidth = 250;
    int FTreeHScrollPos = 0;
    int FInfoPanelWidth = 300;
    QStringList FImageExts;
    TColor FMergeColor = 8388608;
    TColor FCoverColor = 8388608;
    int FCoverPercent = 50;
    int FLightX = 230, FLightY = 160, FLightM = 200, FLightN = 1;
    TRecentFolders FRecentItems;
    TBitmap FDispBitmap;
    // The device pixel ratio FDispBitmap is painted with: its pixels per
    // pixel of the paint box (above 1 on a high-density screen).
    double FDispRatio = 1;
    TBitmap FWorkBitmap;
    bool FScaled = false;
    bool FRotating = false;
    int FRotation = 0;
    int FOrientation = 0;
    int FPicWidth = 0;
    int FPicHeight = 0;
    std::array<QString, 7> FOrientCaptions;
    bool FDragging = false;
    QPoint FDragPos;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormPaint();
    void FormDestroy();
    void DelayedInit();
    void InitThreadDone();
    void LoadSettings();
    void SaveSettings();
    void ConnectCommands();
    // Commands whose handlers belong to other parts of the program: each
    // of these wires its own commands.
    void ConnectFileCommands();
    void ConnectAdjustmentDialogs();
    void actAdjSizeExecute();
    void ConnectExifEditor();
    // The information panel follows the shown picture and its effects.
    void ConnectInfoPanel();
    void actShowInfoPanelExecute();
    void ConnectRename();
    void ConnectTransfer();
    void ThumbViewDblClick();
    void AddDefaultThumbnail();

    void VornDirFileTree1Change();
    void ThumbViewFindDir(const QString& imageDir);
    void ThumbViewFindDirComplete(const QString& imageDir, int fileCount);
    void PaintBox1Paint(QPainter& canvas);

    void actSearchHiddenDirExecute();
    void actShowRecentMenuExecute();
    void actStatusBarExecute();
    void actQuickShowExecute();
    void actDebugModeExecute();
    void actShowPicTipExecute();
    void actShowArchivesExecute();
    // "&Colour Management": switches it and shows the picture and the
    // thumbnails anew.
    void actColourManageExecute();
    // Sort By, Descending, Natural Name Order: the list is ordered anew.
    void actSortExecute();
    TSortOptions SortOptionsOfCommands() const;
    // Lists archive levels in the thumbnail view while archives show as folders.
    bool ListArchiveLevel(const QString& imageDir, QString& folder, QStringList& files);
    void actAboutExecute();
    void actUpdateDirExecute();
    void miRecentClick(int index);

    std::unique_ptr<TPictureView> FPictureView;
    std::unique_ptr<TPictureNavigator> FNavigator;
    std::unique_ptr<TGifPlayer> FGifPlayer;
    std::unique_ptr<TPictureCommands> FPictureCommands;
    std::unique_ptr<TFileCommands> FFileCommands;
    std::unique_ptr<TFullScreen> FFullScreen;
    // This instance's extraction folder (FTempDir), locked while it runs.
    std::unique_ptr<TExtractionFolder> FExtractionFolder;
    QString FSettingsFile;
    // Why the settings file was not read (too large), shown once the window
    // shows; such a file is not written either. Empty when it was read.
    QString FSettingsRefusal;
    QStringList FStartArguments;
    bool FShown = false;
    bool FPainted = false;
    bool FInitPending = false;
    int FLocatesPending = 0;
    bool FDestroyed = false;
};
