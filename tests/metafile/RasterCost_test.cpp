// The estimate of what painting a shape costs: the shapes that rasterise
// for minutes (many long edges crossing every row, wide pens along them)
// come out far above a playback's budget, ordinary drawings far below it.
#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "metafile/MetafileCanvas.h"
#include "metafile/RasterCost.h"

namespace {

// addPolygon() only draws lines from point to point; closeSubpath() adds the edge back to the
// first point, so a pen runs along that edge too.
QPainterPath closed(const QPolygonF& polygon)
{
    QPainterPath path;
    path.addPolygon(polygon);
    path.closeSubpath();
    return path;
}

// The fixed seed gives the same polygon on each run. Neighbouring points are independent, so an
// average row is crossed by about a third of the edges: some 10000 crossings in each row for 30000
// points.
QPainterPath randomPolygon(int points, int side)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(0, side);
    QPolygonF polygon;
    for (int i = 0; i < points; ++i)
        polygon << QPointF(coordinate(random), coordinate(random));
    return closed(polygon);
}

// Edges from the top to the bottom, side by side.
QPainterPath verticalZigzag(int points, int side)
{
    QPolygonF polygon;
    // Even points lie at the bottom and odd ones at the top, so each edge of the zigzag crosses
    // all the rows. 3000 points over 1024 pixels put neighbouring edges about a third of a pixel
    // apart. The cast keeps that fraction, which an integer division would drop.
    for (int i = 0; i < points; ++i)
        polygon << QPointF(static_cast<double>(i) * side / points, i % 2 ? 0 : side);
    return closed(polygon);
}

// Many points but little work: 30000 of them on a radius of 500 make edges about a tenth of a
// pixel long, and a row meets the outline only about twice.
QPainterPath circle(int points, double radius, QPointF centre)
{
    QPolygonF polygon;
    for (int i = 0; i < points; ++i) {
        const double angle = 2 * M_PI * i / points;
        polygon << centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
    }
    return closed(polygon);
}

QPainterPath squares(int count, int side)
{
    std::mt19937 random(7);
    // The range stops 20 short of the side so that each 20-pixel square lies wholly inside the
    // picture.
    std::uniform_real_distribution<double> coordinate(0, side - 20);
    QPainterPath path;
    for (int i = 0; i < count; ++i)
        path.addRect(QRectF(coordinate(random), coordinate(random), 20, 20));
    return path;
}

// Taken from the canvas itself, so the bounds in these tests move with the limit that playback
// uses.
constexpr double Budget = TMetafileCanvas::PaintBudget;

TEST(RasterCost, ShapesThatRasteriseForMinutesAreFarOverTheBudget)
{
    struct Case {
        const char* Name;
        double Cost;
    };
    // Measured with Qt 6.4 on a desktop: each takes from 15 s to many minutes.
    const Case cases[] = {
        {"a 30000-point random polygon, 546 pixels", FillCost(randomPolygon(30000, 546), QSize(546, 546))},
        {"3000 vertical edges, 1024 pixels", FillCost(verticalZigzag(3000, 1024), QSize(1024, 1024))},
        {"300 vertical edges, 4096 pixels", FillCost(verticalZigzag(300, 4096), QSize(4096, 4096))},
        {"a 3-pixel pen along 3000 vertical edges", StrokeCost(verticalZigzag(3000, 1024), QSize(1024, 1024), 3)},
        {"a 300-point random polygon, 4096 pixels", FillCost(randomPolygon(300, 4096), QSize(4096, 4096))},
    };
    for (const Case& c : cases)
        EXPECT_GT(c.Cost, Budget) << c.Name;
}

TEST(RasterCost, OrdinaryDrawingsAreFarWithinTheBudget)
{
    struct Case {
        const char* Name;
        double Cost;
    };
    // Each rasterises in well under a tenth of a second.
    QPainterPath whole;
    // 5792 x 5792 is 33547264, just under 2^25 = 33554432: a very large area, but with only two
    // upright edges.
    whole.addRect(QRectF(0, 0, 5792, 5792));
    // Two rows repeat shapes from the expensive table with one thing changed: the zigzag has a pen
    // of 1 instead of 3, and the random polygon is moved a million pixels down, where none of it
    // meets the picture.
    const Case cases[] = {
        {"a rectangle over a picture of 2^25 pixels", FillCost(whole, QSize(5792, 5792))},
        {"a smooth outline of 30000 points", FillCost(circle(30000, 500, QPointF(512, 512)), QSize(1024, 1024))},
        {"300 small squares", FillCost(squares(300, 1024), QSize(1024, 1024))},
        {"a thin pen along 3000 vertical edges", StrokeCost(verticalZigzag(3000, 1024), QSize(1024, 1024), 1)},
        {"a 20-pixel pen around a large circle", StrokeCost(circle(2000, 2000, QPointF(2896, 2896)), QSize(5792, 5792), 20)},
        {"a shape far outside the picture", FillCost(randomPolygon(30000, 546).translated(0, 1e6), QSize(546, 546))},
    };
    // The factor of ten keeps a wide gap between the two groups, so a small change to the estimate
    // cannot carry an ordinary drawing over the limit unnoticed.
    for (const Case& c : cases)
        EXPECT_LT(c.Cost, Budget / 10) << c.Name;
}

TEST(RasterCost, ShapesWithoutNumbersCostNoMoreThanTheirEdges)
{
    QPainterPath path;
    path.moveTo(0, 0);
    path.lineTo(1e300, 1e300);
    path.lineTo(-1e300, 5);
    // The square of 1e300 is beyond the range of a double, so a length worked out carelessly
    // becomes infinite or NaN. A NaN cost would compare false against any budget and so never
    // count as too much.
    const double cost = FillCost(path, QSize(100, 100));
    EXPECT_TRUE(std::isfinite(cost));
    EXPECT_GE(cost, 0);
    EXPECT_TRUE(std::isfinite(StrokeCost(path, QSize(100, 100), 1e300)));
}

} // namespace
