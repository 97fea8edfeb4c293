// TfMain: the main window. Owns the folder-tree area (left), the picture area
// (ScrollBox1 with PaintBox1 and lbErrMsg), the thumbnail area (right), the
// status bar and the two working bitmaps. Lives on the UI thread.
#pragma once

#include <QMainWindow>
#include <QString>

#include "effects/Bitmap.h"

class QLabel;
class QSplitter;
class QSplitterHandle;
class TPaintBox;
class TScrollBox;
class TStatusBar;

class TfMain : public QMainWindow {
    Q_OBJECT
public:
    // A window created with an owner loads and saves the settings and runs
    // the delayed start-up; the program always creates it so.
    explicit TfMain(bool hasOwner, QWidget* parent = nullptr);
    ~TfMain() override;

    // True while start-up work is still outstanding; a screenshot waits for it.
    bool StartupBusy() const;

    // Components, named as in the form.
    QWidget* TreeArea = nullptr;
    QWidget* ThumbArea = nullptr;
    QSplitter* Splitter = nullptr;
    QSplitterHandle* splLeft = nullptr;
    QSplitterHandle* splRight = nullptr;
    TScrollBox* ScrollBox1 = nullptr;
    TPaintBox* PaintBox1 = nullptr;
    QLabel* lbErrMsg = nullptr;
    TStatusBar* StatusBar1 = nullptr;

    // Window state.
    bool FHasOwner = false;
    QString FOrgCaption;
    TBitmap FDispBitmap;
    TBitmap FWorkBitmap;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormPaint();
    void PaintBox1Paint(QPainter& canvas);

    bool FShown = false;
    bool FPainted = false;
};
