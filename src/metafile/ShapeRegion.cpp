#include "metafile/ShapeRegion.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include <QImage>
#include <QPainter>

#include "metafile/RasterCost.h"

namespace {

// A pixel is in the shape when the shape covers at least half of it.
constexpr uchar Inside = 128;

// The pixels of mask (placed at origin) that are inside, as a region: the
// runs of each row, rows with the same runs as the row above joined into
// one band. Its bounding box when that would take more than MaxRegionRects
// rectangles.
QRegion maskRegion(const QImage& mask, const QPoint& origin)
{
    std::vector<QRect> rects;
    std::size_t bandStart = 0; // first rectangle of the band above
    std::size_t bandSize = 0;
    QRect bounds;
    for (int y = 0; y < mask.height(); ++y) {
        const uchar* row = mask.constScanLine(y);
        const std::size_t rowStart = rects.size();
        for (int x = 0; x < mask.width();) {
            if (row[x] < Inside) {
                ++x;
                continue;
            }
            const int first = x;
            while (x < mask.width() && row[x] >= Inside)
                ++x;
            rects.emplace_back(origin.x() + first, origin.y() + y, x - first, 1);
            if (rects.size() > static_cast<std::size_t>(MaxRegionRects))
                return QRegion(QRect(origin, mask.size()));
        }
        const std::size_t rowSize = rects.size() - rowStart;
        bool same = rowSize == bandSize && rowSize > 0 && rects[bandStart].bottom() == origin.y() + y - 1;
        for (std::size_t i = 0; same && i < rowSize; ++i)
            same = rects[bandStart + i].left() == rects[rowStart + i].left() &&
                   rects[bandStart + i].right() == rects[rowStart + i].right();
        if (same) {
            for (std::size_t i = 0; i < rowSize; ++i)
                rects[bandStart + i].setBottom(origin.y() + y);
            rects.resize(rowStart);
        } else {
            bandStart = rowStart;
            bandSize = rowSize;
        }
    }
    QRegion region;
    if (!rects.empty())
        region.setRects(rects.data(), static_cast<int>(rects.size()));
    return region;
}

// The pixels of region whose neighbours up to by pixels away on either side
// (along x, or along y) are all in it too. The run of pixels that must be in
// it doubles with every step.
QRegion shrunk(const QRegion& region, int by, bool alongX)
{
    const auto moved = [&](const QRegion& r, int step) {
        return alongX ? r.translated(-step, 0) : r.translated(0, -step);
    };
    // start holds the pixels that begin a run of length pixels within region.
    QRegion start = region;
    const long long wanted = 2LL * by + 1;
    long long length = 1;
    while (length < wanted && !start.isEmpty()) {
        const int step = static_cast<int>(std::min(length, wanted - length));
        start = start.intersected(moved(start, step));
        length += step;
    }
    return alongX ? start.translated(by, 0) : start.translated(0, by);
}

// The rectangle a path of one closed axis-aligned rectangle outlines (as a
// clip rectangle or a region's single rectangle), or an empty one.
QRectF outlinedRect(const QPainterPath& path)
{
    if (path.elementCount() != 5 || !path.elementAt(0).isMoveTo())
        return QRectF();
    QPointF corner[5];
    for (int i = 0; i < 5; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (i > 0 && !e.isLineTo())
            return QRectF();
        corner[i] = QPointF(e.x, e.y);
    }
    if (corner[4] != corner[0])
        return QRectF();
    const auto across = [&](int i) { return corner[i].y() == corner[i + 1].y(); };
    const auto down = [&](int i) { return corner[i].x() == corner[i + 1].x(); };
    if (!(across(0) && down(1) && across(2) && down(3)) && !(down(0) && across(1) && down(2) && across(3)))
        return QRectF();
    return QRectF(corner[0], corner[2]).normalized();
}

} // namespace

QRect ShapeArea(const QPainterPath& path, const QRect& bitmap)
{
    const QRectF box = path.controlPointRect();
    if (path.isEmpty() || !std::isfinite(box.left()) || !std::isfinite(box.right()) || !std::isfinite(box.top()) ||
        !std::isfinite(box.bottom()))
        return QRect();
    const QRectF inside = box.intersected(QRectF(bitmap.adjusted(-1, -1, 1, 1)));
    return inside.isValid() ? inside.toAlignedRect() : QRect();
}

double ShapeRegionCost(const QPainterPath& path, const QRect& bitmap)
{
    if (outlinedRect(path).isValid())
        return RegionCost(1);
    const QRect area = ShapeArea(path, bitmap);
    // The mask is made, cleared, filled and read back.
    return FillCost(path, bitmap.size()) + 4 * AreaCost(static_cast<double>(area.width()) * area.height());
}

QRegion ShapeRegion(const QPainterPath& path, const QRect& bitmap)
{
    const QRect area = ShapeArea(path, bitmap);
    if (area.isEmpty())
        return QRegion();
    // A rectangle covers at least half of the pixels between its rounded
    // edges: no need to rasterise it.
    const QRectF rect = outlinedRect(path);
    if (rect.isValid() && rect.width() > 0 && rect.height() > 0) {
        const QRectF around = QRectF(bitmap.adjusted(-1, -1, 1, 1));
        const QRectF inside = rect.intersected(around);
        if (!inside.isValid())
            return QRegion();
        const QRect pixels(QPoint(static_cast<int>(std::lround(inside.left())), static_cast<int>(std::lround(inside.top()))),
                           QPoint(static_cast<int>(std::lround(inside.right())) - 1,
                                  static_cast<int>(std::lround(inside.bottom())) - 1));
        return pixels.isValid() ? QRegion(pixels) : QRegion();
    }
    try {
        QImage mask(area.size(), QImage::Format_Grayscale8);
        if (mask.isNull())
            return QRegion(area);
        mask.fill(0);
        {
            QPainter painter(&mask);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.translate(-area.topLeft());
            painter.fillPath(path, Qt::white);
        }
        return maskRegion(mask, area.topLeft());
    } catch (const std::bad_alloc&) {
        return QRegion(area);
    }
}

QRegion RegionFrame(const QRegion& region, int width, int height)
{
    const QRect box = region.boundingRect();
    // A frame at least as wide as the region is the whole region.
    const int w = std::clamp(width, 1, box.width() + 1);
    const int h = std::clamp(height, 1, box.height() + 1);
    const QRegion inner = shrunk(shrunk(region, w, true), h, false);
    return BoundedRegion(region.subtracted(inner));
}

QRegion BoundedRegion(const QRegion& region)
{
    return region.rectCount() > MaxRegionRects ? QRegion(region.boundingRect()) : region;
}
