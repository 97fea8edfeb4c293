// TfAdjSaturation: the saturation dialog, one track bar 0..511 (256 keeps the
// colours) previewed with ChangeSaturation. ShowAdjSaturation runs it for one
// command. UI thread.
#pragma once

#include "effects/dialogs/fAdjPreview.h"

class TfAdjSaturation : public TfAdjPreview {
    Q_OBJECT
public:
    explicit TfAdjSaturation(QWidget* parent = nullptr);

    QGroupBox* gbSaturation = nullptr;
    QSlider* tkbSaturation = nullptr;
    QLabel* lbSaturationVal = nullptr;

    void tkbSaturationChange();
};

// Shows the dialog over Bitmap; after OK applies ChangeSaturation with the
// chosen value to all of Bitmap and returns true. Bitmap is untouched on
// Cancel and when an exception leaves the dialog. Parent gives the font.
bool ShowAdjSaturation(TBitmap& Bitmap, QWidget* Parent = nullptr);
