/*
 * Walks the object tree of a form and replaces captions, hints and fonts in place through the
 * installed translator. TranslateForm handles the form itself, then translateOwned descends
 * through the children and passes each named component to translateComponent, which picks the
 * treatment by class. Most lookups use the object name, with ".Hint" added for hints, so renaming
 * a component cuts it off from its table entries. Push buttons and value lists are looked up by
 * their text instead.
 */
#include "support/TranslateForm.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>

#include "support/VornTranslator.h"

namespace {

// A missing property reads as 0, so components without a Tag are translated.
int tagOf(const QObject* object)
{
    return object->property("Tag").toInt();
}

void applyFont(TVornTranslator& tr, QWidget* widget)
{
    // An empty font name means the translator asks for no font change, and its size is then
    // ignored too.
    if (tr.FontName.isEmpty())
        return;
    QFont font = widget->font();
    font.setFamily(tr.FontName);
    font.setPointSize(tr.FontSize);
    widget->setFont(font);
}

// A widget whose font was set on it, rather than taken from its parent.
bool ownsFont(const QWidget* widget)
{
    return widget->testAttribute(Qt::WA_SetFont);
}

// An empty hint is not looked up, so a table can translate a hint but not add one.
QString lookupHint(TVornTranslator& tr, const QString& key, const QString& hint)
{
    return hint.isEmpty() ? hint : tr.Lookup(key, hint);
}

void translateAction(TVornTranslator& tr, QAction* action)
{
    if (action->isSeparator() || action->text().isEmpty() || tagOf(action) < 0)
        return;
    const QString name = action->objectName();
    action->setText(tr.Lookup(name, action->text()));
    const QString hint = lookupHint(tr, name + QStringLiteral(".Hint"), action->statusTip());
    action->setStatusTip(hint);
    // The tool tip is overwritten with the translated status tip, so a separate tool tip on an
    // action does not survive.
    action->setToolTip(hint);
}

void translateMenu(TVornTranslator& tr, QMenu* menu)
{
    if (menu->title().isEmpty() || menu->title() == QLatin1String("-"))
        return;
    const QString name = menu->objectName();
    menu->setTitle(tr.Lookup(name, menu->title()));
    menu->setStatusTip(lookupHint(tr, name + QStringLiteral(".Hint"), menu->statusTip()));
}

void translateValueList(TVornTranslator& tr, QTableWidget* table)
{
    for (int row = 0; row < table->rowCount(); ++row) {
        QTableWidgetItem* keyItem = table->item(row, 0);
        QTableWidgetItem* valueItem = table->item(row, 1);
        // Both cells form one key, so "Width" and "10" are looked up as "Width=10". A result of
        // "Breite=10" is split again at its first '='; one without '=' goes whole into the first
        // cell and empties the second.
        const QString line = (keyItem ? keyItem->text() : QString()) + QLatin1Char('=') +
                             (valueItem ? valueItem->text() : QString());
        if (line == QLatin1String("="))
            continue;
        const QString translated = tr.Lookup(line, line);
        const qsizetype eq = translated.indexOf(QLatin1Char('='));
        if (keyItem)
            keyItem->setText(eq < 0 ? translated : translated.left(eq));
        if (valueItem)
            valueItem->setText(eq < 0 ? QString() : translated.mid(eq + 1));
    }
    // Widgets without a font of their own inherit the one TranslateForm sets on the form; only
    // those with their own need it set directly.
    if (ownsFont(table))
        applyFont(tr, table);
}

void translateComponent(TVornTranslator& tr, QObject* object)
{
    const QString name = object->objectName();
    if (auto* action = qobject_cast<QAction*>(object)) {
        translateAction(tr, action);
    } else if (auto* label = qobject_cast<QLabel*>(object)) {
        if (tagOf(label) < 0 || label->text().isEmpty())
            return;
        label->setText(UnescapeText(tr.Lookup(name, label->text())));
        label->setToolTip(UnescapeText(lookupHint(tr, name + QStringLiteral(".Hint"), label->toolTip())));
        if (ownsFont(label))
            applyFont(tr, label);
    } else if (auto* menu = qobject_cast<QMenu*>(object)) {
        translateMenu(tr, menu);
    } else if (auto* button = qobject_cast<QPushButton*>(object)) {
        if (button->text().isEmpty())
            return;
        // The caption itself is the key here, so buttons with the same text share one table entry
        // whatever their object names.
        button->setText(tr.Lookup(button->text(), button->text()));
        button->setToolTip(lookupHint(tr, button->toolTip(), button->toolTip()));
        if (ownsFont(button))
            applyFont(tr, button);
    } else if (auto* group = qobject_cast<QGroupBox*>(object)) {
        if (group->title().isEmpty())
            return;
        group->setTitle(UnescapeText(tr.Lookup(name, group->title())));
        group->setToolTip(UnescapeText(lookupHint(tr, name + QStringLiteral(".Hint"), group->toolTip())));
        if (ownsFont(group))
            applyFont(tr, group);
    } else if (auto* check = qobject_cast<QCheckBox*>(object)) {
        if (tagOf(check) < 0 || check->text().isEmpty())
            return;
        check->setText(tr.Lookup(name, check->text()));
        check->setToolTip(lookupHint(tr, name + QStringLiteral(".Hint"), check->toolTip()));
    } else if (auto* table = qobject_cast<QTableWidget*>(object)) {
        // Cells of other tables are left alone, as they may hold data and not captions.
        if (table->property("valueListEditor").toBool())
            translateValueList(tr, table);
    }
}

bool isFrame(const QObject* object)
{
    return object->property("Frame").toBool();
}

// Components are the objects a form names itself; the parts a widget makes
// for its own use are unnamed or named "qt_...".
bool isComponent(const QObject* object)
{
    const QString name = object->objectName();
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
}

void translateOwned(TVornTranslator& tr, QObject* owner, bool inFrame)
{
    for (QObject* child : owner->children()) {
        if (isFrame(child)) {
            // A frame's own components are translated, the frame itself
            // not, and a frame inside a frame not at all.
            if (!inFrame)
                translateOwned(tr, child, true);
            // Leaves the frame itself untranslated and, when already inside a frame, skips its
            // whole subtree.
            continue;
        }
        // The menu-bar entries of submenus are actions owned by their menus;
        // translating the menu covers them.
        auto* action = qobject_cast<QAction*>(child);
        if (isComponent(child) && !(action && action->menu()))
            translateComponent(tr, child);
        // Done for unnamed children too, since named components may sit inside them. Passing
        // inFrame on keeps a nested frame recognized at any depth.
        translateOwned(tr, child, inFrame);
    }
}

} // namespace

void TranslateForm(QWidget* form)
{
    TVornTranslator* tr = Translator();
    if (!tr || !form)
        return;
    // Set on the form before its children are visited, so that widgets without their own font take
    // it over.
    applyFont(*tr, form);
    const QString className = QString::fromLatin1(form->metaObject()->className());
    // The caption's key is the class name without its first letter, so TfProperties is looked up
    // as "fProperties".
    form->setWindowTitle(tr->Lookup(className.mid(1), form->windowTitle()));
    translateOwned(*tr, form, false);
}
