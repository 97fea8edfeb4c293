// TPaintBox: a plain widget whose painting is handed to an owner's handler
// (OnPaint) and whose mouse events go to the owner's handlers; its hint shows
// only while ShowHint is on. UI thread only.
#pragma once

#include <functional>

#include <QWidget>

class QPainter;

class TPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TPaintBox(QWidget* parent = nullptr);

    std::function<void(QPainter&)> OnPaint;
    std::function<void(QMouseEvent*)> OnMouseDown;
    std::function<void(QMouseEvent*)> OnMouseMove;
    std::function<void(QMouseEvent*)> OnMouseUp;
    std::function<void(QMouseEvent*)> OnDoubleClick;
    // The part being painted, while OnPaint runs.
    QRect PaintRect() const { return FPaintRect; }

    bool ShowHint() const { return FShowHint; }
    // Switching it off also hides a hint that is showing.
    void SetShowHint(bool show);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool FShowHint = true;
    QRect FPaintRect;
};
