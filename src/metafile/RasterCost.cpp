#include "metafile/RasterCost.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The antialiasing rasteriser keeps, for every row of the bitmap, a list of
// the cells that edges leave coverage in, sorted by column, and finds each
// new cell by walking that list from its start. A row that many edges cross
// therefore costs the product of its records and its distinct cells: this is
// what makes a polygon of thousands of long edges take minutes. Each edge
// records about one cell per row it crosses, more when it runs sideways (at
// most one per sub-pixel step of its height, 256 a row), and it is walked
// cell by cell along its whole length, outside the bitmap too (only a
// shape reaching beyond 2^23 pixels is cut to the bitmap first).
//
// The cells live in a small pool: when a band of rows holds more cells than
// the pool, the band is halved and drawn again from the start, every edge
// that crosses it walked row by row once more. The pool grows only until
// the fullest single row fits, so a bitmap whose rows all hold many cells
// is drawn a row or two at a time, and long edges are walked once per band.
constexpr double SubPixelsPerRow = 256;
constexpr double CoordinateLimit = double(1 << 23);
constexpr double PoolCells = 340;

// Weights, in rough nanoseconds, measured on the rasteriser of Qt 6.
constexpr double PerPixel = 1;       // filling the inside
constexpr double PerListStep = 16;   // one step of a row's cell list
constexpr double PerRecord = 8;      // one cell with coverage
constexpr double PerCellWalked = 2;  // one cell passed on an edge's way
constexpr double PerRowWalked = 32;  // one row of an edge walked in one band
constexpr double PerSegment = 32;    // an edge's own set-up
constexpr double PerGlyph = 2000;    // laying out and drawing one character
constexpr double PerSmoothPixel = 4; // a pixel of a picture drawn smoothly
constexpr double PerRegionRect = 16; // a rectangle of a clip region

// Rows are gathered into at most this many slices, so that the estimate
// needs little memory whatever the bitmap's height.
constexpr int MaxSlices = 8192;

class TRowLoad {
public:
    TRowLoad(const QSize& area, double halfWidth, int copies, bool cutToArea)
        : FWidth(std::max(1, area.width())), FHeight(std::max(1, area.height())), FHalfWidth(halfWidth),
          FCopies(copies), FLongest(cutToArea ? FWidth + 2.0 : 2 * CoordinateLimit)
    {
        FSliceRows = (FHeight + MaxSlices - 1) / MaxSlices;
        FSlices = (FHeight + FSliceRows - 1) / FSliceRows;
        FSteps.assign(static_cast<std::size_t>(FSlices) + 1, 0.0);
        FEnds.assign(static_cast<std::size_t>(FSlices), 0.0);
    }

    void AddSegment(const QPointF& a, const QPointF& b)
    {
        FSegments += FCopies;
        if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) || !std::isfinite(b.y()))
            return;
        const double dy = std::fabs(b.y() - a.y());
        const double dx = std::min(std::fabs(b.x() - a.x()), FLongest);
        const double top = std::min(a.y(), b.y()) - FHalfWidth;
        const double bottom = std::max(a.y(), b.y()) + FHalfWidth;
        if (bottom < 0 || top >= FHeight)
            return;
        const double inTop = std::max(top, 0.0);
        const double inBottom = std::min(bottom, static_cast<double>(FHeight));
        const double spanned = bottom - top;
        const double share = spanned > 0 ? (inBottom - inTop) / spanned : 1.0;
        const double rows = inBottom - inTop + 1;
        FCellsWalked += FCopies * (share * dx + rows);
        FRowsWalked += FCopies * rows;
        FRowsWalkedSquared += FCopies * rows * rows;
        const auto firstRow = static_cast<long long>(std::floor(inTop));
        const auto lastRow = std::min(static_cast<long long>(FHeight) - 1, static_cast<long long>(std::floor(inBottom)));
        // A wide pen's outline spreads the edge's cells over the rows the
        // pen covers.
        const double tall = dy + 2 * FHalfWidth;
        double perRow;
        if (tall < 1) {
            perRow = 1 + std::min({dx, SubPixelsPerRow * tall, static_cast<double>(FWidth)});
        } else {
            perRow = 1 + std::min({dx / tall, SubPixelsPerRow, static_cast<double>(FWidth)});
        }
        AddRows(firstRow, lastRow, perRow * FCopies);
    }

    // Filling the rows' cells and walking their lists.
    double Cost() const
    {
        double records = 0;
        double listSteps = 0;
        double running = 0;
        double fullestRow = 0;
        for (int slice = 0; slice < FSlices; ++slice) {
            running += FSteps[static_cast<std::size_t>(slice)];
            const int rows = std::min(FSliceRows, FHeight - slice * FSliceRows);
            const double total = running * rows + FEnds[static_cast<std::size_t>(slice)];
            const double perRow = total / rows;
            records += total;
            fullestRow = std::max(fullestRow, perRow);
            listSteps += rows * perRow * std::min(perRow, static_cast<double>(FWidth)) / 2;
        }
        // An edge of r rows crosses about 1 + r / (rows of a band) bands.
        const double bands = std::max(1.0, records / std::max(PoolCells, fullestRow));
        const double rowsWalked = FRowsWalked + FRowsWalkedSquared * bands / FHeight;
        return PerListStep * listSteps + PerRecord * records + PerCellWalked * FCellsWalked +
               PerRowWalked * rowsWalked + PerSegment * FSegments;
    }

