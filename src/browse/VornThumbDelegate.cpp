/*
 * Paints the cells of the thumbnail list and computes the rectangles that painting and layout
 * share. paint lets the view's OnCustomDrawItem go first and then, unless that turned default
 * drawing off, runs DrawCell for the frame, picture, mesh and label. A record without a thumbnail
 * is queued with the view while it is drawn, so its picture can only show in a later paint.
 * CellSize, IconRect and LabelRect rest on the same constants, image size and line spacing, and
 * must be changed together.
 */
#include "browse/VornThumbDelegate.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include "browse/VornThumbView.h"
#include "effects/Color.h"
#include "shell/FileNames.h"

namespace {

// Space around the frame inside a cell, and between the icon and its label.
constexpr int kCellMargin = 6;
constexpr int kIconTop = 2;
constexpr int kLabelGap = 2;
constexpr int kLabelLines = 2;

// A line from (x0, y0) to (x1, y1), horizontal or vertical, that leaves out
// its end point, as move-to/line-to does.
void LineTo(QPainter& painter, int x0, int y0, int x1, int y1, const QColor& color)
{
    // The end point is dropped in either direction: from y 4 to 10 fills rows 4 to 9, from 10 to 4
    // fills rows 5 to 10. A slanted or zero-length line draws nothing.
    if (x0 == x1 && y0 != y1) {
        const int top = y1 < y0 ? y1 + 1 : y0;
        const int bottom = y1 < y0 ? y0 : y1 - 1;
        painter.fillRect(QRect(x0, top, 1, bottom - top + 1), color);
    } else if (y0 == y1 && x0 != x1) {
        const int left = x1 < x0 ? x1 + 1 : x0;
        const int right = x1 < x0 ? x0 : x1 - 1;
        painter.fillRect(QRect(left, y0, right - left + 1, 1), color);
    }
}

} // namespace

TVornThumbDelegate::TVornThumbDelegate(TVornThumbView* view)
    : QStyledItemDelegate(view)
    , FView(view)
{
}

QSize TVornThumbDelegate::LogicalSize(const QImage& thumbnail)
{
    const double ratio = thumbnail.devicePixelRatio();
    if (ratio == 1.0)
        return thumbnail.size();
    // Rounds to the nearest pixel: 301 x 200 at ratio 1.5 becomes 201 x 133.
    return QSize(static_cast<int>(std::lround(thumbnail.width() / ratio)),
                 static_cast<int>(std::lround(thumbnail.height() / ratio)));
}

QSize TVornThumbDelegate::ImageSize() const
{
    return FView->HasLargeImages() ? FView->LargeImagesSize() : QSize(32, 32);
}

QSize TVornThumbDelegate::CellSize() const
{
    const QSize image = ImageSize();
    // The width follows the longer image side, the height only the image height. With 32 x 32
    // images and a line spacing of 15, the cell is 36 + 12 = 48 wide and 2 + 32 + 4 + 2 + 30 + 2 +
    // 6 = 78 high.
    const int m = std::max(image.width(), image.height()) + 4;
    const int lineSpacing = FView->fontMetrics().lineSpacing();
    return QSize(
        m + 2 * kCellMargin, kIconTop + image.height() + 4 + kLabelGap + kLabelLines * lineSpacing + 2 + kCellMargin);
}

QRect TVornThumbDelegate::IconRect(const QRect& cell) const
{
    return QRect(cell.left(), cell.top() + kIconTop, cell.width(), ImageSize().height() + 4);
}

QRect TVornThumbDelegate::LabelRect(const QRect& cell) const
{
    const QRect icon = IconRect(cell);
    const int lineSpacing = FView->fontMetrics().lineSpacing();
    // In that 78-pixel cell the label starts at 40 and is 32 high, which leaves kCellMargin free
    // below it.
    return QRect(
        cell.left() + 2, icon.top() + icon.height() + kLabelGap, cell.width() - 4, kLabelLines * lineSpacing + 2);
}

QSize TVornThumbDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return CellSize();
}

