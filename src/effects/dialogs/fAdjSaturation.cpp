/*
 * Previews a saturation value from one track bar and, after OK, applies it to the caller's bitmap.
 * Each bar move recomputes AfterBmp from BeforeBmp, so moving back and forth loses nothing.
 */
#include "effects/dialogs/fAdjSaturation.h"

#include <QLabel>
#include <QSlider>

#include "effects/Adjustments.h"
#include "effects/Bitmap.h"
#include "effects/dialogs/frmDblView.h"

TfAdjSaturation::TfAdjSaturation(QWidget* parent)
    : TfAdjPreview(parent, "fAdjSaturation", "Adjust Saturation", 347, true)
{
    gbSaturation = addTrackBarGroup("gbSaturation", "Saturation Adjustment", "tkbSaturation", 0, 511, 255,
                                    "lbSaturationVal", tkbSaturation, lbSaturationVal);
    // Connected once the bar and label exist and the start value is set, so building the form
    // triggers no preview.
    connect(tkbSaturation, &QSlider::valueChanged, this, &TfAdjSaturation::tkbSaturationChange);
}

void TfAdjSaturation::tkbSaturationChange()
{
    Guarded([this] {
        lbSaturationVal->setText(QString::number(tkbSaturation->value()));
        ChangeSaturation(frmAdjView->BeforeBmp, frmAdjView->AfterBmp, tkbSaturation->value());
        frmAdjView->RefreshAfter();
    });
}

bool ShowAdjSaturation(TBitmap& Bitmap, QWidget* Parent)
{
    TfAdjSaturation dialog(Parent);
    dialog.Picture = &Bitmap;
    if (dialog.Execute() != QDialog::Accepted)
        return false;
    // Runs in place on the whole picture, with the last value the bar held.
    ChangeSaturation(Bitmap, Bitmap, dialog.tkbSaturation->value());
    return true;
}
