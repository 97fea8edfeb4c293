// TSavePictureDialog: the save dialog of "&Save As..." and "Save &Current
// Picture...": a file dialog in save mode that takes a name only in a folder
// that exists (it says so and stays open otherwise), as a save dialog whose
// path must exist does. Created per use, shown modally; UI thread.
#pragma once

#include <QFileDialog>

class TSavePictureDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit TSavePictureDialog(QWidget* parent = nullptr);

    void accept() override;
};