QRect TVornThumbDelegate::Narrowed(const QRect& r, int m)
{
    if (r.width() <= m)
        return r;
    // Halving rounds down, so an odd excess leaves one pixel more than m: width 143 with m 132
    // gives d = 5 and a result of 133.
    const int d = (r.width() - m) / 2;
    return QRect(r.left() + d, r.top(), r.width() - 2 * d, r.height());
}

QFont TVornThumbDelegate::InfoFont(const QFont& viewFont, const QString& text, int width)
{
    QFont font = viewFont;
    // QFont::pixelSize() is -1 for a font set in points, so the starting size comes from
    // QFontInfo.
    int pixels = QFontInfo(font).pixelSize();
    constexpr int smallest = 6;
    while (pixels > smallest && QFontMetrics(font).horizontalAdvance(text) > width) {
        --pixels;
        font.setPixelSize(pixels);
    }
    return font;
}

QImage TVornThumbDelegate::MakeMesh(int width, int height)
{
    if (width <= 0 || height <= 0)
        return QImage();
    QImage mesh(width, height, QImage::Format_ARGB32_Premultiplied);
    // qRgb sets full alpha, so the value is the same in the premultiplied format.
    const QRgb navy = qRgb(0, 0, 128);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(mesh.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = ((x ^ y) & 1) ? navy : 0; // black is the transparent colour
    }
    return mesh;
}

void TVornThumbDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int item = index.row();
    if (!painter || item < 0 || item >= FView->FileInfos().Count())
        return;
    painter->save();
    try {
        bool defaultDraw = true;
        if (FView->OnCustomDrawItem)
            FView->OnCustomDrawItem(item, *painter, option, defaultDraw);
        // The handler may have shortened the list, so the index is checked again before the record
        // is read.
        if (defaultDraw && item < FView->FileInfos().Count())
            DrawCell(*painter, option, item);
    } catch (...) {
        // A cell that fails to draw stays as far as it was drawn.
    }
    // Reached after an exception too, which keeps save and restore paired for the next cell.
    painter->restore();
}

