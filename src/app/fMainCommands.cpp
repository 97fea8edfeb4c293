// The main window's command wiring and its own small command handlers; the
// picture commands, navigation and GIF playback live in classes of their own.
#include "app/fMain.h"

#include <QAction>
#include <QActionGroup>
#include <QColorDialog>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QTimer>

#include "app/CommandGuard.h"
#include "app/FileCommands.h"
#include "app/FullScreen.h"
#include "app/GifPlayer.h"
#include "app/InfoPanel.h"
#include "app/MainCommands.h"
#include "app/PictureCommands.h"
#include "app/PictureNavigator.h"
#include "app/PictureView.h"
#include "app/ScrollBox.h"
#include "app/StatusBar.h"
#include "app/Zoom.h"
#include "app/dialogs/frmAbout.h"
#include "browse/VornThumbThread.h"
#include "browse/VornDirFileTree.h"
#include "browse/VornThumbThread.h"
#include "browse/VornThumbView.h"
#include "effects/dialogs/fAdjBrightness.h"
#include "effects/dialogs/fAdjHue.h"
#include "effects/dialogs/fAdjRGB.h"
#include "effects/dialogs/fAdjSaturation.h"
#include "effects/dialogs/fAdjSize.h"
#include "effects/dialogs/fLightParam.h"
#include "imaging/ColourTransform.h"
#include "support/VornTranslator.h"
#include "widgets/PaintBox.h"

// Runs once the objects it uses directly exist: Commands, ThumbView, InfoPanel, both timers,
// FPictureCommands and FFileCommands are dereferenced during the call. FNavigator, FPictureView,
// FFullScreen and FGifPlayer are read through this only when a handler fires.
void TfMain::ConnectCommands()
{
    TMainCommands& c = *Commands;
    // Passing this as the context object ties the connections to the window, and the handler is
    // taken by value because it outlives this call.
    const auto on = [this](QAction* action, auto handler) { ConnectGuarded(action, &QAction::triggered, this, handler); };

    on(c.actAutoBrowse, [this] { FNavigator->actAutoBrowseExecute(); });
    on(c.actLastPicture, [this] { FNavigator->actLastPictureExecute(); });
    on(c.actNextPicture, [this] { FNavigator->actNextPictureExecute(); });
    on(c.miExit, [this] { close(); });
    // The index is captured by value, so each menu item keeps its own number; a reference to i
    // would dangle once the loop ends.
    for (int i = 0; i < TRecentFolders::Count; ++i)
        on(c.miRecent[static_cast<std::size_t>(i)], [this, i] { miRecentClick(i); });

    on(c.actSetAutoBrowse, [this] { FNavigator->actSetAutoBrowseExecute(); });
    on(c.actSearchHiddenDir, [this] { actSearchHiddenDirExecute(); });
    on(c.actShowRecentMenu, [this] { actShowRecentMenuExecute(); });
    on(c.actStatusBar, [this] { actStatusBarExecute(); });
    on(c.actQuickShow, [this] { actQuickShowExecute(); });
    on(c.actDebugMode, [this] { actDebugModeExecute(); });
    on(c.actFitView, [this] { FPictureView->actFitViewExecute(); });
    on(c.actShowPicTip, [this] { actShowPicTipExecute(); });
    on(c.actShowArchives, [this] { actShowArchivesExecute(); });
    // Listens to toggled, not triggered, so that a change made by setChecked reaches the thumbnail
    // thread as well as a click does.
    connect(c.actUseThumbnailCache, &QAction::toggled, this,
            [this](bool on) { ThumbView->ThumbThread()->SetUseCache(on); });
    on(c.actFullScreen, [this] { FFullScreen->actFullScreenExecute(); });
    on(c.actZoomIn, [this] { FPictureView->Zoom().ZoomInAtCentre(); });
    on(c.actZoomOut, [this] { FPictureView->Zoom().ZoomOutAtCentre(); });
    on(c.actZoomFit, [this] { FPictureView->Zoom().Leave(); });
    on(c.actZoomActual, [this] { FPictureView->Zoom().ActualSize(); });
    on(c.actColourManage, [this] { actColourManageExecute(); });
    // One handler serves the five keys and the two switches, because actSortExecute reads the
    // whole sort state from the check marks and need not know which action fired.
    for (QAction* sortAction : {c.actSortByName, c.actSortByDateTaken, c.actSortByDateModified, c.actSortBySize,
                                c.actSortByType, c.actSortDescending, c.actNaturalNameOrder})
        on(sortAction, [this] { actSortExecute(); });

    // Reverting shares the handler of actFitView.
    on(c.actRevert, [this] { FPictureView->actFitViewExecute(); });
    FPictureCommands->Connect();

    on(c.actQuickGif, [this] { FGifPlayer->actQuickGifExecute(); });
    on(c.actSlowGif, [this] { FGifPlayer->actSlowGifExecute(); });
    on(c.actOriginGif, [this] { FGifPlayer->actOriginGifExecute(); });

    on(c.actUpdateDir, [this] { actUpdateDirExecute(); });
    on(c.actAbout, [this] { actAboutExecute(); });

    ConnectGuarded(tmAutoBrowse, &QTimer::timeout, this, [this] { FNavigator->tmAutoBrowseTimer(); });
    ConnectGuarded(tmGifShow, &QTimer::timeout, this, [this] { FGifPlayer->tmGifShowTimer(); });
    connect(ThumbView, &QAbstractItemView::doubleClicked, this, [this] { ThumbViewDblClick(); });

    ConnectFileCommands();
    ConnectAdjustmentDialogs();
    ConnectExifEditor();
    // Has to stay below ConnectAdjustmentDialogs: Qt runs slots in the order they were connected,
    // and a histogram slot connected first would count the pixels from before the adjustment.
    ConnectInfoPanel();
    ConnectRename();
    ConnectTransfer();
}

