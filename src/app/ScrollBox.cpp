/*
 * Sets up a scroll area without visible scroll bars and offers resizes and wheel turns to optional
 * callbacks. The error label is a child of the viewport, not of the scrolled widget, so it stays
 * in place when the content scrolls.
 */
#include "app/ScrollBox.h"

#include <QLabel>
#include <QResizeEvent>
#include <QWheelEvent>

TScrollBox::TScrollBox(QWidget* parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("ScrollBox1"));
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::StyledPanel);
    setBackgroundRole(QPalette::Button);

    FErrorLabel = new QLabel(viewport());
    FErrorLabel->setObjectName(QStringLiteral("lbErrMsg"));
    FErrorLabel->setAlignment(Qt::AlignCenter);
    FErrorLabel->setWordWrap(true);
    // Plain text shows a "<" in a message literally.
    FErrorLabel->setTextFormat(Qt::PlainText);
    FErrorLabel->hide();
}

void TScrollBox::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // The label is fitted before OnResize runs, so the handler finds it at its new size.
    FErrorLabel->setGeometry(viewport()->rect());
    if (OnResize)
        OnResize();
}

void TScrollBox::wheelEvent(QWheelEvent* event)
{
    if (OnMouseWheel && OnMouseWheel(event)) {
        event->accept();
        return;
    }
    QScrollArea::wheelEvent(event);
}
