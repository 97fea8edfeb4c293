// TfAdjRGB: the tricolor dialog, one track bar per channel offset, previewed
// with ChangeRGB. ShowAdjRGB runs it for one command. UI thread.
#pragma once

#include "effects/dialogs/fAdjPreview.h"

class TfAdjRGB : public TfAdjPreview {
    Q_OBJECT
public:
    explicit TfAdjRGB(QWidget* parent = nullptr);

    QGroupBox* gbRGB = nullptr;
    QLabel* lbRed = nullptr;
    QLabel* lbGreen = nullptr;
    QLabel* lbBlue = nullptr;
    QSlider* tkbRed = nullptr;
    QSlider* tkbGreen = nullptr;
    QSlider* tkbBlue = nullptr;
    QLabel* lbRedVal = nullptr;
    QLabel* lbGreenVal = nullptr;
    QLabel* lbBlueVal = nullptr;

    // The change handler of all three track bars.
    void tkbRGBChange(QSlider* Sender);

protected:
    void FirstPreview() override;
};

// Shows the dialog over Bitmap; after OK applies ChangeRGB with the chosen
// offsets to all of Bitmap and returns true. Bitmap is untouched on Cancel
// and when an exception leaves the dialog. Parent gives the font.
bool ShowAdjRGB(TBitmap& Bitmap, QWidget* Parent = nullptr);
