// TMetafileCanvas, continued: text, paths and clipping.
#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QGuiApplication>

#include "metafile/MetafileCanvas.h"
#include "metafile/RasterCost.h"
#include "metafile/ShapeRegion.h"

void TMetafileCanvas::TextOut(const QPointF& reference, const QString& text, const std::vector<double>& dx, int options,
                              const QRectF& rect)
{
    if (S.InPath || !CanDrawText())
        return;
    const QTransform t = LogicalToTarget();
    const bool updateCp = S.TextAlign & 1;
    const QPointF origin = t.map(updateCp ? S.Position : reference);
    // The font's size is in logical units along the page's y axis; its
    // glyphs stay upright whichever way the axes run.
    const double scaleY = std::hypot(t.m21(), t.m22());
    const double scaleX = std::hypot(t.m11(), t.m12());
    if (!(scaleY > 0) || !(scaleX > 0) || !std::isfinite(origin.x()) || !std::isfinite(origin.y()))
        return;
    QFont font(S.Font.Face.isEmpty() ? QStringLiteral("Sans Serif") : S.Font.Face);
    double height = S.Font.FontHeight == 0 ? 16 / std::max(1e-9, FDeviceToTarget.m22()) : std::fabs(S.Font.FontHeight);
    double pixels = height * scaleY;
    if (!(pixels >= 0.5))
        return;
    pixels = std::min(pixels, 1024.0);
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
    if (S.Font.FontHeight > 0) {
        // A positive height is the cell's, leading included.
        const QFontMetricsF cell(font);
        if (cell.height() > 0)
            font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels * pixels / cell.height()))));
    }
    font.setWeight(static_cast<QFont::Weight>(std::clamp(S.Font.Weight == 0 ? 400 : S.Font.Weight, 1, 1000)));
    font.setItalic(S.Font.Italic);
    font.setUnderline(S.Font.Underline);
    font.setStrikeOut(S.Font.StrikeOut);
    const QFontMetricsF metrics(font);
    const double stretch = scaleX / scaleY;

    std::vector<double> advances(static_cast<std::size_t>(text.size()));
    double width = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const double a = i < static_cast<qsizetype>(dx.size()) ? dx[static_cast<std::size_t>(i)] * scaleX
                                                                : (metrics.horizontalAdvance(text[i]) + S.CharExtra * scaleX / stretch) * stretch;
        advances[static_cast<std::size_t>(i)] = a;
        width += a;
    }
    double x0 = 0;
    const int horizontal = S.TextAlign & 6;
    if (horizontal == 2)
        x0 = -width;
    else if (horizontal == 6)
        x0 = -width / 2;
    double y0 = metrics.ascent();
    const int vertical = S.TextAlign & 24;
    if (vertical == 24)
        y0 = 0;
    else if (vertical == 8)
        y0 = -metrics.descent();
    if (FMeasuring) {
        Measure(QRectF(origin + QPointF(x0, y0 - metrics.ascent()), QSizeF(width, metrics.height())));
        return;
    }
    const QTransform placed = QTransform::fromTranslate(origin.x(), origin.y()).rotate(-S.Font.Escapement / 10.0);
    double cost = GlyphCost(static_cast<double>(text.size())) +
                  AreaCost(VisibleArea(placed.mapRect(QRectF(x0, y0 - metrics.ascent(), width, metrics.height()))));
    if (options & 2)
        cost += AreaCost(VisibleArea(t.mapRect(rect.normalized())));
    if (!Afford(cost))
        return;

    ApplyClip();
    if (options & 4) {
        QPainterPath clip;
        clip.addRect(rect.normalized());
        FPainter.setClipPath(t.map(clip), S.HasClip ? Qt::IntersectClip : Qt::ReplaceClip);
    }
    if (options & 2) {
        QPainterPath box;
        box.addRect(rect.normalized());
        FPainter.fillPath(t.map(box), S.BkColor);
    }
    if (!(options & 0x10) && !text.isEmpty()) {
        FPainter.save();
        FPainter.translate(origin);
        FPainter.rotate(-S.Font.Escapement / 10.0);
        if (S.BkMode == 2 && !(options & 2))
            FPainter.fillRect(QRectF(x0, y0 - metrics.ascent(), width, metrics.height()), S.BkColor);
        FPainter.setFont(font);
        FPainter.setPen(S.TextColor);
        double x = x0;
        const bool plain = dx.empty() && std::fabs(stretch - 1) < 1e-3 && S.CharExtra == 0;
        if (plain) {
            FPainter.drawText(QPointF(x0, y0), text);
        } else {
            for (qsizetype i = 0; i < text.size(); ++i) {
                FPainter.save();
                FPainter.translate(x, y0);
                FPainter.scale(stretch, 1);
                FPainter.drawText(QPointF(0, 0), QString(text[i]));
                FPainter.restore();
                x += advances[static_cast<std::size_t>(i)];
            }
        }
        FPainter.restore();
    }
    if (updateCp) {
        const QTransform back = t.inverted();
        S.Position = back.map(origin + QPointF(width, 0));
    }
}

