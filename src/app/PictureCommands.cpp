#include "app/PictureCommands.h"

#include <QAction>
#include <QColorDialog>

#include "app/CommandGuard.h"
#include "app/MainCommands.h"
#include "app/PictureView.h"
#include "app/dialogs/fCoverRate.h"
#include "app/fMain.h"
#include "browse/VornDirFileTree.h"
#include "support/VornTranslator.h"
#include "widgets/PaintBox.h"

TPictureCommands::TPictureCommands(TfMain& window) : W(window) {}

void TPictureCommands::Connect()
{
    TMainCommands& c = *W.Commands;
    const auto on = [this](QAction* action, auto handler) { ConnectGuarded(action, &QAction::triggered, &W, handler); };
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
    on(c.actLevorotation90, [this] { Rotate(Levorotation90Transform, 270); });
    on(c.actDextrorotation90, [this] { Rotate(Dextrorotation90Transform, 90); });
    on(c.actRotate180, [this] { Rotate(Rotate180Transform, 180); });

    on(c.pmiDirTreeColor, [this] { pmiDirTreeColorClick(); });
}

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
    transform(W.EffectParams(), W.FDispBitmap);
    W.PaintBox1->update();
}

void TPictureCommands::Rotate(TEffectTransform transform, int delta)
{
    if (!HasPicture())
        return;
    W.PictureView().ApplyToPicture(transform, nullptr, false);
    W.PictureView().UpdateRotateMark(W.FCurFilePath, delta);
}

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
    TColor colour = stored.isValid() ? stored.toInt() : clWindow;
    if (!ExecuteColorDialog(TranslateKey(QStringLiteral("pmiDirTreeColor.Hint"),
                                         QStringLiteral("Set Background Color of Folder Tree")),
                            colour))
        return;
    W.SetTreeColor(colour);
}
