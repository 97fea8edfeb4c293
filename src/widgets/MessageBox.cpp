/*
 * Hands a message or question to the replacement handler if one is set, else runs a modal
 * QMessageBox. The two handlers live in function-local statics, so a replacement holds for the
 * whole program until it is set again; an empty std::function counts as none.
 */
#include "widgets/MessageBox.h"

#include <QMessageBox>

namespace {

TMessageBox::TShower& shower()
{
    static TMessageBox::TShower instance;
    return instance;
}

TMessageBox::TAsker& asker()
{
    static TMessageBox::TAsker instance;
    return instance;
}

} // namespace

void TMessageBox::Show(QWidget* parent, const QString& text, const QString& caption, TKind kind)
{
    if (shower()) {
        shower()(parent, text, caption, kind);
        return;
    }
    // Any kind other than mbError and mbInformation gets the warning icon.
    const QMessageBox::Icon icon = kind == mbError         ? QMessageBox::Critical
                                   : kind == mbInformation ? QMessageBox::Information
                                                           : QMessageBox::Warning;
    QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
    box.exec();
}

void TMessageBox::SetShower(TShower newShower)
{
    shower() = std::move(newShower);
}

bool TMessageBox::Ask(QWidget* parent, const QString& text, const QString& caption)
{
    if (asker())
        return asker()(parent, text, caption);
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Ok | QMessageBox::Cancel, parent);
    // Closing the box by Escape counts as Cancel and gives false.
    return box.exec() == QMessageBox::Ok;
}

void TMessageBox::SetAsker(TAsker newAsker)
{
    asker() = std::move(newAsker);
}
