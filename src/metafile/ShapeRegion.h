// Shapes as the pixels they cover, for the metafile player's clipping and
// region frames: a device context's clip is a region (a set of whole
// pixels), and regions combine in time proportional to their rectangles,
// where combining outlines (QPainterPath's boolean operations) takes minutes
// for a shape whose edges cross each other thousands of times. A shape
// becomes a region by being rasterised, at a cost the caller weighs first.
// Pure functions; any thread.
#pragma once

#include <QPainterPath>
#include <QRect>
#include <QRegion>

// A region is kept to at most this many rectangles; beyond, its bounding
// box stands for it.
constexpr int MaxRegionRects = 1 << 20;

// The part of bitmap (and a pixel around it) that ShapeRegion rasterises
// path in: its bounding box inside that; empty when nothing of it is there.
QRect ShapeArea(const QPainterPath& path, const QRect& bitmap);

// The pixels of bitmap (and a pixel around it) that path (in bitmap pixels)
// covers by its fill rule, at least half of each. A path other than a plain
// rectangle is rasterised into a mask of ShapeArea's size.
QRegion ShapeRegion(const QPainterPath& path, const QRect& bitmap);
// What ShapeRegion costs, in the units of RasterCost.h.
double ShapeRegionCost(const QPainterPath& path, const QRect& bitmap);

// The part of region within width pixels of its left and right edges and
// height pixels of its top and bottom edges: the frame a brush paints
// around a region.
QRegion RegionFrame(const QRegion& region, int width, int height);

// Region, or its bounding box when it holds more than MaxRegionRects
// rectangles.
QRegion BoundedRegion(const QRegion& region);
