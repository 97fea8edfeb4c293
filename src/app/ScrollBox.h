// TScrollBox: the picture area, a scroll area holding the paint box, with the
// error label laid over the whole viewport. Resizes and wheel turns go to the
// owner's handlers. UI thread only.
#pragma once

#include <functional>

#include <QScrollArea>

class QLabel;

class TScrollBox : public QScrollArea {
    Q_OBJECT
public:
    explicit TScrollBox(QWidget* parent = nullptr);

    QLabel* ErrorLabel() const { return FErrorLabel; }

    std::function<void()> OnResize;
    // Returns true when the handler took the wheel turn.
    std::function<bool(QWheelEvent*)> OnMouseWheel;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QLabel* FErrorLabel;
};
