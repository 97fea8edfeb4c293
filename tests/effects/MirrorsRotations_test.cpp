/*
 * Checks the mirrors and turns in two ways: pixel by pixel against the formula for where each one
 * must land, and by sequences that have to restore the picture or match another operation. The
 * operations work in place, so each test keeps the noise picture constant and changes copies.
 * Sizes are given as width and height, but pixels are addressed by row and then column.
 */
#include <gtest/gtest.h>

#include "EffectsTestSupport.h"
#include "common/TestSupport.h"
#include "effects/Adjustments.h"
#include "effects/Bitmap.h"

namespace {

struct TSize {
    int w, h;
};

// Includes sizes around the 32-pixel tiles of the turns and around the
// five-pixel blocks of the mirrors (rows of 11 to 13 pixels are where a row's
// two ends first take whole blocks).
const TSize kSizes[] = {{1, 1}, {1, 7}, {7, 1}, {2, 3},  {3, 3},  {5, 4},   {6, 2},   {10, 3},  {11, 2},
                        {12, 3}, {13, 1}, {16, 2}, {17, 3}, {23, 2}, {31, 33}, {32, 32}, {33, 65}, {70, 9}};

std::string Name(const TSize& s)
{
    return std::to_string(s.w) + "x" + std::to_string(s.h);
}

} // namespace

TEST(Mirrors, MovePixelsAcrossTheMiddle)
{
    for (const TSize& size : kSizes) {
        const TBitmap noise = NoiseBitmap(size.w, size.h, 31);
        TBitmap horz(noise);
        HorzMirror(horz);
        TBitmap vert(noise);
        VertMirror(vert);
        for (int row = 0; row < size.h; ++row)
            for (int col = 0; col < size.w; ++col) {
                // In a row of five, column 0 takes the pixel of column 4 and the middle column 2
                // keeps its own.
                ASSERT_EQ(PixelAt(horz, row, col), PixelAt(noise, row, size.w - 1 - col)) << Name(size);
                ASSERT_EQ(PixelAt(vert, row, col), PixelAt(noise, size.h - 1 - row, col)) << Name(size);
            }
        // The picture is already mirrored once, so this second mirror must undo the first.
        HorzMirror(horz);
        EXPECT_SAME_BITMAP(horz, noise) << "two horizontal mirrors, " << Name(size);
        VertMirror(vert);
        EXPECT_SAME_BITMAP(vert, noise) << "two vertical mirrors, " << Name(size);
    }
}

TEST(Rotations, PixelPlacesAndSizes)
{
    for (const TSize& size : kSizes) {
        const TBitmap noise = NoiseBitmap(size.w, size.h, 32);
        TBitmap left(noise);
        Levorotation90(left);
        TBitmap right(noise);
        Dextrorotation90(right);
        TBitmap half(noise);
        Rotate180(half);
        // Sizes are asserted before pixels, because the loops below index the turned pictures by
        // swapped sides and would read outside a picture that had kept its old ones.
        ASSERT_EQ(left.Width(), size.h);
        ASSERT_EQ(left.Height(), size.w);
        ASSERT_EQ(right.Width(), size.h);
        ASSERT_EQ(right.Height(), size.w);
        for (int x = 0; x < size.w; ++x)
            for (int y = 0; y < size.h; ++y) {
                // Here x counts the rows of the turned picture. For a source 2 wide and 3 high,
                // row 0 of the left turn is source column 1, read from top to bottom.
                ASSERT_EQ(PixelAt(left, x, y), PixelAt(noise, y, size.w - 1 - x)) << Name(size);
                // The right turn sends the source's top left pixel to the end of row 0: with
                // height 3, pixel (0,0) lands at row 0, column 2.
                ASSERT_EQ(PixelAt(right, x, size.h - 1 - y), PixelAt(noise, y, x)) << Name(size);
                ASSERT_EQ(PixelAt(half, y, x), PixelAt(noise, size.h - 1 - y, size.w - 1 - x)) << Name(size);
            }
    }
}

TEST(Rotations, RoundTripsRestoreThePicture)
{
    for (const TSize& size : kSizes) {
        const TBitmap noise = NoiseBitmap(size.w, size.h, 33);
        // The sides swap on each turn, so 1 by 7 passes through 7 by 1 and must be back after the
        // fourth.
        TBitmap four(noise);
        for (int i = 0; i < 4; ++i)
            Dextrorotation90(four);
        EXPECT_SAME_BITMAP(four, noise) << "four right turns, " << Name(size);
        TBitmap there(noise);
        Levorotation90(there);
        Dextrorotation90(there);
        EXPECT_SAME_BITMAP(there, noise) << "left then right, " << Name(size);
        TBitmap twice(noise);
        Rotate180(twice);
        Rotate180(twice);
        EXPECT_SAME_BITMAP(twice, noise) << "two half turns, " << Name(size);
        // Ties the half turn to the quarter turns, so the operations have to agree with each other
        // and not just undo themselves.
        TBitmap halfByQuarters(noise);
        Levorotation90(halfByQuarters);
        Levorotation90(halfByQuarters);
        TBitmap half(noise);
        Rotate180(half);
        EXPECT_SAME_BITMAP(half, halfByQuarters) << Name(size);
    }
}

// With nine pixels, swapping opposite pairs leaves one over: row and column 1 map to 2 - 1 = 1, so
// the centre must keep its value.
TEST(Rotations, HalfTurnKeepsTheCentreOfAnOddSquare)
{
    const TBitmap noise = NoiseBitmap(3, 3, 34);
    TBitmap half(noise);
    Rotate180(half);
    EXPECT_EQ(PixelAt(half, 1, 1), PixelAt(noise, 1, 1));
}

TEST(MirrorsRotations, EmptyPicturesStayEmpty)
{
    // One zero side is enough to make a picture empty, and a turn must not give it any pixels.
    for (const TSize& size : {TSize {0, 0}, TSize {0, 5}, TSize {5, 0}}) {
        for (void (*op)(TBitmap&) : {HorzMirror, VertMirror, Levorotation90, Dextrorotation90, Rotate180}) {
            TBitmap bitmap(size.w, size.h);
            op(bitmap);
            EXPECT_TRUE(bitmap.Empty());
        }
    }
}
