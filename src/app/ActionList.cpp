/*
 * Builds the program's commands as QActions and the menu entries that mirror them. CreateAction
 * makes the action that holds a command's state; CreateMenuItem makes a second QAction in a menu,
 * which copies that state whenever the action changes and passes clicks back to it. Code that
 * enables, hides or checks a command does so on the action, and its menu items follow.
 */
#include "app/ActionList.h"

#include <QAction>
#include <QMenu>
#include <QShortcut>
#include <QWidget>

#include "support/VornTranslator.h"

namespace {

// Captions and hints go through the translator as they are made: key Name
// for the caption and Name.Hint for a non-empty hint.
QString translatedCaption(const char* name, const char* caption)
{
    return TranslateKey(QString::fromLatin1(name), QString::fromUtf8(caption));
}

// An empty hint stays empty without a lookup, which lets the callers fall back to another text.
// For the name FileOpen the key is FileOpen.Hint.
QString translatedHint(const char* name, const char* hint)
{
    const QString text = QString::fromUtf8(hint);
    return text.isEmpty() ? text : TranslateKey(QString::fromLatin1(name) + QStringLiteral(".Hint"), text);
}

QString withShortcutText(const QString& caption, const QAction* action)
{
    const QKeySequence shortcut = action->shortcut();
    if (shortcut.isEmpty())
        return caption;
    // Qt menus show what follows the tab in the shortcut column, so the keys are displayed without
    // being registered.
    return caption + QLatin1Char('\t') + shortcut.toString(QKeySequence::NativeText);
}

} // namespace

QAction* CreateAction(QObject* list, QWidget* window, const TActionSpec& spec)
{
    auto* action = new QAction(translatedCaption(spec.Name, spec.Caption), list);
    action->setObjectName(QString::fromLatin1(spec.Name));
    action->setProperty("category", QString::fromLatin1(spec.Category));
    const QString hint = translatedHint(spec.Name, spec.Hint);
    action->setStatusTip(hint);
    action->setToolTip(hint.isEmpty() ? action->text() : hint);
    action->setShortcuts(spec.Shortcuts);
    action->setShortcutContext(Qt::WindowShortcut);
    action->setCheckable(spec.AutoCheck);
    action->setChecked(spec.Checked);
    // Adding the action to the window is what makes its shortcuts work there; with a null window
    // they wait until some widget holds the action.
    if (window)
        window->addAction(action);
    return action;
}

void HideKeepingShortcuts(QAction* action, QWidget* window)
{
    action->setVisible(false);
    // One QShortcut for each key sequence the action has now: later changes to its shortcuts are
    // not carried over, and a second call would register the same keys again and make them
    // ambiguous.
    for (const QKeySequence& keys : action->shortcuts()) {
        auto* shortcut = new QShortcut(keys, window);
        shortcut->setObjectName(action->objectName() + QStringLiteral("Shortcut"));
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, action, &QAction::trigger);
    }
}

QAction* CreateMenuItem(QMenu* menu, const char* name, QAction* action, const char* ownCaption, const char* ownHint)
{
    auto* item = new QAction(menu);
    item->setObjectName(QString::fromLatin1(name));
    item->setMenuRole(QAction::NoRole);
    const QString caption = ownCaption ? translatedCaption(name, ownCaption) : QString();
    const QString hint = ownHint ? translatedHint(name, ownHint) : QString();
    const auto follow = [item, action, caption, hint] {
        item->setText(withShortcutText(caption.isEmpty() ? action->text() : caption, action));
        item->setStatusTip(hint.isEmpty() ? action->statusTip() : hint);
        item->setEnabled(action->isEnabled());
        item->setVisible(action->isVisible());
        item->setCheckable(action->isCheckable());
        // setChecked emits toggled but not triggered, so following the action cannot run it again.
        item->setChecked(action->isChecked());
    };
    follow();
    // With the item as context object the connection ends when the item is deleted, so follow is
    // not called with a dangling pointer.
    QObject::connect(action, &QAction::changed, item, follow);
    QObject::connect(item, &QAction::triggered, action, [item, action, follow] {
        action->trigger();
        // An auto-checking item toggled itself; the action's state is the one.
        if (item->isCheckable())
            follow();
    });
    menu->addAction(item);
    return item;
}

QAction* CreateClickItem(QMenu* menu, const char* name, const char* caption, const char* hint)
{
    auto* item = new QAction(translatedCaption(name, caption), menu);
    item->setObjectName(QString::fromLatin1(name));
    item->setMenuRole(QAction::NoRole);
    item->setStatusTip(translatedHint(name, hint));
    menu->addAction(item);
    return item;
}

QAction* CreateSeparator(QMenu* menu)
{
    return menu->addSeparator();
}
