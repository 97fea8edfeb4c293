// TfAdjBrightness: the brightness dialog, one track bar -255..255 previewed
// with Operation (ChangeBrightness, or ChangeBrightness2 for the second
// command, whose caption then carries a remark). ShowAdjBrightness and
// ShowAdjBrightness2 run it for one command. UI thread.
#pragma once

#include "effects/dialogs/fAdjPreview.h"

class TfAdjBrightness : public TfAdjPreview {
    Q_OBJECT
public:
    using TOperation = void (*)(const TBitmap& Source, TBitmap& Dest, int D);

    explicit TfAdjBrightness(QWidget* parent = nullptr);

    // The adjustment the dialog previews and its Show function applies.
    TOperation Operation;

    QGroupBox* gbBrightness = nullptr;
    QSlider* tkbBrightness = nullptr;
    QLabel* lbBrightnessVal = nullptr;

    void tkbBrightnessChange();
};

// Shows the dialog over Bitmap; after OK applies ChangeBrightness
// (ShowAdjBrightness2: ChangeBrightness2) with the chosen value to all of
// Bitmap and returns true. Bitmap is untouched on Cancel and when an
// exception leaves the dialog. Parent gives the font.
bool ShowAdjBrightness(TBitmap& Bitmap, QWidget* Parent = nullptr);
bool ShowAdjBrightness2(TBitmap& Bitmap, QWidget* Parent = nullptr);
