// TVornThumbDelegate: draws the cells of the thumbnail view — raised frame,
// thumbnail or placeholder picture, size-and-depth line, selection mesh and
// label — and lays them out (cell size, icon and label rectangles). Owns the
// cached selection mesh. UI thread only.
#pragma once

#include <QFont>
#include <QImage>
#include <QRect>
#include <QStyledItemDelegate>

class TVornThumbView;

class TVornThumbDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TVornThumbDelegate(TVornThumbView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The cell of an item for the present image list and font.
    QSize CellSize() const;
    // The icon and label rectangles within a cell.
    QRect IconRect(const QRect& cell) const;
    QRect LabelRect(const QRect& cell) const;

    // The font of a size-and-depth line such as "4000X3000*16M": the view's
    // font, made smaller until the text fits Width (down to 6 pixels).
    static QFont InfoFont(const QFont& viewFont, const QString& text, int width);

    // The selection mesh as it is now (null before its first use).
    const QImage& Mesh() const { return FMesh; }

    // The size a thumbnail is laid out at: its pixels over its device
    // pixel ratio, rounded to whole logical pixels.
    static QSize LogicalSize(const QImage& thumbnail);

    // R narrowed to a width of m when wider: d := (width - m) / 2 off each side.
    static QRect Narrowed(const QRect& r, int m);
    // The mesh for a rectangle: navy where column and row differ in parity,
    // transparent (black in the drawn bitmap) elsewhere.
    static QImage MakeMesh(int width, int height);

private:
    // Image list size, or 32 x 32 without an image list.
    QSize ImageSize() const;
    void DrawCell(QPainter& painter, const QStyleOptionViewItem& option, int item) const;
    void DrawLabel(QPainter& painter, const QRect& label, const QString& text, const QColor& color) const;

    TVornThumbView* FView;
    mutable QImage FMesh;
};
