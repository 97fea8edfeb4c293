/*
 * Paints metafile drawing calls onto a QImage with one QPainter, while tracking the transforms,
 * objects and clip that the records set. Most shapes run through Paint, which maps them to target
 * pixels and either collects them in the open path or passes them to PaintTarget. There they are
 * measured, or charged to a budget, clipped, filled and stroked. Afford and Spent share one flag:
 * once it is set, each operation that asks Afford is refused. The painter rests at the identity
 * transform and SourceOver, so an operation that changes either must put it back. The target image
 * must outlive the canvas.
 */
#include "metafile/MetafileCanvas.h"

#include <algorithm>
#include <cmath>

#include "metafile/RasterCost.h"
#include "metafile/ShapeRegion.h"

namespace {

// A handle with this bit set names a stock object, and the remaining bits are its index; other
// handles are looked up in FObjects.
constexpr std::uint32_t StockFlag = 0x80000000u;

bool finite(const QTransform& t)
{
    return std::isfinite(t.m11()) && std::isfinite(t.m12()) && std::isfinite(t.m21()) && std::isfinite(t.m22()) &&
           std::isfinite(t.dx()) && std::isfinite(t.dy());
}

// Builds the object anew on each call, so stock objects take no room in FObjects. An index without
// a case returns a TObject as default-constructed.
TMetafileCanvas::TObject stockObject(std::uint32_t index)
{
    TMetafileCanvas::TObject o;
    auto brush = [&](QColor c, int style = 0) {
        o.Kind = TMetafileCanvas::TObject::Brush;
        o.BrushStyle = style;
        o.BrushColor = c;
    };
    auto pen = [&](QColor c, int style = 0) {
        o.Kind = TMetafileCanvas::TObject::Pen;
        o.PenStyle = style;
        o.PenColor = c;
    };
    switch (index) {
    case 0: brush(Qt::white); break;
    case 1: brush(QColor(192, 192, 192)); break;
    case 2: brush(QColor(128, 128, 128)); break;
    case 3: brush(QColor(64, 64, 64)); break;
    case 4: brush(Qt::black); break;
    // Style 1 is the empty brush: BrushCost charges nothing for it and FillTarget skips it.
    case 5: brush(Qt::black, 1); break;
    case 6: pen(Qt::white); break;
    case 7: pen(Qt::black); break;
    // Style 5 is the empty pen, which PaintTarget does not stroke.
    case 8: pen(Qt::black, 5); break;
    case 18: brush(Qt::white); break;
    case 19: pen(Qt::black); break;
    case 10:
    case 11:
    case 16:
        o.Kind = TMetafileCanvas::TObject::Font;
        o.Face = QStringLiteral("Monospace");
        o.FontHeight = 16;
        break;
    case 12:
    case 13:
    case 14:
    case 17:
        o.Kind = TMetafileCanvas::TObject::Font;
        o.Face = QStringLiteral("Sans Serif");
        o.FontHeight = 16;
        break;
    case 15:
        o.Kind = TMetafileCanvas::TObject::Palette;
        break;
    default: break;
    }
    return o;
}

// A value outside 0 to 4 falls back to the diagonal cross.
Qt::BrushStyle hatchStyle(int hatch)
{
    switch (hatch) {
    case 0: return Qt::HorPattern;
    case 1: return Qt::VerPattern;
    case 2: return Qt::FDiagPattern;
    case 3: return Qt::BDiagPattern;
    case 4: return Qt::CrossPattern;
    default: return Qt::DiagCrossPattern;
    }
}

} // namespace

TMetafileCanvas::TMetafileCanvas(QImage& target, const QRectF& frame) : FTarget(target), FPainter(&target)
{
    // The playing time that Spent checks counts from construction.
    FClock.start();
    FPainter.setRenderHint(QPainter::Antialiasing);
    FPainter.setRenderHint(QPainter::TextAntialiasing);
    FPainter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double w = frame.width() == 0 ? 1 : frame.width();
    const double h = frame.height() == 0 ? 1 : frame.height();
    // Moves the frame's corner to zero, then scales it to the bitmap. A frame from 100 to 300 on a
    // 400-pixel target has a scale of 2, so device x 150 lands on 100. The zero sides replaced
    // above would otherwise divide by zero.
    FDeviceToTarget = QTransform::fromTranslate(-frame.left(), -frame.top()) *
                      QTransform::fromScale(target.width() / w, target.height() / h);
    // Drawing starts with a black pen, a white brush and a sans-serif font, so shapes that come
    // before the first selection still have something to draw with.
    S.Pen = stockObject(7);
    S.Brush = stockObject(0);
    S.Font = stockObject(13);
}

TMetafileCanvas::~TMetafileCanvas() = default;

// From here on PageTransform stretches the window over the whole target and leaves out map mode
// and viewport. Later window records still move or resize that window.
void TMetafileCanvas::SetWindowToTarget(const QRectF& window)
{
    FWindowToTarget = true;
    S.WindowOrg = window.topLeft();
    S.WindowExt = window.size();
}

