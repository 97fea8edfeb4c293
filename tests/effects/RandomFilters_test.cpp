/*
 * Tests two filters that pick source pixels at random, without relying on particular random
 * numbers. The input encodes each pixel's position in its colour, so the output shows where a
 * pixel was taken from. Each pixel must come from a permitted place, and over a large enough
 * picture every permitted choice must turn up. Pictures or radii that leave nothing to choose from
 * must come back unchanged.
 */
#include <set>

#include <gtest/gtest.h>

#include "EffectsTestSupport.h"
#include "common/TestSupport.h"
#include "effects/Bitmap.h"
#include "effects/EffectFilters.h"

namespace {

// Pixel (row, col) = (row, col, 77): the colour names where it came from.
TBitmap PositionBitmap(int w, int h)
{
    // Row and column are stored in one byte each, so positions stay distinct up to 256 rows and
    // columns.
    TBitmap bitmap(w, h);
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col)
            SetPixel(bitmap, row, col, {static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(col), 77});
    return bitmap;
}

} // namespace

TEST(Watercolor, EachInnerPixelTakesOneOfItsEightNeighboursAsTheyStood)
{
    const int w = 60;
    const int h = 40;
    const TBitmap old = PositionBitmap(w, h);
    TBitmap painted(old);
    Watercolor(painted);
    std::set<int> used;
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            const Rgb now = PixelAt(painted, row, col);
            // Border pixels lack some of the eight neighbours and must stay as they are. Leaving
            // the loop body here also keeps the reads below inside the picture.
            if (row == 0 || col == 0 || row == h - 1 || col == w - 1) {
                ASSERT_EQ(now, PixelAt(old, row, col)) << "border " << row << "," << col;
                continue;
            }
            // upper three old, left as replaced, right and lower three old
            const Rgb candidates[8] = {
                PixelAt(old, row - 1, col - 1),
                PixelAt(old, row - 1, col),
                PixelAt(old, row - 1, col + 1),
                PixelAt(painted, row, col - 1),
                PixelAt(old, row, col + 1),
                PixelAt(old, row + 1, col - 1),
                PixelAt(old, row + 1, col),
                PixelAt(old, row + 1, col + 1),
            };
            // Two candidates can be equal: the replaced left pixel may itself have taken the pixel
            // above this one, which is candidate 1. The last match wins, so that case is counted
            // as 3.
            int found = -1;
            for (int k = 0; k < 8; ++k)
                if (candidates[k] == now)
                    found = k;
            ASSERT_GE(found, 0) << row << "," << col << " became " << Describe(now);
            used.insert(found);
        }
    // With 58 x 38 = 2204 inner pixels, a neighbour that never turns up points to a choice that
    // cannot be made.
    EXPECT_EQ(used.size(), 8u);
}

TEST(Watercolor, PicturesWithoutInnerPixelsStay)
{
    // An inner pixel needs at least three columns and three rows. 2x9 and 9x2 each fail in one
    // direction, and 0x0 has no pixels at all.
    for (const auto& size : {std::pair<int, int> {2, 9}, {9, 2}, {1, 1}, {0, 0}}) {
        const TBitmap noise = NoiseBitmap(size.first, size.second, 5);
        TBitmap painted(noise);
        Watercolor(painted);
        EXPECT_SAME_BITMAP(painted, noise) << size.first << "x" << size.second;
    }
}

TEST(CanvasOut, TakesEachPixelFromAClippedNonZeroOffset)
{
    const struct {
        // In the 20 x 8 picture with radius 10 every pixel is closer to an edge than the radius
        // allows for, yet it must still be painted, with clipping.
        int w, h, radius;
    } cases[] = {{50, 40, 2}, {5, 5, 2}, {30, 7, 1}, {12, 9, 4}, {40, 30, 3}, {20, 8, 10}};
    for (const auto& c : cases) {
        const TBitmap old = PositionBitmap(c.w, c.h);
        TBitmap painted(old);
        CanvasOut(painted, c.radius);
        std::set<int> colOffsets, rowOffsets;
        for (int row = 0; row < c.h; ++row)
            for (int col = 0; col < c.w; ++col) {
                const Rgb now = PixelAt(painted, row, col);
                ASSERT_EQ(now.b, 77);
                const int sourceRow = now.r;
                const int sourceCol = now.g;
                // the offset is one of -n..-1, +1..+n, clipped to the picture:
                // only clipping at column 0 or W - 1 (row 0 or H - 1) brings it back
                const int dc = sourceCol - col;
                const int dr = sourceRow - row;
                ASSERT_LE(std::abs(dc), c.radius) << row << "," << col;
                ASSERT_LE(std::abs(dr), c.radius) << row << "," << col;
                // With radius 2, an offset of -2 at column 0 is clipped back to 0, but at column 1
                // it still moves by -1.
                if (dc == 0) {
                    ASSERT_TRUE(col == 0 || col == c.w - 1) << "column offset 0 at " << row << "," << col;
                }
                if (dr == 0) {
                    ASSERT_TRUE(row == 0 || row == c.h - 1) << "row offset 0 at " << row << "," << col;
                }
                // This far from the edges nothing is clipped, so the distance found is the offset
                // that was drawn.
                if (col >= c.radius && col < c.w - c.radius)
                    colOffsets.insert(dc);
                if (row >= c.radius && row < c.h - c.radius)
                    rowOffsets.insert(dr);
            }
        // Small pictures have too few unclipped pixels, or none, to show every offset. Radius 2
        // must show -2, -1, 1 and 2, which makes 4.
        if (c.w * c.h >= 200) {
            EXPECT_EQ(colOffsets.size(), static_cast<std::size_t>(2 * c.radius)) << c.w << "x" << c.h;
            EXPECT_EQ(rowOffsets.size(), static_cast<std::size_t>(2 * c.radius)) << c.w << "x" << c.h;
        }
    }
}

TEST(CanvasOut, TooSmallPicturesAndRadiusBelowOneStay)
{
    const struct {
        // A side of 4 is too small with radius 2, while 5 x 5 is painted in the test above. A
        // radius of 0 or less leaves no offset to draw.
        int w, h, radius;
    } cases[] = {{4, 10, 2}, {10, 4, 2}, {4, 4, 2}, {10, 10, 0}, {10, 10, -3}};
    for (const auto& c : cases) {
        const TBitmap noise = NoiseBitmap(c.w, c.h, 9);
        TBitmap painted(noise);
        CanvasOut(painted, c.radius);
        EXPECT_SAME_BITMAP(painted, noise) << c.w << "x" << c.h << " radius " << c.radius;
    }
}
