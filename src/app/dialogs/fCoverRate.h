// TfCoverRate: the small dialog that sets the rate of "&Cover..." (1..100 on a
// track bar), built in code. Created per use, shown modally; UI thread.
#pragma once

#include <QDialog>

class QPushButton;
class QSlider;

class TfCoverRate : public QDialog {
    Q_OBJECT
public:
    // Owner lends its font; Percent is the rate shown at first.
    TfCoverRate(QWidget* owner, int percent);

    int Percent() const;

    QSlider* tkbCoverRate = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;
};