bool TMetafileCanvas::CanDrawText()
{
    // Fonts need a GUI application (Qt 6 renders them onto images from any
    // thread).
    return qobject_cast<const QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

void TMetafileCanvas::BeginPath()
{
    S.InPath = true;
    S.Path = QPainterPath();
}

void TMetafileCanvas::AbortPath()
{
    S.InPath = false;
    S.Path = QPainterPath();
}

void TMetafileCanvas::CloseFigure()
{
    if (S.InPath)
        S.Path.closeSubpath();
}

void TMetafileCanvas::FillPath()
{
    S.InPath = false;
    PaintTarget(S.Path, true, false);
    S.Path = QPainterPath();
}

void TMetafileCanvas::StrokePath()
{
    S.InPath = false;
    PaintTarget(S.Path, false, true);
    S.Path = QPainterPath();
}

void TMetafileCanvas::StrokeAndFillPath()
{
    S.InPath = false;
    PaintTarget(S.Path, true, true);
    S.Path = QPainterPath();
}

void TMetafileCanvas::FlattenPath()
{
    const QList<QPolygonF> polygons = S.Path.toSubpathPolygons();
    QPainterPath flat;
    for (const QPolygonF& p : polygons)
        flat.addPolygon(p);
    flat.setFillRule(S.Path.fillRule());
    S.Path = flat;
}

void TMetafileCanvas::WidenPath()
{
    QPainterPathStroker stroker(TargetPen());
    S.Path = stroker.createStroke(S.Path);
}

void TMetafileCanvas::SelectClipPath(int mode)
{
    S.InPath = false;
    const QPainterPath area = S.Path;
    S.Path = QPainterPath();
    SelectClip(area, mode, false);
}

void TMetafileCanvas::IntersectClipRect(const QRectF& logical)
{
    QPainterPath area;
    area.addRect(logical.normalized());
    SelectClip(area, 1, true);
}

void TMetafileCanvas::ExcludeClipRect(const QRectF& logical)
{
    QPainterPath area;
    area.addRect(logical.normalized());
    SelectClip(area, 4, true);
}

void TMetafileCanvas::OffsetClip(double dx, double dy)
{
    if (!S.HasClip)
        return;
    const QTransform t = LogicalToTarget();
    const QPointF shift = t.map(QPointF(dx, dy)) - t.map(QPointF(0, 0));
    // Moved beyond the bitmap and the pixel around it, nothing is left.
    const double limit = std::max(FTarget.width(), FTarget.height()) + 2.0;
    if (!(std::fabs(shift.x()) <= limit && std::fabs(shift.y()) <= limit)) {
        S.Clip = QRegion();
        S.ClipCost = RegionCost(0);
        return;
    }
    S.Clip.translate(static_cast<int>(std::lround(shift.x())), static_cast<int>(std::lround(shift.y())));
}

void TMetafileCanvas::SelectClip(const QPainterPath& area, int mode, bool logicalUnits)
{
    if (mode == 5 && area.isEmpty()) {
        S.HasClip = false;
        S.Clip = QRegion();
        S.ClipCost = 0;
        return;
    }
    const QPainterPath shape = logicalUnits ? LogicalToTarget().map(area) : area;
    if (!AffordRegion(shape))
        return;
    const QRegion target = ShapeRegion(shape, FTarget.rect());
    const QRegion current = S.HasClip ? S.Clip : QRegion(FTarget.rect().adjusted(-1, -1, 1, 1));
    QRegion combined;
    switch (mode) {
    case 1: combined = current.intersected(target); break;
    case 2: combined = current.united(target); break;
    case 3: combined = current.xored(target); break;
    case 4: combined = current.subtracted(target); break;
    default: combined = target; break;
    }
    S.Clip = BoundedRegion(combined);
    S.HasClip = true;
    S.ClipCost = RegionCost(S.Clip.rectCount());
}
