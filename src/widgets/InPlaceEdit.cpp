#include "widgets/InPlaceEdit.h"

#include <QKeyEvent>

TInPlaceEdit::TInPlaceEdit(QWidget* parent, const QRect& rect, const QString& text, int selectedLength)
    : QLineEdit(text, parent)
{
    setObjectName(QStringLiteral("InPlaceEdit"));
    setGeometry(rect);
    setFrame(true);
    show();
    setFocus(Qt::OtherFocusReason);
    setSelection(0, selectedLength);
}

bool TInPlaceEdit::event(QEvent* event)
{
    // Return and Escape end the edit even where the window has them as
    // shortcuts (Return shows the picture full screen).
    if (event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            event->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void TInPlaceEdit::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Finish(true);
        return;
    case Qt::Key_Escape:
        Finish(false);
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

void TInPlaceEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A pop-up of the field itself (its context menu) takes the focus only
    // for a moment.
    if (event->reason() != Qt::PopupFocusReason)
        Finish(true);
}

void TInPlaceEdit::Finish(bool commit)
{
    if (FDone)
        return;
    FDone = true;
    const QString value = text();
    hide();
    deleteLater();
    if (commit && OnCommit)
        OnCommit(value);
    else if (!commit && OnCancel)
        OnCancel();
}
