#include "browse/VornThumbModel.h"

TVornThumbModel::TVornThumbModel(TCaptionSource captions, QObject* parent)
    : QAbstractListModel(parent)
    , FCaptions(std::move(captions))
{
}

void TVornThumbModel::SetCount(int count)
{
    beginResetModel();
    FCount = count < 0 ? 0 : count;
    endResetModel();
}

void TVornThumbModel::RemoveItem(int index)
{
    if (index < 0 || index >= FCount)
        return;
    beginRemoveRows(QModelIndex(), index, index);
    --FCount;
    endRemoveRows();
}

int TVornThumbModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FCount;
}

QVariant TVornThumbModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= FCount)
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return FCaptions ? FCaptions(index.row()) : QString();
    return QVariant();
}

Qt::ItemFlags TVornThumbModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Captions are not editable; items are dragged out (onto a folder of
    // the tree), never around within the list.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

void TVornThumbModel::MoveItem(int from, int to, const std::function<void()>& moveData)
{
    if (from == to || from < 0 || to < 0 || from >= FCount || to >= FCount)
        return;
    // Qt counts the destination before the move: one further when moving down.
    beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
    moveData();
    endMoveRows();
}