void TVornThumbDelegate::DrawCell(QPainter& painter, const QStyleOptionViewItem& option, int item) const
{
    const QRect r = IconRect(option.rect);
    const int rl = r.left(), rt = r.top(), rr = r.left() + r.width(), rb = r.top() + r.height();
    // Leaving here also keeps a cell whose icon area is scrolled out of view from queueing its
    // thumbnail.
    if (rt >= FView->viewport()->height() || rb <= 0)
        return;

    const TVornFileInfo& info = *FView->FileInfos().Items(item);
    const QSize image = ImageSize();
    const int m = std::max(image.width(), image.height()) + 4;
    const int captionHeight = FView->CaptionLineHeight();
    painter.setFont(FView->font());

    // Background: the raised frame.
    const QRect f = Narrowed(r, m);
    const int fl = f.left(), ft = f.top(), fr = f.left() + f.width(), fb = f.top() + f.height();
    painter.fillRect(f, ToQColor(FView->ThumbColor()));
    const QColor light = ToQColor(clBtnHighlight);
    const QColor black(0, 0, 0);
    // Each stroke omits its end point, which the next one starts with, so every corner is painted
    // once. The right and bottom lines lie at fr and fb, one pixel outside the filled area.
    LineTo(painter, fl, fb, fl, ft, light);
    LineTo(painter, fl, ft, fr, ft, light);
    LineTo(painter, fr, ft, fr, fb, black);
    LineTo(painter, fr, fb, fl, fb, black);

    // Picture.
    int covered;
    if (info.Thumbnail) {
        const QImage& thumb = *info.Thumbnail;
        // Laid out at its logical size; one made for a high-density screen
        // paints its device pixels one to one.
        const QSize shown = LogicalSize(thumb);
        const int w = shown.width(), h = shown.height();
        if (!thumb.isNull())
            painter.drawImage(QRect(rl + (r.width() - w + 1) / 2, rt + (r.height() - h - captionHeight) / 2, w, h), thumb);
        if (!info.ImageInfo.isEmpty()) {
            painter.setPen(ToQColor(clWindowText));
            // Inside the frame: the caption never covers its edges.
            const QRect text(QPoint(fl + 1, rt + h - 1), QPoint(fr - 1, rb - 2));
            painter.setFont(InfoFont(FView->font(), info.ImageInfo, text.width()));
            painter.drawText(text, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine, info.ImageInfo);
            // DrawLabel measures with the painter's font, while the label rectangle is sized from
            // the view's font, so the shrunken one must not stay set.
            painter.setFont(FView->font());
        }
        // Ends the mesh above the caption line: height 132 and a caption of 14 give 117, and the
        // mesh covers rows 1 to 116.
        covered = r.height() - captionHeight - 1;
    } else {
        if (FView->HasLargeImages()) {
            painter.drawPixmap(rl + (r.width() - image.width()) / 2, rt + (r.height() - image.height()) / 2,
                FView->LargeImagesPlaceholder());
            covered = image.height();
        } else {
            covered = r.height();
        }
        // Asked again at each paint while there is no thumbnail, even after a failure; the
        // worker's StartIndices passes over failed records and those already being made.
        FView->QueueThumbnail(item);
    }

    // Selection mesh over the picture. Only a selected cell looks selected:
    // the cell that has the focus without being selected (the first one once
    // the list takes the focus) shows the focus rectangle alone.
    const bool focused = option.state & QStyle::State_HasFocus;
    const bool selected = option.state & QStyle::State_Selected;
    const bool highlighted = selected;
    if (highlighted) {
        const QRect o = Narrowed(QRect(QPoint(rl + 1, rt + 1), QPoint(rr - 1, rt + covered - 1)), m);
        if (FMesh.isNull())
            FMesh = MakeMesh(o.width(), o.height());
        else if (o.height() > 0 && o.height() < FMesh.height())
            FMesh = FMesh.copy(0, 0, FMesh.width(), o.height());
        if (!FMesh.isNull())
            painter.drawImage(o.topLeft(), FMesh);
    }

    // Label.
    const QRect label = LabelRect(option.rect);
    painter.fillRect(label, ToQColor(highlighted ? clHighlight : clWindow));
    const QColor textColor = ToQColor(highlighted ? clHighlightText : clWindowText);
    if ((focused || selected) && FView->hasFocus()) {
        painter.setPen(QPen(textColor, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        // A one-pixel pen draws one column and row beyond the rectangle's size, so it is shrunk by
        // one to stay inside the label.
        painter.drawRect(label.adjusted(0, 0, -1, -1));
    }
    DrawLabel(painter, label, DisplayFileName(info.FileName), textColor);
}

void TVornThumbDelegate::DrawLabel(
    QPainter& painter, const QRect& label, const QString& text, const QColor& color) const
{
    const QFontMetrics metrics(painter.font());
    // At least 1, as it divides the label height below.
    const int lineSpacing = std::max(1, metrics.lineSpacing());
    const int width = label.width() - 4;
    if (width <= 0 || text.isEmpty())
        return;
    const int maxLines = std::max(1, label.height() / lineSpacing);

    // Word wrap like an edit control: at word boundaries, and inside a word
    // that does not fit a line by itself.
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QTextLayout layout(text, painter.font());
    layout.setTextOption(option);
    std::vector<std::pair<int, int>> lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width decides how much text the line takes, so it must be set before the start and
        // length are read.
        line.setLineWidth(width);
        lines.emplace_back(line.textStart(), line.textLength());
    }
    layout.endLayout();

    painter.setPen(color);
    const int shown = std::min<int>(static_cast<int>(lines.size()), maxLines);
    for (int i = 0; i < shown; ++i) {
        QString part = text.mid(lines[i].first, lines[i].second);
        // When lines are left over, the last row takes all the remaining text, not just its own
        // line, so that the ellipsis stands for everything cut off.
        if (i == shown - 1 && static_cast<int>(lines.size()) > shown)
            part = metrics.elidedText(text.mid(lines[i].first).trimmed(), Qt::ElideRight, width);
        const QRect row(label.left() + 2, label.top() + 1 + i * lineSpacing, width, lineSpacing);
        // Trimming drops the space left at a wrap, which would push the centred text aside.
        painter.drawText(row, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, part.trimmed());
    }
}
