/*
 * Carries out the commands that change the shown picture or turn JPEG files on disk. Connect ties
 * the actions to small lambdas; most effects end in the picture view's ApplyToPicture, which picks
 * the bitmap to work on, while the direct ones change FDispBitmap in place. Colours, cover rate
 * and current path live in the main window, so a handler stores its new setting there before it
 * runs an effect. The turn in the file works on the disk first and then brings the list record and
 * the shown picture back in step.
 */
#include "app/PictureCommands.h"

#include <memory>

#include <QAction>
#include <QColorDialog>
#include <QFileInfo>
#include <QProgressDialog>

#include "app/CommandGuard.h"
#include "app/MainCommands.h"
#include "app/PictureView.h"
#include "app/StatusBar.h"
#include "app/dialogs/fCoverRate.h"
#include "app/fMain.h"
#include "browse/VornFileInfo.h"
#include "browse/VornDirFileTree.h"
#include "browse/VornThumbView.h"
#include "imaging/LosslessTurn.h"
#include "support/VornTranslator.h"
#include "widgets/MessageBox.h"
#include "widgets/PaintBox.h"

namespace {

// Goes by the name alone and ignores case, so "IMG.JPG" passes; the content is not looked at.
bool isJpegName(const QString& name)
{
    const QString lower = name.toLower();
    for (const char* ext : {".jpg", ".jpeg", ".jpe", ".jfif"})
        if (lower.endsWith(QLatin1String(ext)))
            return true;
    return false;
}

} // namespace

TPictureCommands::TPictureCommands(TfMain& window) : W(window) {}

void TPictureCommands::Connect()
{
    TMainCommands& c = *W.Commands;
    // Bound to triggered, which Qt emits when the user activates an action but not when code calls
    // setChecked.
    const auto on = [this](QAction* action, auto handler) { ConnectGuarded(action, &QAction::triggered, &W, handler); };
    // The outer lambda may hold "on" by reference because it is used only inside Connect. The
    // inner one outlives the call, so it copies this and transform.
    const auto timed = [this, &on](QAction* action, TEffectTransform transform) {
        on(action, [this, transform] { Timed(transform); });
    };
    const auto direct = [this, &on](QAction* action, TEffectTransform transform) {
        on(action, [this, transform] { Direct(transform); });
    };

    timed(c.actBlurSoft, BlurSoftTransform);
    timed(c.actSharpen, SharpenTransform);
    timed(c.actGrayScale, GrayScaleTransform);
    timed(c.actReverseColor, ReverseColorTransform);
    timed(c.actExposure, ExposureTransform);
    timed(c.actEmboss, EmbossTransform);
    timed(c.actEngrave, EngraveTransform);
    timed(c.actWoodcut, WoodcutTransform);
    timed(c.actWatercolor, WatercolorTransform);
    timed(c.actCanvasOut, CanvasOutTransform);
    on(c.actMergeColor, [this] { actMergeColorExecute(); });
    on(c.actCover, [this] { actCoverExecute(); });
    on(c.actCoverPercent, [this] { actCoverPercentExecute(); });
    direct(c.actBrightDark, BrightDarkTransform);

    direct(c.actEnhanceContrast, EnhanceContrastTransform);
    direct(c.actWeakenContrast, WeakenContrastTransform);
    direct(c.actHorzMirror, HorzMirrorTransform);
    direct(c.actVertMirror, VertMirrorTransform);
    // A left quarter turn is recorded as 270 degrees clockwise, so that turns add up modulo 360:
    // one right and one left turn give 360, which UpdateRotateMark treats as no mark.
    on(c.actLevorotation90, [this] { Rotate(Levorotation90Transform, 270); });
    on(c.actDextrorotation90, [this] { Rotate(Dextrorotation90Transform, 90); });
    on(c.actRotate180, [this] { Rotate(Rotate180Transform, 180); });
    on(c.actApplyRotation, [this] { actApplyRotationExecute(); });

    on(c.pmiDirTreeColor, [this] { pmiDirTreeColorClick(); });
}

