// What painting a shape into a bitmap costs, estimated before it is painted,
// so that the metafile player can refuse shapes that would keep it busy for
// minutes. The unit is roughly a nanosecond of rasterising on an ordinary
// machine; the figures are bounds for the worst shapes (thousands of long
// edges crossing every row), generous to ordinary drawings.
// Pure functions; any thread.
#pragma once

#include <QPainterPath>
#include <QSize>

// Filling path (in bitmap pixels, curves by their control points) with
// antialiasing into a bitmap of size area.
double FillCost(const QPainterPath& path, const QSize& area);

// Stroking path with a pen penWidth pixels wide; pens of one pixel or less
// are drawn as thin lines, wider ones are filled as the outline of the
// stroke.
double StrokeCost(const QPainterPath& path, const QSize& area, double penWidth);

// Setting a region of this many rectangles as the clip.
double RegionCost(int rects);

// Filling pixels pixels that lie inside the bitmap with a plain colour or
// pattern.
double AreaCost(double pixels);

// Drawing glyphs characters of text, beside the area they cover.
double GlyphCost(double glyphs);

// Drawing a picture of sourcePixels pixels, scaled and turned, onto
// targetPixels pixels of the bitmap.
double ImageCost(double sourcePixels, double targetPixels);
