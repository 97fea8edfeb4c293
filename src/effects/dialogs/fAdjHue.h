// TfAdjHue: the colour hue dialog, one track bar 0..360 previewed with
// ChangeHue (maximum 360). ShowAdjHue runs it for one command. UI thread.
#pragma once

#include "effects/dialogs/fAdjPreview.h"

class TfAdjHue : public TfAdjPreview {
    Q_OBJECT
public:
    explicit TfAdjHue(QWidget* parent = nullptr);

    static constexpr int HueMaximum = 360;

    QGroupBox* gbHue = nullptr;
    QSlider* tkbHue = nullptr;
    QLabel* lbHueVal = nullptr;

    void tkbHueChange();

protected:
    void FirstPreview() override;
};

// Shows the dialog over Bitmap; after OK gives all of Bitmap the chosen hue
// and returns true. Bitmap is untouched on Cancel and when an exception
// leaves the dialog. Parent gives the font.
bool ShowAdjHue(TBitmap& Bitmap, QWidget* Parent = nullptr);
