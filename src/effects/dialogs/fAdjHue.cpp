/*
 * Previews a hue chosen on one track bar and, after OK, applies it to the caller's bitmap. The
 * opening preview and each bar move compute AfterBmp afresh from BeforeBmp.
 */
#include "effects/dialogs/fAdjHue.h"

#include <QLabel>
#include <QSlider>

#include "effects/Adjustments.h"
#include "effects/Bitmap.h"
#include "effects/dialogs/frmDblView.h"

TfAdjHue::TfAdjHue(QWidget* parent)
    : TfAdjPreview(parent, "fAdjHue", "Adjust Color Hue", 347, true)
{
    gbHue = addTrackBarGroup("gbHue", "Color Hue Adjustment", "tkbHue", 0, HueMaximum, 180, "lbHueVal", tkbHue,
                             lbHueVal);
    // Connected after the bar got its start value, so that setting raises no preview before a
    // picture is loaded.
    connect(tkbHue, &QSlider::valueChanged, this, &TfAdjHue::tkbHueChange);
}

void TfAdjHue::FirstPreview()
{
    // No repaint here: FormShow refreshes both views right after this call.
    ChangeHue(frmAdjView->BeforeBmp, frmAdjView->AfterBmp, tkbHue->value(), HueMaximum);
}

void TfAdjHue::tkbHueChange()
{
    Guarded([this] {
        lbHueVal->setText(QString::number(tkbHue->value()));
        ChangeHue(frmAdjView->BeforeBmp, frmAdjView->AfterBmp, tkbHue->value(), HueMaximum);
        frmAdjView->RefreshAfter();
    });
}

bool ShowAdjHue(TBitmap& Bitmap, QWidget* Parent)
{
    TfAdjHue dialog(Parent);
    dialog.Picture = &Bitmap;
    if (dialog.Execute() != QDialog::Accepted)
        return false;
    ChangeHue(Bitmap, Bitmap, dialog.tkbHue->value(), TfAdjHue::HueMaximum);
    return true;
}