void TMetafileCanvas::SetMapMode(int mode)
{
    if (mode < 1 || mode > 8)
        return;
    S.MapMode = mode;
    if (mode != 7 && mode != 8) {
        S.WindowExt = QSizeF(1, 1);
        S.ViewportExt = QSizeF(1, 1);
    }
}

void TMetafileCanvas::SetWindowOrg(double x, double y)
{
    S.WindowOrg = QPointF(x, y);
}

void TMetafileCanvas::SetWindowExt(double x, double y)
{
    // PageTransform divides by the extent, so a zero side is ignored and the old extent stays.
    // Fixed map modes ignore the call too, unless the window is stretched over the target.
    if (x != 0 && y != 0 && (FWindowToTarget || S.MapMode >= 7))
        S.WindowExt = QSizeF(x, y);
}

void TMetafileCanvas::SetViewportOrg(double x, double y)
{
    S.ViewportOrg = QPointF(x, y);
}

void TMetafileCanvas::SetViewportExt(double x, double y)
{
    // The viewport counts in modes 7 and 8 only. A zero side would give a scale of zero and is
    // ignored.
    if (x != 0 && y != 0 && S.MapMode >= 7)
        S.ViewportExt = QSizeF(x, y);
}

void TMetafileCanvas::OffsetWindowOrg(double dx, double dy)
{
    S.WindowOrg += QPointF(dx, dy);
}

void TMetafileCanvas::OffsetViewportOrg(double dx, double dy)
{
    S.ViewportOrg += QPointF(dx, dy);
}

void TMetafileCanvas::ScaleWindowExt(double xNum, double xDen, double yNum, double yDen)
{
    // The result goes through SetWindowExt, so its checks apply here as well: a width of 200
    // scaled by 1/2 becomes 100, while a zero numerator changes nothing.
    if (xDen != 0 && yDen != 0)
        SetWindowExt(S.WindowExt.width() * xNum / xDen, S.WindowExt.height() * yNum / yDen);
}

void TMetafileCanvas::ScaleViewportExt(double xNum, double xDen, double yNum, double yDen)
{
    if (xDen != 0 && yDen != 0)
        SetViewportExt(S.ViewportExt.width() * xNum / xDen, S.ViewportExt.height() * yNum / yDen);
}

void TMetafileCanvas::SetReferenceDevice(double pixelsX, double pixelsY, double millimetresX, double millimetresY)
{
    // Without four positive values the earlier ratios stay, since the metric map modes in
    // PageTransform depend on them.
    if (pixelsX > 0 && pixelsY > 0 && millimetresX > 0 && millimetresY > 0) {
        FDevicePerMmX = pixelsX / millimetresX;
        FDevicePerMmY = pixelsY / millimetresY;
    }
}

void TMetafileCanvas::SetWorldTransform(const QTransform& transform)
{
    // A transform that is not finite or flattens the plane is dropped and the previous one remains
    // in force.
    if (finite(transform) && transform.isInvertible())
        S.World = transform;
}

// In Qt the left factor is applied first, so mode 2 puts the new transform before the current one
// and mode 3 after it. With a current scale of 2 and a new shift of 10, x = 0 goes to 20 in mode 2
// and to 10 in mode 3. Mode 1 resets to identity and ignores the argument.
void TMetafileCanvas::ModifyWorldTransform(const QTransform& transform, int mode)
{
    if (mode == 1)
        S.World = QTransform();
    else if (mode == 2)
        SetWorldTransform(transform * S.World);
    else if (mode == 3)
        SetWorldTransform(S.World * transform);
    else if (mode == 4)
        SetWorldTransform(transform);
}

void TMetafileCanvas::SaveDC()
{
    // The cap keeps a file of endless saves from using up memory; a save beyond it is dropped.
    if (FSaved.size() < 4096)
        FSaved.push_back(S);
}

void TMetafileCanvas::RestoreDC(int relative)
{
    const long long count = static_cast<long long>(FSaved.size());
    // Negative values count back from the newest save, positive ones count from 1 at the oldest.
    // With three saves, -1 gives index 2 and 1 gives index 0.
    const long long index = relative < 0 ? count + relative : relative - 1;
    if (index < 0 || index >= count)
        return;
    S = FSaved[static_cast<std::size_t>(index)];
    // The restored entry and those saved after it are discarded, so one save cannot be restored
    // twice.
    FSaved.resize(static_cast<std::size_t>(index));
}

void TMetafileCanvas::SetObject(std::uint32_t handle, TObject object)
{
    // At the cap new handles are refused, but a handle already in the table can still be given a
    // new object.
    if (FObjects.size() < 65536 || FObjects.count(handle))
        FObjects[handle] = std::move(object);
}

