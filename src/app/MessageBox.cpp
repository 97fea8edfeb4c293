/*
 * Shows a modal message with an OK button, or hands it to a replacement shower when one has been
 * set.
 */
#include "app/MessageBox.h"

#include <QMessageBox>

namespace {

TMessageBox::TShower& shower()
{
    // Built on first use, so it exists whenever SetShower is called.
    static TMessageBox::TShower instance;
    return instance;
}

} // namespace

void TMessageBox::Show(QWidget* parent, const QString& text, const QString& caption, TKind kind)
{
    if (shower()) {
        shower()(parent, text, caption, kind);
        return;
    }
    const QMessageBox::Icon icon = kind == mbError         ? QMessageBox::Critical
                                   : kind == mbInformation ? QMessageBox::Information
                                                           : QMessageBox::Warning;
    QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
    box.exec();
}

void TMessageBox::SetShower(TShower newShower)
{
    // An empty function brings the box back.
    shower() = std::move(newShower);
}
