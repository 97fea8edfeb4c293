// TfSetAutoBrowse: the auto-browse settings dialog (interval and cycling).
// Created per use, shown modally; UI thread.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

class TfSetAutoBrowse : public QDialog {
    Q_OBJECT
public:
    explicit TfSetAutoBrowse(QWidget* owner = nullptr);

    QLabel* lbInterval = nullptr;
    QSpinBox* sedInterval = nullptr;
    QLabel* lbUnitTip = nullptr;
    QCheckBox* ckbCycleBrowse = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;
};