void TMetafileCanvas::DeleteObject(std::uint32_t handle)
{
    // Selected pens, brushes and fonts are copies and survive this. A selected palette is held by
    // its handle, so its colours are gone for Color.
    FObjects.erase(handle);
}

// The pointer leads into FObjects and must not be kept past the deletion of that handle. An
// unknown handle gives null.
const TMetafileCanvas::TObject* TMetafileCanvas::Object(std::uint32_t handle) const
{
    const auto it = FObjects.find(handle);
    return it == FObjects.end() ? nullptr : &it->second;
}

void TMetafileCanvas::SelectObject(std::uint32_t handle)
{
    TObject stock;
    const TObject* object = nullptr;
    if (handle & StockFlag) {
        stock = stockObject(handle & ~StockFlag);
        object = &stock;
    } else {
        object = Object(handle);
    }
    if (!object)
        return;
    // Pen, brush and font are copied, so replacing the table entry later does not change the
    // selection. The palette is kept as a handle, so later SetPaletteEntries calls show in the
    // colours.
    switch (object->Kind) {
    case TObject::Pen: S.Pen = *object; break;
    case TObject::Brush: S.Brush = *object; break;
    case TObject::Font: S.Font = *object; break;
    case TObject::Palette: S.PaletteHandle = handle; break;
    default: break;
    }
}

void TMetafileCanvas::SetPaletteEntries(std::uint32_t handle, int start, const std::vector<QColor>& colors)
{
    auto it = FObjects.find(handle);
    if (it == FObjects.end() || it->second.Kind != TObject::Palette || start < 0 || start > 4096)
        return;
    std::vector<QColor>& own = it->second.Colors;
    // Entries past 4096 are cut off. Three colours written at 4 into a palette of two make it
    // seven long, with entries 2 and 3 filled with black.
    const std::size_t end = std::min<std::size_t>(static_cast<std::size_t>(start) + colors.size(), 4096);
    if (own.size() < end)
        own.resize(end, Qt::black);
    for (std::size_t i = static_cast<std::size_t>(start); i < end; ++i)
        own[i] = colors[i - static_cast<std::size_t>(start)];
}

QColor TMetafileCanvas::Color(std::uint32_t colorRef) const
{
    // A top byte of 1 makes the low 16 bits an index into the selected palette, and an index it
    // lacks gives black. Other values hold red in the lowest byte: 0x000080FF is red 255, green
    // 128, blue 0.
    if ((colorRef >> 24) == 1) {
        const TObject* palette = Object(S.PaletteHandle);
        const std::size_t index = colorRef & 0xFFFF;
        if (palette && palette->Kind == TObject::Palette && index < palette->Colors.size())
            return palette->Colors[index];
        return Qt::black;
    }
    return QColor(colorRef & 0xFF, colorRef >> 8 & 0xFF, colorRef >> 16 & 0xFF);
}