// The panel calls back through two function members: OnClosed keeps the action and the remembered
// width in step with it, and OnWantPicture supplies what it shows.
void TfMain::ConnectInfoPanel()
{
    TMainCommands& c = *Commands;
    ConnectGuarded(c.actShowInfoPanel, &QAction::triggered, this, [this] { actShowInfoPanelExecute(); });
    // setChecked emits toggled but not triggered, so unchecking the action here does not run
    // actShowInfoPanelExecute a second time.
    InfoPanel->OnClosed = [this] {
        FInfoPanelWidth = InfoPanel->width();
        Commands->actShowInfoPanel->setChecked(false);
    };
    // While the error label is showing, the panel gets an empty path, so the name of a picture
    // that is not on display is not passed on.
    InfoPanel->OnWantPicture = [this] {
        InfoPanel->ShowPicture(lbErrMsg->isHidden() ? FCurFilePath : QString(), FDispBitmap);
    };
    // Connected after the commands' own handlers, so these run once an effect
    // or adjustment has changed the display bitmap ("&Undo" shows the picture
    // anew, which the panel follows anyway).
    for (QAction* action : c.ActionList1->findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly)) {
        const QString category = action->property("category").toString();
        if ((category == QLatin1String("Effect") || category == QLatin1String("Adjust")) && action != c.actRevert)
            connect(action, &QAction::triggered, this, [this] { InfoPanel->UpdateHistogram(FDispBitmap); });
    }
}

// Qt flips a checkable action before it emits triggered, so isChecked already gives the state
// asked for.
void TfMain::actShowInfoPanelExecute()
{
    const bool on = Commands->actShowInfoPanel->isChecked();
    // The width has to be read before the panel is hidden; it is what resizeDocks gives back at
    // the next showing.
    if (!on && InfoPanel->isVisible())
        FInfoPanelWidth = InfoPanel->width();
    // Full screen shows the picture alone; the panel comes back after it.
    if (!FFullScreen || !FFullScreen->Active())
        InfoPanel->setVisible(on);
    if (on)
        resizeDocks({InfoPanel}, {FInfoPanelWidth}, Qt::Horizontal);
}

void TfMain::ConnectFileCommands()
{
    FFileCommands->Connect();
}

