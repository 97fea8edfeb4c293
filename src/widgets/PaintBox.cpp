/*
 * Passes paint and mouse events on to the owner's handlers; a mouse event without a handler gets
 * QWidget's usual treatment.
 */
#include "widgets/PaintBox.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

TPaintBox::TPaintBox(QWidget* parent)
    : QWidget(parent)
{
    // Qt does not clear the background beforehand, so OnPaint has to fill all of the part it is
    // asked to paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPaintBox::SetShowHint(bool show)
{
    FShowHint = show;
    if (!show && QToolTip::isVisible())
        QToolTip::hideText();
}

bool TPaintBox::event(QEvent* event)
{
    // Returning here keeps the event from QWidget::event, which would show the hint.
    if (event->type() == QEvent::ToolTip && !FShowHint) {
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

void TPaintBox::paintEvent(QPaintEvent* event)
{
    if (!OnPaint)
        return;
    // Stored before the handler runs, because OnPaint receives only the painter and asks
    // PaintRect() for the area.
    FPaintRect = event->rect();
    QPainter painter(this);
    OnPaint(painter);
}

void TPaintBox::mousePressEvent(QMouseEvent* event)
{
    if (OnMouseDown)
        OnMouseDown(event);
    else
        QWidget::mousePressEvent(event);
}

void TPaintBox::mouseMoveEvent(QMouseEvent* event)
{
    if (OnMouseMove)
        OnMouseMove(event);
    else
        QWidget::mouseMoveEvent(event);
}

void TPaintBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (OnMouseUp)
        OnMouseUp(event);
    else
        QWidget::mouseReleaseEvent(event);
}

void TPaintBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (OnDoubleClick)
        OnDoubleClick(event);
    else
        QWidget::mouseDoubleClickEvent(event);
}
