// TInPlaceEdit: a one-line text field laid over a caption to edit it where
// it shows, as file managers rename. Return (or the focus leaving it)
// commits, Escape cancels; either ends the edit once, and the field then
// deletes itself. UI thread.
#pragma once

#include <functional>

#include <QLineEdit>

class TInPlaceEdit : public QLineEdit {
public:
    // Shows Text in Rect of Parent with the characters [0, SelectedLength)
    // selected and takes the focus.
    TInPlaceEdit(QWidget* parent, const QRect& rect, const QString& text, int selectedLength);

    std::function<void(const QString& text)> OnCommit;
    std::function<void()> OnCancel;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Finish(bool commit);

    bool FDone = false;
};