// Asks the display bitmap rather than the path: after a failed load or during a notice the bitmap
// is empty while FCurFilePath may still name a file.
bool TPictureCommands::HasPicture() const
{
    return !W.FDispBitmap.Empty();
}

void TPictureCommands::Timed(TEffectTransform transform)
{
    if (HasPicture())
        W.PictureView().ApplyToPicture(transform, nullptr, false);
}

void TPictureCommands::Direct(TEffectTransform transform)
{
    if (!HasPicture())
        return;
    // Neither layout nor resampling follows, so only transforms that keep the bitmap's size belong
    // here; quarter turns go through Rotate.
    transform(W.EffectParams(), W.FDispBitmap);
    W.PaintBox1->update();
}

void TPictureCommands::Rotate(TEffectTransform transform, int delta)
{
    if (!HasPicture())
        return;
    // The transform comes first because UpdateRotateMark also writes the size of the paint box to
    // the status bar, and ApplyToPicture may lay that box out anew.
    W.PictureView().ApplyToPicture(transform, nullptr, false);
    W.PictureView().UpdateRotateMark(W.FCurFilePath, delta);
}

void TPictureCommands::actApplyRotationExecute()
{
    TVornThumbView& view = *W.ThumbView;
    // Members of archives are extracted copies: turning them would be lost.
    if (view.ImageDir().contains(QLatin1Char('|')))
        return;
    // Names are collected instead of indexes, since the dialogs below let events run and the list
    // may be refilled meanwhile.
    QStringList names;
    for (const int i : view.SelectedItems())
        if (isJpegName(view.FileInfos().Items(i)->FileName))
            names << view.FileInfos().Items(i)->FileName;
    if (names.isEmpty())
        return;
    const QString caption = TranslateText(QStringLiteral("Apply Rotation to File"));
    const QString folder = view.ImageDir();
    // Asked at the first picture with partial edge blocks; the answer holds
    // for the rest of the selection.
    enum { NotAsked, Drop, Keep } edges = NotAsked;
    int turned = 0;
    QStringList failures;
    std::unique_ptr<QProgressDialog> progress;
    if (names.size() > 1) {
        progress = std::make_unique<QProgressDialog>(caption, TranslateText(QStringLiteral("Cancel")), 0,
                                                     int(names.size()), &W);
        progress->setObjectName(QStringLiteral("dlgTurnProgress"));
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(500);
    }
    for (int i = 0; i < names.size(); ++i) {
        // setValue on a modal progress dialog lets events run, which is how a click on Cancel gets
        // noticed between two files.
        if (progress) {
            progress->setValue(i);
            if (progress->wasCanceled())
                break;
        }
        const QString& name = names[i];
        const QString path = folder + name;
        W.StatusBar1->SetPanelText(0, TranslateText(QStringLiteral("Turning:")) + QLatin1Char(' ') + name);
        QString error;
        // Dropping is allowed only after the user agreed; with NotAsked or Keep a picture with
        // partial blocks comes back as PartialEdge.
        TLosslessTurn::TResult result = TLosslessTurn::TurnUpright(path, edges == Drop, &error);
        if (result == TLosslessTurn::TResult::PartialEdge && edges == NotAsked) {
            // One literal, so that the translation check finds the key.
            const QString question = TranslateText(QStringLiteral("The width or height of the picture is not a multiple of its block size, so a lossless turn must drop the partial blocks at its edge (a few pixels). Drop them? (The answer holds for the other selected pictures.)"));
            edges = TMessageBox::Ask(&W, question + QStringLiteral("\n\n") + name, caption)
                        ? Drop
                        : Keep;
            // After Keep the result stays PartialEdge, so the file is passed over below and is
            // neither counted nor listed as a failure.
            if (edges == Drop)
                result = TLosslessTurn::TurnUpright(path, true, &error);
        }
        if (result == TLosslessTurn::TResult::Failed)
            failures << name + QStringLiteral(": ") + error;
        if (result != TLosslessTurn::TResult::Turned)
            continue;
        ++turned;
        // The question ran its own event loop: the list may show another
        // folder by now.
        const int index = view.ImageDir() == folder ? view.FileInfos().IndexOf(name) : -1;
        int orientation = 0;
        if (index >= 0) {
            TVornFileInfo* record = view.FileInfos().Items(index);
            // A known orientation becomes 1, upright, after the turn (6 becomes 1). An unknown 0
            // stays 0, so ShowSelected goes on reading it from the file.
            record->Orientation = record->Orientation > 0 ? 1 : 0;
            orientation = record->Orientation;
            // The thumbnail is made again from the turned file.
            record->Thumbnail.reset();
            record->ThumbFailed = false;
            view.viewport()->update(view.ItemIconRect(index));
        }
        // FOrientation is set before ShowPicture, which picks its turn from it. The empty folder
        // marks a reload, so the current name and path stay as they are.
        if (QFileInfo(W.FCurFilePath) == QFileInfo(path)) {
            W.FOrientation = orientation;
            W.PictureView().ShowPicture(QString(), W.FCurFilePath);
        }
    }
    // Reaching the maximum resets and hides the dialog, also when the loop ended early by Cancel.
    if (progress)
        progress->setValue(int(names.size()));
    W.StatusBar1->SetPanelText(0, TranslateText(QStringLiteral("Pictures turned in their files:")) +
                                      QLatin1Char(' ') + QString::number(turned));
    if (!failures.isEmpty())
        TMessageBox::Show(&W,
                          TranslateText(QStringLiteral("These pictures could not be turned:")) +
                              QStringLiteral("\n\n") + failures.join(QLatin1Char('\n')),
                          caption, TMessageBox::mbWarning);
}

