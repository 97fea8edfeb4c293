/*
 * Previews a brightness change on the view's before bitmap and, after OK, runs the same operation
 * with the chosen value on the caller's bitmap. One helper serves both commands, which differ in
 * the function they pass and in the caption remark. Each slider move starts again from BeforeBmp,
 * so successive moves do not add up.
 */
#include "effects/dialogs/fAdjBrightness.h"

#include <QLabel>
#include <QSlider>

#include "effects/Adjustments.h"
#include "effects/Bitmap.h"
#include "effects/dialogs/frmDblView.h"
#include "support/TranslateForm.h"
#include "support/VornTranslator.h"

TfAdjBrightness::TfAdjBrightness(QWidget* parent)
    : TfAdjPreview(parent, "fAdjBrightness", "Adjust Brightness", 347, false), Operation(ChangeBrightness)
{
    gbBrightness = addTrackBarGroup("gbBrightness", "Brightness adjustment ", "tkbBrightness", -255, 255, 0,
                                    "lbBrightnessVal", tkbBrightness, lbBrightnessVal);
    connect(tkbBrightness, &QSlider::valueChanged, this, &TfAdjBrightness::tkbBrightnessChange);
    // Translated here because the base is told not to do it at show; the remark is then appended
    // to a caption that is already translated.
    TranslateForm(this);
}

void TfAdjBrightness::tkbBrightnessChange()
{
    Guarded([this] {
        lbBrightnessVal->setText(QString::number(tkbBrightness->value()));
        Operation(frmAdjView->BeforeBmp, frmAdjView->AfterBmp, tkbBrightness->value());
        frmAdjView->RefreshAfter();
    });
}

namespace {

bool showBrightness(TBitmap& bitmap, QWidget* parent, TfAdjBrightness::TOperation operation, bool withRemark)
{
    TfAdjBrightness dialog(parent);
    dialog.Picture = &bitmap;
    // Must be set before Execute, since slider moves call it.
    dialog.Operation = operation;
    if (withRemark) {
        const QString remark = TranslateText(QStringLiteral("proportional method"));
        dialog.setWindowTitle(dialog.windowTitle() + QStringLiteral(" (%1)").arg(remark));
    }
    if (dialog.Execute() != QDialog::Accepted)
        return false;
    // Source and destination are one bitmap, so the operation has to work in place.
    operation(bitmap, bitmap, dialog.tkbBrightness->value());
    return true;
}

} // namespace

bool ShowAdjBrightness(TBitmap& Bitmap, QWidget* Parent)
{
    return showBrightness(Bitmap, Parent, ChangeBrightness, false);
}

bool ShowAdjBrightness2(TBitmap& Bitmap, QWidget* Parent)
{
    return showBrightness(Bitmap, Parent, ChangeBrightness2, true);
}
