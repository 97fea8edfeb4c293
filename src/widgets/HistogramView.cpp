/*
 * Keeps a copy of a histogram and paints it on demand. SetHistogram and Clear only change the
 * stored state and ask for a repaint; paintEvent does the scaling and drawing. Clear leaves the
 * old counts in place and drops the flag, so the flag has to be asked before the counts are used.
 */
#include "widgets/HistogramView.h"

#include <algorithm>

#include <QPainter>
#include <QPainterPath>

THistogramView::THistogramView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("HistogramView"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumHeight(60);
    setFixedHeight(100);
}

void THistogramView::SetHistogram(const THistogram& histogram)
{
    FHistogram = histogram;
    FHas = true;
    update();
}

void THistogramView::Clear()
{
    FHas = false;
    update();
}

void THistogramView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect area = rect().adjusted(1, 1, -1, -1);
    p.fillRect(rect(), palette().color(QPalette::Base));
    p.setPen(palette().color(QPalette::Mid));
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so it is shrunk
    // to keep the right and bottom edges visible.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    if (!FHas || FHistogram.Pixels == 0 || area.width() < 2 || area.height() < 2)
        return;
    // Starting at 1 keeps the division in yOf defined when every pixel lies at level 0 or 255,
    // which the search leaves out.
    std::uint32_t top = 1;
    for (const auto& channel : FHistogram.Counts)
        top = std::max(top, *std::max_element(channel.begin() + 1, channel.end() - 1));
    const auto pathOf = [&](const std::array<std::uint32_t, 256>& counts, bool closed) {
        QPainterPath path;
        // 256 levels make 255 steps, so level 0 falls on the left edge and level 255 exactly on
        // the right one.
        const double dx = double(area.width() - 1) / 255.0;
        const auto yOf = [&](std::uint32_t count) {
            // Levels 0 and 255 may exceed top and are cut off at full height. With top 200 a count
            // of 500 gives 1.0, and 50 gives 0.25.
            const double share = std::min(1.0, double(count) / top);
            return area.bottom() - share * (area.height() - 1);
        };
        if (closed)
            path.moveTo(area.left(), area.bottom());
        for (int level = 0; level < 256; ++level) {
            const QPointF point(area.left() + level * dx, yOf(counts[static_cast<std::size_t>(level)]));
            // An open line starts at its first point; a closed area has already started on the
            // base line and must go on from there.
            if (level == 0 && !closed)
                path.moveTo(point);
            else
                path.lineTo(point);
        }
        if (closed) {
            path.lineTo(area.right(), area.bottom());
            path.closeSubpath();
        }
        return path;
    };
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(128, 128, 128, 160));
    // Painted first, since the half-transparent area would otherwise tint the lines.
    p.drawPath(pathOf(FHistogram.Counts[THistogram::Luminance], true));
    p.setBrush(Qt::NoBrush);
    const struct { THistogram::TChannel channel; QColor colour; } lines[] = {
        {THistogram::Red, QColor(220, 40, 40)}, {THistogram::Green, QColor(40, 170, 40)}, {THistogram::Blue, QColor(50, 80, 230)}};
    for (const auto& line : lines) {
        p.setPen(QPen(line.colour, 1.2));
        p.drawPath(pathOf(FHistogram.Counts[line.channel], false));
    }
}