QTransform TMetafileCanvas::PageTransform() const
{
    double sx = 1, sy = 1;
    if (FWindowToTarget) {
        // With a target 400 wide, a window origin of 500 and an extent of 2000, the scale is 0.2
        // and x 1500 lands on 200. A negative extent mirrors the axis.
        sx = FTarget.width() / S.WindowExt.width();
        sy = FTarget.height() / S.WindowExt.height();
        return QTransform::fromTranslate(-S.WindowOrg.x(), -S.WindowOrg.y()) * QTransform::fromScale(sx, sy);
    }
    switch (S.MapMode) {
    // Modes 2 to 6 have physical units: 0.1 mm, 0.01 mm, 0.01 inch, 0.001 inch and 1/1440 inch.
    // Their y axis points up, hence the minus sign.
    case 2: sx = FDevicePerMmX / 10; sy = -FDevicePerMmY / 10; break;
    case 3: sx = FDevicePerMmX / 100; sy = -FDevicePerMmY / 100; break;
    case 4: sx = FDevicePerMmX * 0.254; sy = -FDevicePerMmY * 0.254; break;
    case 5: sx = FDevicePerMmX * 0.0254; sy = -FDevicePerMmY * 0.0254; break;
    case 6: sx = FDevicePerMmX * 25.4 / 1440; sy = -FDevicePerMmY * 25.4 / 1440; break;
    case 7:
    case 8:
        sx = S.ViewportExt.width() / S.WindowExt.width();
        sy = S.ViewportExt.height() / S.WindowExt.height();
        if (S.MapMode == 7) {
            // Mode 7 keeps shapes undistorted by giving both axes the smaller scale and each its
            // own sign: 2 and -0.5 become 0.5 and -0.5.
            const double m = std::min(std::fabs(sx), std::fabs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
        break;
    default: break;
    }
    // The window origin moves to zero before scaling and the viewport origin is added after it, so
    // the one always lands on the other.
    return QTransform::fromTranslate(-S.WindowOrg.x(), -S.WindowOrg.y()) * QTransform::fromScale(sx, sy) *
           QTransform::fromTranslate(S.ViewportOrg.x(), S.ViewportOrg.y());
}

QTransform TMetafileCanvas::LogicalToTarget() const
{
    // World transform first, then page, then device to bitmap. If the product is not finite, the
    // zero scale collapses shapes to a point instead of passing bad coordinates to the painter.
    const QTransform t = S.World * PageTransform() * FDeviceToTarget;
    return finite(t) ? t : QTransform::fromScale(0, 0);
}

double TMetafileCanvas::TargetScale() const
{
    const QTransform t = LogicalToTarget();
    // The root of the area factor is one scale for both axes: 2 across and 8 down give 4. The
    // absolute value makes mirrored pages work.
    return std::sqrt(std::fabs(t.determinant()));
}

QPen TMetafileCanvas::TargetPen() const
{
    // The style word packs three fields: line style in the low four bits, cap in 0xF00 and join in
    // 0xF000. So 0x1201 is a dashed pen with flat caps and bevelled joins.
    const int style = S.Pen.PenStyle & 0xF;
    QPen pen(S.Pen.PenColor);
    const double width = S.Pen.PenWidth * TargetScale();
    // The lower limit keeps thin and zero-width pens visible at one pixel however far the picture
    // is scaled down.
    pen.setWidthF(std::clamp(width, 1.0, 1e5));
    switch (style) {
    case 1: pen.setStyle(Qt::DashLine); break;
    case 2: pen.setStyle(Qt::DotLine); break;
    case 3: pen.setStyle(Qt::DashDotLine); break;
    case 4: pen.setStyle(Qt::DashDotDotLine); break;
    default: pen.setStyle(Qt::SolidLine); break;
    }
    const int cap = S.Pen.PenStyle & 0xF00;
    pen.setCapStyle(cap == 0x100 ? Qt::SquareCap : cap == 0x200 ? Qt::FlatCap : Qt::RoundCap);
    const int join = S.Pen.PenStyle & 0xF000;
    pen.setJoinStyle(join == 0x1000 ? Qt::BevelJoin : join == 0x2000 ? Qt::MiterJoin : Qt::RoundJoin);
    return pen;
}

void TMetafileCanvas::ApplyClip()
{
    // Shapes arrive in target pixels, and setClipRegion reads its region through the current
    // transform, so the identity has to be in place first.
    FPainter.setTransform(QTransform());
    if (S.HasClip)
        FPainter.setClipRegion(S.Clip);
    else
        FPainter.setClipping(false);
}

// Once true it stays true. Running out of time and running out of paint budget in Afford end in
// the same flag.
bool TMetafileCanvas::Spent()
{
    // Players ask after every record; the clock is read now and then.
    if (!FSpent && ++FClockChecks % 64 == 0 && FClock.hasExpired(PlayMilliseconds))
        FSpent = true;
    return FSpent;
}

// To be called before the painting it pays for. A cost that does not fit is not charged but sets
// FSpent, so even cheaper operations are refused afterwards.
bool TMetafileCanvas::Afford(double cost)
{
    if (FSpent)
        return false;
    // The clip's cost is added to each operation because ApplyClip hands the region to the painter
    // again every time.
    const double total = cost + (S.HasClip ? S.ClipCost : 0);
    // Written so that a cost that is not a number spends the budget too.
    if (!(total <= PaintBudget - FPaintCost)) {
        FSpent = true;
        return false;
    }
    FPaintCost += total;
    return true;
}

// Pays for turning a path into a region, so it belongs before the ShapeRegion call.
bool TMetafileCanvas::AffordRegion(const QPainterPath& target)
{
    return Afford(ShapeRegionCost(target, FTarget.rect()));
}

// Counts just the part inside the bitmap: a square from -50 to 50 on a target of 100 x 100 gives
// 2500. An empty or non-finite overlap gives 0.
double TMetafileCanvas::VisibleArea(const QRectF& target) const
{
    const QRectF inside = target.normalized().intersected(QRectF(FTarget.rect()));
    if (!inside.isValid() || !std::isfinite(inside.width()) || !std::isfinite(inside.height()))
        return 0;
    return inside.width() * inside.height();
}

double TMetafileCanvas::BrushCost(const QPainterPath& target, const TObject& brush) const
{
    // Must skip the same brushes as FillTarget, or the budget would not match what is painted.
    if (brush.Kind != TObject::Brush || brush.BrushStyle == 1)
        return 0;
    const double once = FillCost(target, FTarget.size());
    // An opaque hatch fills the background first.
    return brush.BrushStyle == 2 && S.BkMode == 2 ? 2 * once : once;
}

void TMetafileCanvas::FillTarget(const QPainterPath& target, const TObject& brush)
{
    if (brush.Kind != TObject::Brush || brush.BrushStyle == 1)
        return;
    // Qt's hatch patterns paint the lines alone, so in background mode 2 the gaps are coloured by
    // a separate fill beforehand.
    if (brush.BrushStyle == 2) {
        if (S.BkMode == 2)
            FPainter.fillPath(target, S.BkColor);
        FPainter.fillPath(target, QBrush(brush.BrushColor, hatchStyle(brush.Hatch)));
    } else if (brush.BrushStyle == 3 && !brush.Pattern.isNull()) {
        FPainter.fillPath(target, QBrush(brush.Pattern));
    } else {
        // Also reached by a pattern brush whose image is null, which then paints its plain colour.
        FPainter.fillPath(target, brush.BrushColor);
    }
}

void TMetafileCanvas::Measure(const QRectF& target)
{
    // A rectangle that is empty or not finite is left out, so one wild shape cannot spoil the
    // bounds. The first usable one replaces the invalid starting value instead of being united
    // with it.
    if (target.isValid() && std::isfinite(target.left()) && std::isfinite(target.top()) &&
        std::isfinite(target.right()) && std::isfinite(target.bottom()))
        FMeasured = FMeasured.isValid() ? FMeasured.united(target) : target;
}

void TMetafileCanvas::PaintTarget(const QPainterPath& target, bool fill, bool stroke)
{
    if (FMeasuring) {
        // The bounds grow by half the pen width on each side. Without this a horizontal line would
        // have no height and Measure would drop it.
        const double half = stroke && (S.Pen.PenStyle & 0xF) != 5 ? TargetPen().widthF() / 2 : 0;
        Measure(target.controlPointRect().adjusted(-half, -half, half, half));
        return;
    }
    if (S.Rop2 == 11) // R2_NOP
        return;
    const bool drawStroke = stroke && (S.Pen.PenStyle & 0xF) != 5;
    // Fill and outline are charged together, so a shape is drawn complete or not at all.
    const double cost = (fill ? BrushCost(target, S.Brush) : 0) +
                        (drawStroke ? StrokeCost(target, FTarget.size(), TargetPen().widthF()) : 0);
    if (!Afford(cost))
        return;
    ApplyClip();
    if (S.Rop2 == 7)
        FPainter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    else if (S.Rop2 == 6)
        FPainter.setCompositionMode(QPainter::RasterOp_NotDestination);
    if (fill)
        FillTarget(target, S.Brush);
    if (drawStroke) {
        QPen pen = TargetPen();
        // Dashes along lines far beyond the bitmap would be counted out
        // one by one.
        const QRectF bounds = target.controlPointRect();
        if (pen.style() != Qt::SolidLine &&
            (bounds.width() > 1e5 || bounds.height() > 1e5 || !std::isfinite(bounds.width()) || !std::isfinite(bounds.height())))
            pen.setStyle(Qt::SolidLine);
        if (S.Rop2 == 1)
            pen.setColor(Qt::black);
        else if (S.Rop2 == 16)
            pen.setColor(Qt::white);
        FPainter.strokePath(target, pen);
    }
    // SetPixel and FillTargetArea paint without choosing a mode, so SourceOver must be back before
    // the next call.
    FPainter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void TMetafileCanvas::Paint(QPainterPath logical, bool fill, bool stroke)
{
    logical.setFillRule(S.PolyFillWinding ? Qt::WindingFill : Qt::OddEvenFill);
    const QPainterPath target = LogicalToTarget().map(logical);
    // Inside a path bracket nothing is painted. Shapes are stored in target pixels, so transforms
    // set later do not move them, and the whole path takes the fill rule of the shape added last.
    if (S.InPath) {
        S.Path.addPath(target);
        S.Path.setFillRule(logical.fillRule());
        return;
    }
    PaintTarget(target, fill, stroke);
}

void TMetafileCanvas::MoveTo(double x, double y)
{
    // The position stays in logical units and is mapped on use, so a later transform change
    // applies to it, unlike points already in the path.
    S.Position = QPointF(x, y);
    if (S.InPath)
        S.Path.moveTo(LogicalToTarget().map(S.Position));
}

void TMetafileCanvas::LineTo(double x, double y)
{
    const QPointF to(x, y);
    if (S.InPath) {
        // A path opened without a MoveTo begins at the current position, not at the target's
        // corner.
        if (S.Path.elementCount() == 0)
            S.Path.moveTo(LogicalToTarget().map(S.Position));
        S.Path.lineTo(LogicalToTarget().map(to));
    } else {
        QPainterPath path(S.Position);
        path.lineTo(to);
        Paint(path, false, true);
    }
    S.Position = to;
}

void TMetafileCanvas::Polyline(const QPolygonF& points, bool fromCurrent)
{
    if (points.isEmpty())
        return;
    // Going through LineTo moves the current position to the last point and joins the segments to
    // an open path. Outside a path each segment is painted and charged by itself. A polyline with
    // its own start leaves the position alone.
    if (fromCurrent) {
        for (const QPointF& p : points)
            LineTo(p.x(), p.y());
        return;
    }
    QPainterPath path;
    path.addPolygon(points);
    Paint(path, false, true);
}

void TMetafileCanvas::Polygon(const QPolygonF& points)
{
    if (points.size() < 2)
        return;
    QPainterPath path;
    path.addPolygon(points);
    path.closeSubpath();
    Paint(path, true, true);
}

void TMetafileCanvas::PolyPolygon(const std::vector<QPolygonF>& polygons)
{
    // The polygons share one path so that the fill rule works across them: with the odd-even rule,
    // a polygon inside another leaves a hole.
    QPainterPath path;
    for (const QPolygonF& polygon : polygons) {
        path.addPolygon(polygon);
        path.closeSubpath();
    }
    Paint(path, true, true);
}

void TMetafileCanvas::PolyPolyline(const std::vector<QPolygonF>& polylines)
{
    QPainterPath path;
    for (const QPolygonF& polyline : polylines)
        path.addPolygon(polyline);
    Paint(path, false, true);
}

void TMetafileCanvas::PolyBezier(const QPolygonF& points, bool fromCurrent)
{
    QPainterPath path;
    int i = 0;
    if (fromCurrent) {
        path.moveTo(S.Position);
    } else {
        if (points.isEmpty())
            return;
        path.moveTo(points[0]);
        i = 1;
    }
    // Each curve takes two control points and an end point. Seven points with their own start make
    // 1 + 2 * 3, two curves; points short of a full triple are ignored.
    for (; i + 2 < points.size(); i += 3)
        path.cubicTo(points[i], points[i + 1], points[i + 2]);
    // Connecting keeps the curve in the current figure of the open path. Paint would add it as a
    // separate one, and a later fill or close would treat the two apart.
    if (fromCurrent && S.InPath) {
        const QPainterPath target = LogicalToTarget().map(path);
        if (S.Path.elementCount() == 0)
            S.Path.addPath(target);
        else
            S.Path.connectPath(target);
    } else {
        Paint(path, false, true);
    }
    S.Position = path.currentPosition();
}

void TMetafileCanvas::Rectangle(const QRectF& rect)
{
    QPainterPath path;
    // Corners may come in any order, and normalizing makes width and height positive.
    path.addRect(rect.normalized());
    Paint(path, true, true);
}

void TMetafileCanvas::RoundRect(const QRectF& rect, double cornerWidth, double cornerHeight)
{
    QPainterPath path;
    // The corner sizes are full ellipse diameters while Qt takes radii, so 20 becomes 10.
    path.addRoundedRect(rect.normalized(), std::fabs(cornerWidth) / 2, std::fabs(cornerHeight) / 2, Qt::AbsoluteSize);
    Paint(path, true, true);
}

void TMetafileCanvas::Ellipse(const QRectF& rect)
{
    QPainterPath path;
    path.addEllipse(rect.normalized());
    Paint(path, true, true);
}

void TMetafileCanvas::AppendArc(QPainterPath& path, const QRectF& box, const QPointF& start, const QPointF& end,
                                bool moveFirst) const
{
    const QRectF rect = box.normalized();
    const QPointF c = rect.center();
    // The tiny minimum keeps the divisions below defined for a box without width or height.
    const double rx = std::max(rect.width() / 2, 1e-9), ry = std::max(rect.height() / 2, 1e-9);
    // The points only give directions from the centre. Dividing by the radii turns these into Qt's
    // ellipse angles, and y is negated because Qt counts counter-clockwise while y grows
    // downwards. In a 200 x 100 box centred on zero, the point (100, -50) gives 45 degrees.
    const double a0 = std::atan2(-(start.y() - c.y()) / ry, (start.x() - c.x()) / rx) * 180 / M_PI;
    const double a1 = std::atan2(-(end.y() - c.y()) / ry, (end.x() - c.x()) / rx) * 180 / M_PI;
    // Counter-clockwise on the page unless the direction was turned; the
    // same points draw the whole ellipse.
    double sweep = a1 - a0;
    // From 90 to 0 degrees the difference is -90, which becomes 270 counter-clockwise and stays
    // -90 when clockwise.
    if (!S.ArcClockwise) {
        while (sweep <= 0)
            sweep += 360;
    } else {
        while (sweep >= 0)
            sweep -= 360;
    }
    // Without the move, arcTo first draws a straight line from the path's current point to the
    // start of the arc, which pies and continuing arcs need.
    if (moveFirst)
        path.arcMoveTo(rect, a0);
    path.arcTo(rect, a0, sweep);
}

// Kind 2 is a pie closed through the centre, kind 1 a chord closed by a straight line, kind 3 an
// arc joined to the current position, which it then moves. Other kinds are open arcs. Only the two
// closed kinds are filled.
void TMetafileCanvas::Arc(const QRectF& rect, const QPointF& start, const QPointF& end, int kind)
{
    QPainterPath path;
    if (kind == 2) {
        path.moveTo(rect.normalized().center());
        AppendArc(path, rect, start, end, false);
        path.closeSubpath();
    } else if (kind == 3) {
        path.moveTo(S.Position);
        AppendArc(path, rect, start, end, false);
        S.Position = path.currentPosition();
    } else {
        AppendArc(path, rect, start, end, true);
        if (kind == 1)
            path.closeSubpath();
    }
    Paint(path, kind == 1 || kind == 2, true);
}

void TMetafileCanvas::AngleArc(const QPointF& centre, double radius, double startDegrees, double sweepDegrees)
{
    if (!std::isfinite(startDegrees) || !std::isfinite(sweepDegrees))
        return;
    // More than one full turn adds nothing to the drawing, so the sweep is held to 360 degrees
    // either way, and the start is reduced to less than a turn.
    sweepDegrees = std::clamp(sweepDegrees, -360.0, 360.0);
    startDegrees = std::fmod(startDegrees, 360.0);
    const QRectF rect(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // Starting at the current position makes arcTo draw the line that leads to the arc.
    QPainterPath path(S.Position);
    path.arcTo(rect, startDegrees, sweepDegrees);
    Paint(path, false, true);
    S.Position = path.currentPosition();
}

void TMetafileCanvas::SetPixel(double x, double y, std::uint32_t colorRef)
{
    const QPointF p = LogicalToTarget().map(QPointF(x, y));
    if (FMeasuring) {
        Measure(QRectF(p, QSizeF(1, 1)));
        return;
    }
    // A logical pixel grows with the picture, so a scale of 3 paints a 3 x 3 square, but it does
    // not shrink below one target pixel.
    const double s = std::max(1.0, TargetScale());
    const QRectF dot(p.x(), p.y(), s, s);
    if (!Afford(AreaCost(VisibleArea(dot))))
        return;
    ApplyClip();
    FPainter.fillRect(dot, Color(colorRef));
}

// Leaves the painter in the chosen mode, so the caller has to set SourceOver again after drawing.
// A code without a case is drawn as a plain copy.
void TMetafileCanvas::SetRop(std::uint32_t rop)
{
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    switch (rop) {
    case 0x00EE0086: mode = QPainter::RasterOp_SourceOrDestination; break;
    case 0x008800C6: mode = QPainter::RasterOp_SourceAndDestination; break;
    case 0x00660046: mode = QPainter::RasterOp_SourceXorDestination; break;
    case 0x00330008: mode = QPainter::RasterOp_NotSource; break;
    case 0x00440328: mode = QPainter::RasterOp_SourceAndNotDestination; break;
    case 0x001100A6: mode = QPainter::RasterOp_NotSourceAndNotDestination; break;
    case 0x00BB0226: mode = QPainter::RasterOp_NotSourceOrDestination; break;
    case 0x005A0049: mode = QPainter::RasterOp_SourceXorDestination; break;
    case 0x00550009: mode = QPainter::RasterOp_NotDestination; break;
    default: break;
    }
    FPainter.setCompositionMode(mode);
}

void TMetafileCanvas::PatBlt(const QRectF& rect, std::uint32_t rop)
{
    if (S.InPath)
        return;
    QPainterPath logical;
    logical.addRect(rect.normalized());
    const QPainterPath target = LogicalToTarget().map(logical);
    if (FMeasuring) {
        Measure(target.boundingRect());
        return;
    }
    double cost = 0;
    // The codes priced here must match those painted in the switch below; the others paint nothing
    // and cost at most the clip.
    if (rop == 0x005A0049 || rop == 0x00F00021)
        cost = BrushCost(target, S.Brush);
    else if (rop == 0x00000042 || rop == 0x00FF0062 || rop == 0x00550009)
        cost = FillCost(target, FTarget.size());
    if (!Afford(cost))
        return;
    ApplyClip();
    switch (rop) {
    case 0x00000042: FPainter.fillPath(target, Qt::black); break;
    case 0x00FF0062: FPainter.fillPath(target, Qt::white); break;
    case 0x00550009:
        SetRop(rop);
        // This mode inverts what is already there, so the colour is irrelevant and the path just
        // selects the pixels.
        FPainter.fillPath(target, Qt::white);
        break;
    case 0x005A0049:
        SetRop(rop);
        FillTarget(target, S.Brush);
        break;
    case 0x00F00021: FillTarget(target, S.Brush); break;
    default:
        // Other operations need a source, or leave the destination as it
        // is (0x00AA0029).
        break;
    }
    FPainter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void TMetafileCanvas::DrawBitmap(const QRectF& dest, const QImage& image, const QRectF& source, std::uint32_t rop)
{
    if (S.InPath || image.isNull() || source.width() == 0 || source.height() == 0)
        return;
    // Fractional source edges are widened to whole pixels and then cut to the image, so the copy
    // below stays inside it.
    const QRect sourcePixels = source.toAlignedRect().intersected(image.rect());
    if (sourcePixels.isEmpty())
        return;
    // Maps image pixels to the destination and on to the target: 50 source pixels over a width of
    // 100 get a scale of 2. A negative destination width gives a negative scale and mirrors the
    // image.
    const QTransform place = QTransform::fromScale(dest.width() / sourcePixels.width(), dest.height() / sourcePixels.height()) *
                             QTransform::fromTranslate(dest.left(), dest.top()) * LogicalToTarget();
    if (!finite(place))
        return;
    const QRectF covered = place.mapRect(QRectF(0, 0, sourcePixels.width(), sourcePixels.height()));
    if (FMeasuring) {
        Measure(covered);
        return;
    }
    // Charges for the source pixels that are copied as well as the target pixels covered, so a
    // huge image drawn tiny still costs its full size.
    if (!Afford(ImageCost(static_cast<double>(sourcePixels.width()) * sourcePixels.height(), VisibleArea(covered))))
        return;
    // With rop 0 the alpha channel is kept for blending. For other codes the conversion to RGB32
    // drops it, so the raster operation works on opaque colours.
    const QImage part = image.copy(sourcePixels)
                            .convertToFormat(rop == 0 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    ApplyClip();
    SetRop(rop);
    // Has to follow ApplyClip, which resets the transform. Set earlier, the placement would be
    // lost and the clip misplaced.
    FPainter.setTransform(place);
    FPainter.drawImage(QPointF(0, 0), part);
    FPainter.setTransform(QTransform());
    FPainter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void TMetafileCanvas::FillRegion(const QPainterPath& logicalArea, std::uint32_t brushHandle)
{
    if (S.InPath)
        return;
    FillTargetArea(LogicalToTarget().map(logicalArea), brushHandle);
}

// Takes an area already in target pixels, as FrameRegion has one at hand. An unknown brush handle
// paints nothing.
void TMetafileCanvas::FillTargetArea(const QPainterPath& target, std::uint32_t brushHandle)
{
    TObject stock;
    const TObject* brush = nullptr;
    if (brushHandle & StockFlag) {
        stock = stockObject(brushHandle & ~StockFlag);
        brush = &stock;
    } else {
        brush = Object(brushHandle);
    }
    if (!brush || S.InPath)
        return;
    if (!Afford(BrushCost(target, *brush)))
        return;
    ApplyClip();
    FillTarget(target, *brush);
}

void TMetafileCanvas::FrameRegion(const QPainterPath& logicalArea, std::uint32_t brushHandle, double w, double h)
{
    if (S.InPath)
        return;
    // The frame is made of whole pixels, as the region is.
    const QTransform t = LogicalToTarget();
    const auto pixels = [](double value) {
        // At least one pixel keeps a thin frame visible, and the upper limit of 2^26 keeps the
        // cast to int in range.
        return std::isfinite(value) ? static_cast<int>(std::clamp(value, 1.0, double(1 << 26))) : 1;
    };
    // The length of the mapped unit vector also holds under rotation: m11 = 3 and m12 = 4 give 5
    // pixels per unit, so a width of 2 becomes 10.
    const int across = pixels(std::fabs(w) * std::hypot(t.m11(), t.m12()));
    const int down = pixels(std::fabs(h) * std::hypot(t.m21(), t.m22()));
    const QPainterPath target = t.map(logicalArea);
    // Charged before the conversion, because building the region can itself be the expensive part.
    if (!AffordRegion(target))
        return;
    const QRegion region = ShapeRegion(target, FTarget.rect());
    // Shrinking the region takes a few steps of region arithmetic for each
    // doubling of the frame's width and height.
    const double steps = 4 + std::log2(2.0 * across + 1) + std::log2(2.0 * down + 1);
    if (!Afford(steps * RegionCost(region.rectCount())))
        return;
    QPainterPath frame;
    frame.addRegion(RegionFrame(region, across, down));
    // The frame is in target pixels already, so it must not go through FillRegion, which would map
    // it again. The fill is charged separately there.
    FillTargetArea(frame, brushHandle);
}

// Fills with the selected brush and draws no outline, whatever pen is selected.
void TMetafileCanvas::PaintRegion(const QPainterPath& logicalArea)
{
    if (S.InPath)
        return;
    const QPainterPath target = LogicalToTarget().map(logicalArea);
    if (!Afford(BrushCost(target, S.Brush)))
        return;
    ApplyClip();
    FillTarget(target, S.Brush);
}

void TMetafileCanvas::InvertRegion(const QPainterPath& logicalArea)
{
    if (S.InPath)
        return;
    const QPainterPath target = LogicalToTarget().map(logicalArea);
    if (!Afford(FillCost(target, FTarget.size())))
        return;
    ApplyClip();
    // Inverts the pixels under the area, so the same call made twice restores them where edges are
    // not blended. The white below has no influence on the result.
    FPainter.setCompositionMode(QPainter::RasterOp_NotDestination);
    FPainter.fillPath(target, Qt::white);
    FPainter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}
