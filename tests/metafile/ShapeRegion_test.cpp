// Shapes as the whole pixels they cover, and the frames of regions: the
// metafile player's clips and FRAMERGN.
#include <gtest/gtest.h>

#include "metafile/RasterCost.h"
#include "metafile/ShapeRegion.h"

namespace {

// The rectangles of a QRegion do not overlap, so adding up their areas counts no pixel twice. An
// empty region gives 0.
int pixelCount(const QRegion& region)
{
    int count = 0;
    for (const QRect& rect : region)
        count += rect.width() * rect.height();
    return count;
}

TEST(ShapeRegion, ARectangleCoversThePixelsBetweenItsRoundedEdges)
{
    const QRect bitmap(0, 0, 100, 100);
    struct Case {
        QRectF Shape;
        QRect Pixels;
    };
    // The edges are rounded, not the size: 10.4 and 40.4 become 10 and 40, while 20.6 and 60.6
    // become 21 and 61. The oversized shape is cut to -1 up to 101, which is 102 pixels each way.
    // An invalid QRect stands for an empty region.
    const Case cases[] = {
        {QRectF(10, 20, 30, 40), QRect(10, 20, 30, 40)},
        {QRectF(10.4, 20.6, 30, 40), QRect(10, 21, 30, 40)},
        {QRectF(-50, -50, 500, 500), QRect(-1, -1, 102, 102)}, // cut to the bitmap and a pixel around
        {QRectF(200, 200, 10, 10), QRect()},
    };
    for (const Case& c : cases) {
        QPainterPath path;
        path.addRect(c.Shape);
        EXPECT_EQ(ShapeRegion(path, bitmap), c.Pixels.isValid() ? QRegion(c.Pixels) : QRegion());
        EXPECT_LT(ShapeRegionCost(path, bitmap), AreaCost(100)) << "a rectangle is not rasterised";
    }
}

TEST(ShapeRegion, OtherShapesCoverThePixelsTheyFillAtLeastHalf)
{
    QPainterPath triangle;
    triangle.moveTo(0, 0);
    triangle.lineTo(100, 0);
    triangle.lineTo(0, 100);
    triangle.closeSubpath();
    // The slanted edge is x + y = 100. Pixel (48, 50) has its centre at 48.5 + 50.5 = 99, inside;
    // (51, 50) has it at 102, outside. 4950 pixels lie wholly inside and 100 are cut in half, so
    // the count may be 4950 or 5050 depending on how those fall.
    const QRegion region = ShapeRegion(triangle, QRect(0, 0, 100, 100));
    EXPECT_TRUE(region.contains(QPoint(10, 10)));
    EXPECT_TRUE(region.contains(QPoint(48, 50)));
    EXPECT_FALSE(region.contains(QPoint(51, 50)));
    EXPECT_FALSE(region.contains(QPoint(90, 90)));
    EXPECT_NEAR(pixelCount(region), 5000, 100);
    // Odd-even: a ring.
    QPainterPath ring;
    ring.addRect(QRectF(0, 0, 100, 100));
    ring.addRect(QRectF(25, 25, 50, 50));
    // Both rectangles run the same way round, so a winding fill would cover the hole as well.
    ring.setFillRule(Qt::OddEvenFill);
    const QRegion hollow = ShapeRegion(ring, QRect(0, 0, 100, 100));
    EXPECT_EQ(hollow, QRegion(0, 0, 100, 100).subtracted(QRegion(25, 25, 50, 50)));
}

TEST(ShapeRegion, AFrameIsTheRegionsBorderOfTheGivenWidthAndHeight)
{
    struct Case {
        QRegion Region;
        int Width, Height;
        int Pixels;
    };
    const QRegion square(0, 0, 10, 10);
    const QRegion twoSquares = square.united(QRegion(20, 0, 10, 10));
    // The expected count is the region less what remains after taking the width off left and right
    // and the height off top and bottom: 2 and 3 leave 6 x 4 of the 10 x 10 square, so the frame
    // has 76 pixels.
    const Case cases[] = {
        {square, 1, 1, 100 - 8 * 8},
        {square, 2, 3, 100 - 6 * 4},
        {square, 5, 5, 100},          // nothing inside is left
        {square, 1000000, 1, 100},    // far wider than the region
        {twoSquares, 2, 2, 2 * (100 - 6 * 6)}, // the gap between them is outside
        {QRegion(), 3, 3, 0},
    };
    for (const Case& c : cases) {
        const QRegion frame = RegionFrame(c.Region, c.Width, c.Height);
        EXPECT_EQ(pixelCount(frame), c.Pixels) << c.Width << "x" << c.Height;
        // The count alone would also accept a frame of the right size that strays outside the
        // region.
        EXPECT_EQ(frame.subtracted(c.Region), QRegion()) << "the frame lies inside the region";
    }
}

} // namespace
