// TfLightParam: the lamplight parameter dialog — light centre X and Y (Y is
// also the radius), strength M and offset N in digits-only edits with
// up-downs, and a panel explaining the filter. ShowLightParam runs it for one
// command. Created per use, shown modally; UI thread.
#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;
class TBitmap;
class TUpDownEdit;

class TfLightParam : public QDialog {
    Q_OBJECT
public:
    explicit TfLightParam(QWidget* parent = nullptr);

    TUpDownEdit* udX = nullptr;
    TUpDownEdit* udY = nullptr;
    TUpDownEdit* udM = nullptr;
    TUpDownEdit* udN = nullptr;
    QLabel* lbX = nullptr;
    QLabel* lbY = nullptr;
    QLabel* lbM = nullptr;
    QLabel* lbN = nullptr;
    QGroupBox* pnTip = nullptr;
    QLabel* lbTip1 = nullptr;
    QLabel* lbTip2 = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;
};

// The lamplight command: shows the dialog with X, Y, M, N (clamped by the
// controls to their ranges); after OK stores the four values back, runs
// Lamplight on Bitmap with them and returns true. On Cancel the four values
// and Bitmap stay as they were. Parent gives the font. X and Y are in the
// pixels a person sees; Bitmap has Ratio pixels to each of them (a picture
// shown at device pixels on a dense screen), so the light is placed and
// sized in its pixels by that ratio.
bool ShowLightParam(TBitmap& Bitmap, double Ratio, int& X, int& Y, int& M, int& N, QWidget* Parent = nullptr);