void TfMain::ConnectAdjustmentDialogs()
{
    const TMainCommands& c = *Commands;
    const auto on = [this](QAction* action, auto handler) { ConnectGuarded(action, &QAction::triggered, this, handler); };
    // Wraps the adjustments that need only the bitmap and a parent. Each function works on
    // FDispBitmap itself and answers whether the paint box must be redrawn. The inner handler
    // copies the function pointer, while the reference to the local on is used only during this
    // call.
    const auto preview = [this, &on](QAction* action, bool (*show)(TBitmap&, QWidget*)) {
        on(action, [this, show] {
            if (show(FDispBitmap, this))
                PaintBox1->update();
        });
    };
    preview(c.actAdjRGB, ShowAdjRGB);
    preview(c.actAdjHue, ShowAdjHue);
    preview(c.actAdjBrightness, ShowAdjBrightness);
    preview(c.actAdjBrightness2, ShowAdjBrightness2);
    preview(c.actAdjSaturation, ShowAdjSaturation);
    on(c.actAdjSize, [this] { actAdjSizeExecute(); });
    // The four light fields are the ones EffectParams passes to the effects.
    on(c.actLight, [this] {
        if (ShowLightParam(FDispBitmap, FDispRatio, FLightX, FLightY, FLightM, FLightN, this))
            PaintBox1->update();
    });
}

// Unlike the previewed adjustments, this one changes the bitmap's dimensions, so ratio, box layout
// and status text must follow before the repaint.
void TfMain::actAdjSizeExecute()
{
    // Needs a picture from a file with a known width; otherwise the dialog is not opened.
    if (FCurFilePath.isEmpty() || FDispBitmap.Empty() || FPicWidth <= 0)
        return;
    // The colour around the picture comes from the scroll box's palette, so it follows the current
    // theme.
    const TColor background = FromQColor(ScrollBox1->palette().color(QPalette::Button));
    if (!ShowAdjSize(FDispBitmap, background, FCurFilePath, FScaleAdj, FPicWidth, FPicHeight, this))
        return;
    // The picture now has the size asked for, one pixel to a box pixel.
    FDispRatio = 1;
    FPictureView->LayoutPaintBox(FDispBitmap.Width(), FDispBitmap.Height());
    FPictureView->ShowPicStatus(FDispBitmap.Width(), FDispBitmap.Height(), false);
    PaintBox1->update();
}

void TfMain::ThumbViewDblClick()
{
    // A double click opens the picture as the thumbnail menu's default item does.
    Commands->pmiShellOpen->trigger();
}

// Changes one flag in a copy of the tree's options and writes the copy back, so the other flags,
// such as vdfFindZip, keep their values.
void TfMain::actSearchHiddenDirExecute()
{
    TVornDirFileOptions options = VornDirFileTree1->Options();
    options.setFlag(vdfFindHidden, Commands->actSearchHiddenDir->isChecked());
    VornDirFileTree1->SetOptions(options);
}

// The menu's check marks are the only source here. With no key checked, Key keeps the default that
// TSortOptions gives it.
TSortOptions TfMain::SortOptionsOfCommands() const
{
    TSortOptions options;
    if (const QAction* checked = Commands->SortKeyGroup->checkedAction())
        options.Key = SortKeyFromInt(checked->data().toInt());
    options.Descending = Commands->actSortDescending->isChecked();
    options.NaturalNames = Commands->actNaturalNameOrder->isChecked();
    return options;
}

// Stores the new order in the view first, so it holds for later listings even when there is
// nothing to list now.
void TfMain::actSortExecute()
{
    ThumbView->SetSortOptions(SortOptionsOfCommands());
    // Listed again rather than reordered: the search reads what the new key
    // needs (dates taken, sizes) off the UI thread.
    // The tree's level, not the view's folder: a level inside an archive is
    // listed through the archive again.
    const QString level = VornDirFileTree1->GetSelectedPath();
    // Kept for comparison after ListDir: the selection is restored only if the view still shows
    // the same folder.
    const QString folder = ThumbView->ImageDir();
    if (level.isEmpty() || folder.isEmpty())
        return;
    // Copied before the listing, so the name is still at hand if FCurFileName changes meanwhile.
    // With a, b, c, d listed and b shown, descending order moves b from index 1 to index 2, and a
    // becomes the next picture.
    const QString shown = FCurFileName;
    ThumbView->ListDir(level, ThumbView->SearchHidden(), ThumbView->SearchSubDir());
    // The shown picture stays the selected one, in its new place, so that
    // the next picture is the one after it in the new order.
    if (!shown.isEmpty() && ThumbView->ImageDir() == folder)
        ThumbView->SelectQuietly(ThumbView->FileInfos().IndexOf(shown));
}

