// TfrmAbout: the about box with the product name, version and contact lines;
// its web-address label and picture button open the project's pages in the
// desktop's browser. Created per use, shown modally; UI thread.
#pragma once

#include <QDialog>

class QLabel;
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
    static QString SecondAddress();
};
