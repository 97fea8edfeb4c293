// The main window's commands as QActions with the names, captions, hints,
// shortcuts and categories of its command table, and the menu items that
// show them. Captions and hints go through the translator as they are made
// (keys Name and Name.Hint). UI thread.
#pragma once

#include <QKeySequence>
#include <QList>

class QAction;
class QMenu;
class QObject;
class QWidget;

struct TActionSpec {
    const char* Name;
    const char* Category;
    const char* Caption;
    const char* Hint;
    QList<QKeySequence> Shortcuts;
    bool AutoCheck = false;
    bool Checked = false;
};

// Creates the action as a child of List: caption as text, hint as status
// and tool tip, category in the dynamic property "category". Its shortcuts
// work in Window even when no visible menu holds the action.
QAction* CreateAction(QObject* list, QWidget* window, const TActionSpec& spec);

// Hides Action from every menu while its shortcuts keep working in Window:
// a hidden action's own shortcuts are switched off, so the window takes
// them over.
void HideKeepingShortcuts(QAction* action, QWidget* window);

// Appends to Menu a menu item named Name that shows Action: the action's
// caption (or OwnCaption) with its first shortcut, the action's hint (or
// OwnHint), and the action's enabled, visible, checkable and checked states,
// followed whenever the action changes. Clicking it runs the action. The
// item registers no shortcut of its own, so the action's stay unambiguous.
QAction* CreateMenuItem(QMenu* menu, const char* name, QAction* action, const char* ownCaption = nullptr,
                        const char* ownHint = nullptr);

// Appends a menu item with a click handler of its own (no action).
QAction* CreateClickItem(QMenu* menu, const char* name, const char* caption, const char* hint = "");

// A separator; its name is only for finding it.
QAction* CreateSeparator(QMenu* menu);
