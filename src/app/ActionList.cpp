#include "app/ActionList.h"

#include <QAction>
#include <QWidget>

QAction* CreateAction(QObject* owner, const TActionSpec& spec)
{
    auto* action = new QAction(QString::fromUtf8(spec.Caption), owner);
    action->setObjectName(QString::fromLatin1(spec.Name));
    action->setProperty("category", QString::fromLatin1(spec.Category));
    const QString hint = QString::fromUtf8(spec.Hint);
    action->setStatusTip(hint);
    action->setToolTip(hint.isEmpty() ? action->text() : hint);
    action->setShortcuts(spec.Shortcuts);
    action->setShortcutContext(Qt::WindowShortcut);
    action->setCheckable(spec.AutoCheck);
    action->setChecked(spec.Checked);
    // Shortcuts work even for commands that no visible menu holds.
    if (auto* widget = qobject_cast<QWidget*>(owner))
        widget->addAction(action);
    return action;
}