// The dialog object is shared by several commands, so the starting colour is set on every call. On
// Cancel colour is left untouched.
bool TPictureCommands::ExecuteColorDialog(const QString& caption, TColor& colour)
{
    W.FColorDlgCaption = caption;
    QColorDialog& dialog = *W.ColorDialog1;
    dialog.setCurrentColor(ToQColor(colour));
    if (W.ExecDialog(dialog) != QDialog::Accepted)
        return false;
    colour = FromQColor(dialog.currentColor());
    return true;
}

void TPictureCommands::actMergeColorExecute()
{
    TColor colour = W.FMergeColor;
    if (!ExecuteColorDialog(TranslateText(QStringLiteral("Set Merge Color")), colour))
        return;
    // Stored before Timed, because ApplyToPicture builds its parameters from the window at that
    // moment.
    W.FMergeColor = colour;
    Timed(MergeTransform);
}

void TPictureCommands::actCoverExecute()
{
    TColor colour = W.FCoverColor;
    if (!ExecuteColorDialog(TranslateText(QStringLiteral("Set Cover Color")), colour))
        return;
    W.FCoverColor = colour;
    Timed(CoverTransform);
}

// Only stores the percentage; no effect runs, so the shown picture stays as it is.
void TPictureCommands::actCoverPercentExecute()
{
    TfCoverRate dialog(&W, W.FCoverPercent);
    if (W.ExecDialog(dialog) == QDialog::Accepted)
        W.FCoverPercent = dialog.Percent();
}

void TPictureCommands::pmiDirTreeColorClick()
{
    TVornDirFileTree* tree = W.VornDirFileTree1;
    const QVariant stored = tree->property("Color");
    // Without a stored colour the dialog starts at the system's window colour.
    TColor colour = stored.isValid() ? stored.toInt() : clWindow;
    if (!ExecuteColorDialog(TranslateKey(QStringLiteral("pmiDirTreeColor.Hint"),
                                         QStringLiteral("Set Background Color of Folder Tree")),
                            colour))
        return;
    W.SetTreeColor(colour);
}
