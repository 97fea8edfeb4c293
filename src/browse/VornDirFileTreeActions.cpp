// TVornDirFileTree's answers to the user: expanding, clicks, keys, the mouse,
// the context menu and pictures dropped on a folder, on top of the tree
// widget's own handling.
#include <chrono>
#include <thread>

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QUrl>

#include "browse/VornDirFileTree.h"
#include "browse/VornThumbView.h"
#include "shell/FileTransfer.h"

void TVornDirFileTree::NodeExpanding(QTreeWidgetItem* node)
{
    if (FLoading > 0)
        return;
    MakeCurrent(node);
    // The tree widget sends no click after its expand button, so the level of
    // a node that only held a placeholder is read as soon as it opens.
    if (node->childCount() == 1 && IsPlaceholder(node->child(0))) {
        DropChildren(node);
        RefreshNode(node);
    }
}

void TVornDirFileTree::NodeClicked()
{
    MakeCurrent(Selected());
    if (IsDriveNode(FCurrentNode) && FCurrentNode->childCount() == 0)
        RefreshNode(FCurrentNode);
}

void TVornDirFileTree::NodeDoubleClicked()
{
    QTreeWidgetItem* node = Selected();
    if (node && node->childCount() == 0)
        RefreshNode(node);
    FDblClickSeen = true;
}

void TVornDirFileTree::SelectionChanged(QTreeWidgetItem* current)
{
    if (OnChange) {
        const QPersistentModelIndex outer = FChangingTo;
        FChangingTo = current ? QPersistentModelIndex(indexFromItem(current)) : QPersistentModelIndex();
        // The owner's handler may list the folder and let events run.
        QPointer<TVornDirFileTree> alive(this);
        OnChange(this, current);
        if (alive)
            FChangingTo = outer;
    }
    if (!FKeyNavPending)
        return;
    FKeyNavPending = false;
    MakeCurrent(current);
    // The view applies the key's selection after this signal: a drive is read
    // once the key is handled (keyPressEvent), so that going back to the
    // previous node is not overridden.
    if (IsDriveNode(current) && current->childCount() == 0)
        FKeyNavDrive = current;
}

void TVornDirFileTree::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)
        FKeyNavPending = true;
    if (event->key() == Qt::Key_Right) {
        QTreeWidgetItem* node = Selected();
        if (node) {
            const int count = node->childCount();
            const bool unread = count == 0 || (count == 1 && IsPlaceholder(node->child(0)));
            if (unread || (IsDriveNode(node) && count == 1)) {
                DropChildren(node);
                RefreshNode(node);
            }
        }
    }
    FKeyNavDrive = nullptr;
    QTreeWidget::keyPressEvent(event);
    // A key that moved nothing leaves no navigation pending for a later change.
    FKeyNavPending = false;
    QTreeWidgetItem* drive = FKeyNavDrive;
    FKeyNavDrive = nullptr;
    if (drive) {
        const quint64 generation = FGeneration;
        KeepPainting(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (generation == FGeneration && currentItem() == drive && drive->childCount() == 0)
            RefreshNode(drive);
    }
}

void TVornDirFileTree::mousePressEvent(QMouseEvent* event)
{
    QTreeWidgetItem* remembered = nullptr;
    const int countBefore = static_cast<int>(selectedItems().size());
    if (MultiSelect() && FDblClickSeen && countBefore > 1) {
        remembered = Selected();
        FDblClickSeen = false;
    }
    // The right button returns the selection to the current node; the
    // context menu decides what it acts on.
    if (event->button() == Qt::RightButton) {
        if (FCurrentNode && Selected() != FCurrentNode) {
            SelectNode(FCurrentNode);
            FCurrentNode->setSelected(true);
        }
        event->accept();
    } else
        QTreeWidget::mousePressEvent(event);
    if (remembered && selectedItems().size() < countBefore)
        remembered->setSelected(true);
}

void TVornDirFileTree::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        event->accept();
    else
        QTreeWidget::mouseReleaseEvent(event);
}

void TVornDirFileTree::contextMenuEvent(QContextMenuEvent* event)
{
    bool handled = false;
    if (OnContextPopup)
        OnContextPopup(this, event->pos(), handled);
    QTreeWidgetItem* node = Selected();
    if (FRightClickSelect && event->reason() == QContextMenuEvent::Mouse) {
        if (QTreeWidgetItem* under = itemAt(event->pos())) {
            if (under != node)
                SelectNode(under);
            node = under;
        }
    }
    MakeCurrent(node);
    event->accept();
    if (!handled && PopupMenu)
        PopupMenu->popup(event->globalPos());
}

QString TVornDirFileTree::PictureDropFolder(const QDropEvent* event, bool& move) const
{
    // Only pictures of our own list: files from elsewhere are the window's
    // to open.
    if (!qobject_cast<const TVornThumbView*>(event->source()) || !event->mimeData()->hasUrls())
        return QString();
    const QTreeWidgetItem* node = itemAt(event->position().toPoint());
    if (!node || IsPlaceholder(node))
        return QString();
    const QString folder = GetNodePath(node);
    if (folder.isEmpty() || folder.contains(QLatin1Char('|')) || !QFileInfo(folder).isDir())
        return QString();
    const QList<QUrl> urls = event->mimeData()->urls();
    const Qt::KeyboardModifiers keys = event->modifiers();
    if (keys & Qt::ControlModifier)
        move = false;
    else if (keys & Qt::ShiftModifier)
        move = true;
    else
        move = TFileTransfer::SameFileSystem(urls.first().toLocalFile(), folder);
    return folder;
}

void TVornDirFileTree::dragEnterEvent(QDragEnterEvent* event)
{
    if (qobject_cast<const TVornThumbView*>(event->source()))
        event->accept();
    else
        event->ignore();
}

void TVornDirFileTree::dragMoveEvent(QDragMoveEvent* event)
{
    bool move = false;
    if (PictureDropFolder(event, move).isEmpty()) {
        event->ignore();
        return;
    }
    // The pointer shows which of the two the drop would do.
    event->setDropAction(move ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
}

void TVornDirFileTree::dropEvent(QDropEvent* event)
{
    bool move = false;
    const QString folder = PictureDropFolder(event, move);
    if (folder.isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(move ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
    // The files are handled after the drag has ended: questions about taken
    // names must not open inside the drag's own event loop.
    if (OnDropPictures)
        QMetaObject::invokeMethod(
            this, [this, folder, move] {
                if (OnDropPictures)
                    OnDropPictures(folder, move);
            },
            Qt::QueuedConnection);
}
