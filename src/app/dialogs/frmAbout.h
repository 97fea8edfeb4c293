// TfrmAbout: the about box with the product name, version and contact lines;
// its web-address label and picture button open the project's pages in the
// desktop's browser. Created per use, shown modally; UI thread.
#pragma once

#include <QDialog>

class QLabel;
class QPixmap;
class QPushButton;

class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* owner = nullptr);

    QLabel* lbProduct = nullptr;
    QLabel* lbVersion = nullptr;
    QLabel* lbWeb = nullptr;
    QPushButton* btPicture = nullptr;
    QPushButton* btOK = nullptr;

    static QString WebAddress();
    // The picture of the button, its key colour (top-left pixel) made transparent.
    static QPixmap PictureWithoutKeyColour();
    static QString SecondAddress();
};
