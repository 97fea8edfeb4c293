// TfAdjSize: the image resize dialog — the picture's size, the new width and
// height, and the aspect-ratio lock that links them. ShowAdjSize runs it for
// one command and redraws the picture file at the chosen size. Created per
// use, shown modally; UI thread.
#pragma once

#include <QDialog>

#include "effects/Color.h"

class QCheckBox;
class QLabel;
class QPushButton;
class TBitmap;
class TUpDownEdit;

class TfAdjSize : public QDialog {
    Q_OBJECT
public:
    explicit TfAdjSize(QWidget* parent = nullptr);

    // Shows Width x Height as the original size and as the start of the new
    // one (the controls clamp it to their range), and takes its ratio.
    void SetPictureSize(int Width, int Height);

    // Linked editing: with the lock on, the other side follows the one the
    // user changed so that the picture keeps its aspect ratio.
    void edImgWidthExit();
    void edImgHeightExit();
    void udImgWidthStep();
    void udImgHeightStep();

    // Width / height of the picture; 1 when a side is 0.
    double Ratio = 1;

    QCheckBox* ckbScaleAdj = nullptr;
    QLabel* lbOrgWidthCaption = nullptr;
    QLabel* lbOrgWidth = nullptr;
    QLabel* lbOrgHeightCaption = nullptr;
    QLabel* lbOrgHeight = nullptr;
    QLabel* lbNewWidth = nullptr;
    TUpDownEdit* udImgWidth = nullptr;
    QLabel* lbNewHeight = nullptr;
    TUpDownEdit* udImgHeight = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;

private:
    void linkHeightToWidth();
    void linkWidthToHeight();

    bool FLinksAttached = false;
};

// The resize command: shows the dialog for a picture of OrgWidth x OrgHeight
// with the lock from ScaleAdj; after OK redraws FileName into Bitmap at the
// chosen size over BackColor (ResizeFromFile), then stores the lock's state
// in ScaleAdj and returns true. Cancel changes nothing; an exception leaves
// Bitmap and ScaleAdj as they were. Parent gives the font.
bool ShowAdjSize(TBitmap& Bitmap, TColor BackColor, const QString& FileName, bool& ScaleAdj, int OrgWidth,
                 int OrgHeight, QWidget* Parent = nullptr);
