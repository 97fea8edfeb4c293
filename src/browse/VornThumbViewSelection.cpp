// The selection of the thumbnail list: several pictures chosen as in a file
// manager, and which of them the owner is told to show (the current item).
#include "browse/VornThumbView.h"

#include <algorithm>

#include <QKeyEvent>
#include <QMouseEvent>

#include "browse/VornFileInfo.h"
#include "browse/VornThumbModel.h"

void TVornThumbView::SelectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    if (FSuppressSelectEvents)
        return;
    for (const QModelIndex& index : deselected.indexes())
        if (OnSelectItem)
            OnSelectItem(this, index.row(), false);
    const QModelIndex current = selectionModel()->currentIndex();
    if (current.isValid() && selectionModel()->isSelected(current)) {
        // Of a range or Ctrl+A only the current item is shown; one that was
        // selected already stays shown while others join it.
        if (selected.contains(current))
            AnnounceSelected(current.row());
        return;
    }
    // Selected by the program before it moves the current item there.
    for (const QModelIndex& index : selected.indexes())
        AnnounceSelected(index.row());
}

void TVornThumbView::AnnounceSelected(int index)
{
    FAnnounced = index;
    if (OnSelectItem)
        OnSelectItem(this, index, true);
    RaiseGetExifInfo(index);
}

void TVornThumbView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QListView::currentChanged(current, previous);
    if (!FInInput)
        FAnchor = current.isValid() ? current.row() : -1;
    // Input moves the current item first and changes the selection after
    // it (a Ctrl+click that takes the item out): it is looked at once the
    // input is handled.
    if (!FInInput)
        AnnounceCurrent();
}

void TVornThumbView::AnnounceCurrent()
{
    // A click on an item of the selection, or Shift+arrows back into it,
    // moves the current item onto one that is selected already: it is the
    // one to show now.
    const QModelIndex current = selectionModel()->currentIndex();
    if (!FSuppressSelectEvents && current.isValid() && current.row() != FAnnounced
        && selectionModel()->isSelected(current))
        AnnounceSelected(current.row());
}

void TVornThumbView::ExtendFromAnchor(bool extend, bool add, int anchor, bool announce)
{
    const int current = ItemFocused();
    if (!extend || anchor < 0 || anchor >= Count() || current < 0) {
        FAnchor = current;
    } else {
        FAnchor = anchor;
        const QItemSelection range(FModel->index(std::min(anchor, current)), FModel->index(std::max(anchor, current)));
        selectionModel()->select(range, add ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect);
    }
    if (announce)
        AnnounceCurrent();
}

void TVornThumbView::mousePressEvent(QMouseEvent* event)
{
    const int anchor = FAnchor >= 0 ? FAnchor : ItemFocused();
    const QModelIndex pressed = indexAt(event->position().toPoint());
    const bool left = event->button() == Qt::LeftButton;
    const bool extend = left && event->modifiers().testFlag(Qt::ShiftModifier) && pressed.isValid();
    // A left press on a selected item may begin a drag of the selection:
    // the list decides what the click does to the selection at the
    // release, and so the shown picture is decided there too.
    const bool decidedAtRelease = left && !extend && pressed.isValid() && selectionModel()->isSelected(pressed);
    FInInput = true;
    QListView::mousePressEvent(event);
    FInInput = false;
    ExtendFromAnchor(extend, event->modifiers().testFlag(Qt::ControlModifier), anchor, !decidedAtRelease);
}

void TVornThumbView::mouseReleaseEvent(QMouseEvent* event)
{
    QListView::mouseReleaseEvent(event);
    AnnounceCurrent();
}

void TVornThumbView::keyPressEvent(QKeyEvent* event)
{
    const int anchor = FAnchor >= 0 ? FAnchor : ItemFocused();
    bool navigation = false;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: navigation = true; break;
    default: break;
    }
    const bool extend = navigation && event->modifiers().testFlag(Qt::ShiftModifier);
    FInInput = true;
    QListView::keyPressEvent(event);
    FInInput = false;
    // Keys that do not move the current item leave the anchor where it is.
    if (navigation)
        ExtendFromAnchor(extend, event->modifiers().testFlag(Qt::ControlModifier), anchor, true);
    else
        AnnounceCurrent();
}

QItemSelectionModel::SelectionFlags TVornThumbView::selectionCommand(
    const QModelIndex& index, const QEvent* event) const
{
    if (!index.isValid() && event
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease))
        return QItemSelectionModel::NoUpdate;
    return QListView::selectionCommand(index, event);
}

void TVornThumbView::RaiseGetExifInfo(int index)
{
    if (!OnGetExifInfo || index < 0 || index >= FFileInfos.Count())
        return;
    const TVornFileInfo& info = *FFileInfos.Items(index);
    OnGetExifInfo(info.HasExifInfo, info.EquipMake, info.EquipModel, info.ExposureTime, info.FocalLength, info.DTOrigin,
        info.Orientation);
}
