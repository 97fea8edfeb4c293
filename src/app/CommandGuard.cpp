/*
 * Runs a command and turns an exception that leaves it into one error box; a command that returns
 * normally shows nothing.
 */
#include "app/CommandGuard.h"

#include <exception>
#include <new>

#include <QApplication>
#include <QWidget>

#include "support/VornTranslator.h"
#include "widgets/MessageBox.h"

QString GuardedErrorText(const QString& message)
{
    QString text = message.trimmed();
    // Adds the stop only after a character that sorts above '.': "Disk full" becomes "Disk full.",
    // while a text ending in ")" stays as it is.
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        text += QLatin1Char('.');
    return text;
}

void RunGuarded(QWidget* window, const std::function<void()>& command)
{
    QString message;
    // std::bad_alloc is caught ahead of its base std::exception, so it gets the translated text
    // and not its what().
    try {
        command();
        return;
    } catch (const std::bad_alloc&) {
        message = TranslateText(QStringLiteral("Out of memory"));
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = TranslateText(QStringLiteral("Unknown error"));
    }
    QString caption = QApplication::applicationDisplayName();
    if (caption.isEmpty() && window)
        caption = window->window()->windowTitle();
    TMessageBox::Show(window, GuardedErrorText(message), caption, TMessageBox::mbError);
}
