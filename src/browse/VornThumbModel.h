// TVornThumbModel: the thumbnail view's virtual item model. Holds only the
// item count; captions come from the view (its OnData and its file info
// records). UI thread only.
#pragma once

#include <functional>

#include <QAbstractListModel>

class TVornThumbModel : public QAbstractListModel {
    Q_OBJECT
public:
    using TCaptionSource = std::function<QString(int index)>;

    explicit TVornThumbModel(TCaptionSource captions, QObject* parent = nullptr);

    int Count() const { return FCount; }
    // Sets the item count; every item is new afterwards (no selection survives).
    void SetCount(int count);
    // Removes one item, moving the ones after it up.
    void RemoveItem(int index);
    // Moves one item from From to To, MoveData moving what the captions come
    // from meanwhile; views keep their current and selected items on the
    // item that moves.
    void MoveItem(int from, int to, const std::function<void()>& moveData);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    TCaptionSource FCaptions;
    int FCount = 0;
};
