// TfAdjPreview: what the four preview dialogs share — the before/after frame
// across the top, the track-bar group, OK and Cancel at the bottom right, the
// opening steps of the show event, and the bookkeeping that carries an
// exception from inside the dialog's event loop out of Execute. The dialog
// never changes Picture; its Show function applies the adjustment after OK.
// Created per use, shown modally; UI thread.
#pragma once

#include <exception>

#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;
class TBitmap;
class TfrmDblView;

class TfAdjPreview : public QDialog {
    Q_OBJECT
public:
    // The bitmap the dialog previews; it is only read.
    TBitmap* Picture = nullptr;

    TfrmDblView* frmAdjView = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;

    // Runs the dialog modally. An exception raised while it was open closes
    // it and is thrown again from here.
    int Execute();

    // The opening steps of the show event: reduced copy, first preview,
    // both views refreshed and, for the dialogs that do it then, translation.
    void FormShow();

protected:
    TfAdjPreview(QWidget* parent, const char* name, const char* caption, int clientHeight, bool translateOnShow);

    QGroupBox* addGroup(const char* name, const char* title);
    static QSlider* makeTrackBar(QWidget* parent, const char* name, int min, int max, int start);
    static QLabel* makeValueLabel(QWidget* parent, const char* name, int value);
    // A group holding one track bar with its value label beside it.
    QGroupBox* addTrackBarGroup(const char* groupName, const char* title, const char* barName, int min, int max,
                                int start, const char* valueName, QSlider*& bar, QLabel*& valueLabel);

    // The adjustment from frmAdjView->BeforeBmp into AfterBmp at the first
    // show; nothing by default, so the after view starts as the plain copy.
    virtual void FirstPreview() {}
    // Runs Body; an exception closes the dialog and is kept for Execute.
    template <class Body>
    void Guarded(Body body)
    {
        try {
            body();
        } catch (...) {
            fail(std::current_exception());
        }
    }

    void showEvent(QShowEvent* event) override;

private:
    void fail(std::exception_ptr error);

    bool FTranslateOnShow;
    std::exception_ptr FError;
};