void TfMain::actShowRecentMenuExecute()
{
    FRecentItems.SetEnabled(Commands->actShowRecentMenu->isChecked());
}

void TfMain::actStatusBarExecute()
{
    StatusBar1->setVisible(Commands->actStatusBar->isChecked());
}

// The switch is static and so shared by the whole program. It is set first, because the picture
// and thumbnails made afterwards depend on it.
void TfMain::actColourManageExecute()
{
    TColourTransform::SetEnabled(Commands->actColourManage->isChecked());
    if (!FCurFilePath.isEmpty() && !FDispBitmap.Empty())
        FPictureView->ShowPicture(QString(), FCurFilePath);
    // The thumbnails are made again in the new colours.
    for (int i = 0; i < ThumbView->Count(); ++i) {
        // Dropping the image and the failure mark together returns the entry to a state with
        // neither a thumbnail nor a recorded failure.
        TVornFileInfo* info = ThumbView->FileInfos().Items(i);
        info->Thumbnail.reset();
        info->ThumbFailed = false;
    }
    ThumbView->viewport()->update();
}

// Only the tool tip changes here; the mode itself is held in the action's check mark.
void TfMain::actQuickShowExecute()
{
    StatusBar1->setToolTip(Commands->actQuickShow->isChecked() ? TranslateText(QStringLiteral("Quick Mode")) : QString());
}

// Switching the mode off puts the original caption back; switching it on leaves the title alone at
// this point.
void TfMain::actDebugModeExecute()
{
    if (!Commands->actDebugMode->isChecked())
        setWindowTitle(FOrgCaption);
}

// One switch governs the hints of both the thumbnails and the picture area.
void TfMain::actShowPicTipExecute()
{
    const bool show = Commands->actShowPicTip->isChecked();
    ThumbView->SetShowHint(show);
    PaintBox1->SetShowHint(show);
}

// The dialog has a parent but lives on the stack: it is destroyed on return and leaves the
// window's child list, so it is not deleted twice.
void TfMain::actAboutExecute()
{
    TfrmAbout about(this);
    ExecDialog(about);
}

// A recent entry without a path is ignored.
void TfMain::miRecentClick(int index)
{
    const QString path = FRecentItems.PathOf(index);
    if (!path.isEmpty())
        OpenFolder(path);
}

void TfMain::StartGifAnimation(TGraphic&, const QString& path)
{
    // The picture's first frame is what the load draws; the frames after it
    // come from tmGifShow while it runs.
    FGifPlayer->StartGifAnimation(path);
}

// A submenu's entry is hidden through its menuAction; calling setVisible on the QMenu would act on
// the popup itself.
void TfMain::StopGifAnimation()
{
    FGifPlayer->StopGifAnimation();
    Commands->pmiExtraProcess->menuAction()->setVisible(false);
}

// Takes a running frame timer as the sign of playback, so call it after StartGifAnimation. It
// never hides the entry; StopGifAnimation does that.
void TfMain::ShowExtraProcessIfPlaying()
{
    if (tmGifShow->isActive())
        Commands->pmiExtraProcess->menuAction()->setVisible(true);
}

// Returns a copy of the current settings, so an effect keeps the values it started with even if
// the fields change later.
TEffectParams TfMain::EffectParams() const
{
    TEffectParams params;
    params.MergeColor = FMergeColor;
    params.CoverColor = FCoverColor;
    params.CoverPercent = FCoverPercent;
    params.LightX = FLightX;
    params.LightY = FLightY;
    params.LightM = FLightM;
    params.LightN = FLightN;
    return params;
}

// When OnExecDialog is set it replaces the modal loop, and its return value stands for the
// dialog's result code.
int TfMain::ExecDialog(QDialog& dialog)
{
    if (OnExecDialog)
        return OnExecDialog(dialog);
    return dialog.exec();
}

void TfMain::actUpdateDirExecute()
{
    VornDirFileTree1->UpdateSelected();
}

// Works on a copy of the palette so that roles other than Base survive. The colour is also kept as
// a property in its TColor form, readable without converting back.
void TfMain::SetTreeColor(TColor colour)
{
    QPalette palette = VornDirFileTree1->palette();
    palette.setColor(QPalette::Base, ToQColor(colour));
    VornDirFileTree1->setPalette(palette);
    VornDirFileTree1->setProperty("Color", colour);
}