private:
    // Adds amount to every row from first to last.
    void AddRows(long long first, long long last, double amount)
    {
        if (last < first)
            return;
        const long long firstSlice = first / FSliceRows;
        const long long lastSlice = last / FSliceRows;
        if (firstSlice == lastSlice) {
            FEnds[static_cast<std::size_t>(firstSlice)] += amount * static_cast<double>(last - first + 1);
            return;
        }
        FEnds[static_cast<std::size_t>(firstSlice)] += amount * static_cast<double>((firstSlice + 1) * FSliceRows - first);
        FEnds[static_cast<std::size_t>(lastSlice)] += amount * static_cast<double>(last - lastSlice * FSliceRows + 1);
        FSteps[static_cast<std::size_t>(firstSlice + 1)] += amount;
        FSteps[static_cast<std::size_t>(lastSlice)] -= amount;
    }

    int FWidth;
    int FHeight;
    double FHalfWidth;
    int FCopies;
    // The longest way an edge is walked across.
    double FLongest;
    int FSliceRows = 1;
    int FSlices = 1;
    // Per band: the change of the per-row amount that whole bands get, and
    // the amounts of the partly covered bands at the ends of a segment.
    std::vector<double> FSteps;
    std::vector<double> FEnds;
    double FCellsWalked = 0;
    double FRowsWalked = 0;
    double FRowsWalkedSquared = 0;
    double FSegments = 0;
};

// Every edge of the path, each subpath closed as a fill closes it; a curve
// by its control polygon, which crosses the rows its curve crosses.
template <typename TVisit> void forEachEdge(const QPainterPath& path, bool close, TVisit visit)
{
    QPointF start, last;
    bool open = false;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QPointF p(e.x, e.y);
        if (e.isMoveTo()) {
            if (open && close && last != start)
                visit(last, start);
            start = p;
            open = true;
        } else if (open) {
            visit(last, p);
        } else {
            start = p;
            open = true;
        }
        last = p;
    }
    if (open && close && last != start)
        visit(last, start);
}

double insideArea(const QPainterPath& path, const QSize& area, double grow)
{
    const QRectF box = path.controlPointRect().adjusted(-grow, -grow, grow, grow);
    if (!std::isfinite(box.left()) || !std::isfinite(box.right()) || !std::isfinite(box.top()) ||
        !std::isfinite(box.bottom()))
        return static_cast<double>(area.width()) * area.height();
    const QRectF inside = box.intersected(QRectF(0, 0, area.width(), area.height()));
    return inside.isValid() ? inside.width() * inside.height() : 0.0;
}

double edgeCost(const QPainterPath& path, const QSize& area, double halfWidth, int copies, bool close)
{
    const QRectF box = path.controlPointRect();
    const bool cutToArea = !(box.left() >= -CoordinateLimit && box.right() <= CoordinateLimit &&
                             box.top() >= -CoordinateLimit && box.bottom() <= CoordinateLimit);
    TRowLoad load(area, halfWidth, copies, cutToArea);
    forEachEdge(path, close, [&](const QPointF& a, const QPointF& b) { load.AddSegment(a, b); });
    return load.Cost();
}

} // namespace

double FillCost(const QPainterPath& path, const QSize& area)
{
    if (path.isEmpty() || area.isEmpty())
        return PerSegment;
    return PerPixel * insideArea(path, area, 0) + edgeCost(path, area, 0, 1, true);
}

double StrokeCost(const QPainterPath& path, const QSize& area, double penWidth)
{
    if (path.isEmpty() || area.isEmpty())
        return PerSegment;
    if (!(penWidth > 1)) {
        // Thin lines are drawn along their part inside the bitmap.
        double cost = 0;
        forEachEdge(path, false, [&](const QPointF& a, const QPointF& b) {
            const double dx = std::fabs(b.x() - a.x()), dy = std::fabs(b.y() - a.y());
            cost += PerSegment;
            if (std::isfinite(dx) && std::isfinite(dy))
                cost += PerCellWalked * (std::min(dx, static_cast<double>(area.width())) +
                                         std::min(dy, static_cast<double>(area.height())));
        });
        return cost;
    }
    // A wide pen's outline has two long edges along every segment, and the
    // rows it crosses reach half its width beyond the segment.
    const double half = std::min(penWidth, CoordinateLimit) / 2;
    return PerPixel * insideArea(path, area, half) + edgeCost(path, area, half, 2, false);
}

double RegionCost(int rects)
{
    return PerSegment + PerRegionRect * std::max(0, rects);
}

double AreaCost(double pixels)
{
    return PerSegment + PerPixel * std::max(0.0, pixels);
}

double GlyphCost(double glyphs)
{
    return PerSegment + PerGlyph * std::max(0.0, glyphs);
}

double ImageCost(double sourcePixels, double targetPixels)
{
    return PerSegment + PerPixel * std::max(0.0, sourcePixels) + PerSmoothPixel * std::max(0.0, targetPixels);
}
