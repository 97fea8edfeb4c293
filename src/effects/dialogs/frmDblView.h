// TfrmDblView: the before/after frame of the preview dialogs. Owns BeforeBmp,
// a reduced copy of the picture that fits the 203 x 203 panels, and AfterBmp,
// the adjusted copy the dialog redraws on every track-bar move; shows both
// unscaled, centred and clipped in their panels. UI thread only.
#pragma once

#include <QFrame>

#include "effects/Bitmap.h"

class QLabel;
class QPainter;
class TPaintBox;

class TfrmDblView : public QFrame {
    Q_OBJECT
public:
    explicit TfrmDblView(QWidget* parent = nullptr);

    // Makes BeforeBmp (the picture itself when it fits the panel, else
    // resampled to fit, each side at least one pixel) and AfterBmp as its copy.
    void SetImage(const TBitmap& Bitmap);
    // Sizes Box to Width x Height, shrunk to fit inside its panel's bevel
    // (each side at least one pixel), and centres it in the panel.
    void FitPaintBox(QWidget* Box, int Width, int Height);
    void RefreshBefore();
    void RefreshAfter();

    void pbBeforeAdjPaint(QPainter& canvas);
    void pbAfterAdjPaint(QPainter& canvas);

    TBitmap BeforeBmp;
    TBitmap AfterBmp;

    QFrame* pnView = nullptr;
    QFrame* pnBeforeAdj = nullptr;
    QFrame* pnAfterAdj = nullptr;
    TPaintBox* pbBeforeAdj = nullptr;
    TPaintBox* pbAfterAdj = nullptr;
    QLabel* lbBeforeAdj = nullptr;
    QLabel* lbAfterAdj = nullptr;
};
