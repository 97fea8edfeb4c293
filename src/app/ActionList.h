// The main window's commands as QActions with the names, captions, hints,
// shortcuts and categories of its command table. UI thread.
#pragma once

#include <QKeySequence>
#include <QList>

class QAction;
class QObject;

struct TActionSpec {
    const char* Name;
    const char* Category;
    const char* Caption;
    const char* Hint;
    QList<QKeySequence> Shortcuts;
    bool AutoCheck = false;
    bool Checked = false;
};

// Creates the action owned by Owner: caption as text, hint as status and
// tool tip, category in the dynamic property "category".
QAction* CreateAction(QObject* owner, const TActionSpec& spec);
