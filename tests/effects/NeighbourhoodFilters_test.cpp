/*
 * Compares the filters that read neighbouring pixels with plain loops that do the same work one
 * channel at a time. Both sides change a single bitmap in place, so the visiting order is part of
 * the result: some neighbours have already been changed when they are read. The references take
 * their picture by value and leave the caller's noise as it was. The later tests fix what the
 * comparison alone would not explain, such as untouched borders, flat pictures and rounding.
 */
#include <gtest/gtest.h>

#include "EffectsTestSupport.h"
#include "common/TestSupport.h"
#include "effects/Bitmap.h"
#include "effects/EffectFilters.h"
#include "effects/PixelMath.h"

namespace {

// Plain per-pixel references that read and write one bitmap in the visiting
// order, so each neighbour is taken as it stands at that moment.

int Channel(const TBitmap& b, int row, int col, int ch)
{
    // Channel 0 is blue, since pixels are stored blue, green, red in three bytes.
    return b.Scanline(row)[3 * col + ch];
}

void SetChannel(TBitmap& b, int row, int col, int ch, int v)
{
    b.Scanline(row)[3 * col + ch] = static_cast<std::uint8_t>(v);
}

TBitmap LiteralBlurSoft(TBitmap b)
{
    // The outer rows and columns lack a full 3 by 3 window and are skipped, so a picture under
    // three pixels either way comes back unchanged.
    for (int row = 1; row + 1 < b.Height(); ++row)
        for (int col = 1; col + 1 < b.Width(); ++col)
            for (int ch = 0; ch < 3; ++ch) {
                int sum = 0;
                // The window mixes new and old values: the three pixels above and the left one are
                // already blurred, while the pixel itself, the right one and the three below are
                // not.
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        sum += Channel(b, row + dy, col + dx, ch);
                // The sum is at most 9 * 255, so the quotient fits a byte without clamping. The
                // division drops the remainder.
                SetChannel(b, row, col, ch, sum / 9);
            }
    return b;
}

// Row 0 and column 0 have no upper left neighbour and stay as they are. Elsewhere that neighbour
// has already been visited, so past the first inner row and column its sharpened value counts.
TBitmap LiteralSharpen(TBitmap b)
{
    for (int row = 1; row < b.Height(); ++row)
        for (int col = 1; col < b.Width(); ++col)
            for (int ch = 0; ch < 3; ++ch) {
                const int v = Channel(b, row, col, ch);
                const int d = Channel(b, row - 1, col - 1, ch);
                SetChannel(b, row, col, ch, ClampByte(v + (v - d) / 2));
            }
    return b;
}

// A sign of 1 gives Emboss and -1 gives Engrave. With p = 100 and q = 90 the results are 138 and
// 118.
TBitmap LiteralRelief(TBitmap b, int sign)
{
    const int w = b.Width();
    const int h = b.Height();
    // A single row has no row h - 2 to copy from at the end. A single column is returned unchanged
    // too.
    if (w < 2 || h < 2)
        return b;
    for (int row = 0; row <= h - 2; ++row)
        for (int col = 0; col < w; ++col)
            for (int ch = 0; ch < 3; ++ch) {
                const int p = Channel(b, row, col, ch);
                // The row below is still unprocessed, so q is an original value. The last column
                // has no pixel to its lower right and uses the one straight below.
                const int q = Channel(b, row + 1, col < w - 1 ? col + 1 : col, ch);
                SetChannel(b, row, col, ch, ClampByte(sign * (p - q) + 128));
            }
    // The last row has nothing below it, so it repeats the finished row above, shifted one pixel
    // right, with column 0 copied straight down. This has to follow the main loop, which fills row
    // h - 2.
    for (int ch = 0; ch < 3; ++ch) {
        SetChannel(b, h - 1, 0, ch, Channel(b, h - 2, 0, ch));
        for (int j = 1; j < w; ++j)
            SetChannel(b, h - 1, j, ch, Channel(b, h - 2, j - 1, ch));
    }
    return b;
}

struct TSize {
    int w, h;
};

const TSize kSizes[]
    = {{1, 1}, {1, 6}, {6, 1}, {2, 2}, {2, 7}, {7, 2}, {3, 3}, {4, 3}, {5, 8}, {17, 9}, {64, 33}, {131, 5}};

} // namespace

TEST(NeighbourhoodFilters, InPlaceVisitingOrderMatchesPlainReference)
{
    std::uint32_t seed = 1;
    for (const TSize& size : kSizes) {
        const TBitmap noise = NoiseBitmap(size.w, size.h, seed++);
        const std::string where = std::to_string(size.w) + "x" + std::to_string(size.h);

        TBitmap blurred(noise);
        BlurSoft(blurred);
        EXPECT_SAME_BITMAP(blurred, LiteralBlurSoft(noise)) << "BlurSoft " << where;

        TBitmap sharpened(noise);
        Sharpen(sharpened);
        EXPECT_SAME_BITMAP(sharpened, LiteralSharpen(noise)) << "Sharpen " << where;

        TBitmap embossed(noise);
        Emboss(embossed);
        EXPECT_SAME_BITMAP(embossed, LiteralRelief(noise, 1)) << "Emboss " << where;

        TBitmap engraved(noise);
        Engrave(engraved);
        EXPECT_SAME_BITMAP(engraved, LiteralRelief(noise, -1)) << "Engrave " << where;
    }
}

// A blur that read only old values would give 4 here: the left neighbour,
// already blurred to 0 + ..., must be the one that counts.
TEST(BlurSoft, ReadsTheBlurredLeftNeighbourAndRowAbove)
{
    // In a 4 by 3 picture just (1,1) and (1,2) are inner pixels, so the second one shows what it
    // reads from the first.
    TBitmap bitmap = SolidBitmap(4, 3, {0, 0, 0});
    SetPixel(bitmap, 1, 1, {90, 90, 90});
    BlurSoft(bitmap);
    // (1,1): sum 90 -> 10; (1,2): old 90 is gone, left is now 10 -> 10 / 9 = 1
    EXPECT_EQ(PixelAt(bitmap, 1, 1), (Rgb {10, 10, 10}));
    EXPECT_EQ(PixelAt(bitmap, 1, 2), (Rgb {1, 1, 1}));
}

TEST(BlurSoft, BorderRowsAndColumnsAndThinPicturesStay)
{
    for (const TSize& size : kSizes) {
        const TBitmap noise = NoiseBitmap(size.w, size.h, 77);
        TBitmap blurred(noise);
        BlurSoft(blurred);
        for (int row = 0; row < size.h; ++row)
            for (int col = 0; col < size.w; ++col) {
                const bool border = row == 0 || col == 0 || row == size.h - 1 || col == size.w - 1;
                if (border) {
                    ASSERT_EQ(PixelAt(blurred, row, col), PixelAt(noise, row, col))
                        << size.w << "x" << size.h << " at " << row << "," << col;
                }
            }
        if (size.w < 3 || size.h < 3) {
            EXPECT_SAME_BITMAP(blurred, noise) << size.w << "x" << size.h;
        }
    }
}

// Without differences between neighbours the relief is 0 + 128 everywhere, including the copied
// last row, and Sharpen adds nothing. Pictures under two pixels either way keep their colour in
// the relief filters.
TEST(ReliefAndSharpen, FlatPictures)
{
    for (const TSize& size : kSizes) {
        for (const Rgb colour : {Rgb {0, 0, 0}, Rgb {255, 255, 255}, Rgb {17, 200, 93}}) {
            const TBitmap flat = SolidBitmap(size.w, size.h, colour);
            const bool tooThin = size.w < 2 || size.h < 2;
            TBitmap embossed(flat);
            Emboss(embossed);
            EXPECT_SAME_BITMAP(embossed, tooThin ? flat : SolidBitmap(size.w, size.h, {128, 128, 128}))
                << "Emboss " << size.w << "x" << size.h;
            TBitmap engraved(flat);
            Engrave(engraved);
            EXPECT_SAME_BITMAP(engraved, tooThin ? flat : SolidBitmap(size.w, size.h, {128, 128, 128}))
                << "Engrave " << size.w << "x" << size.h;
            TBitmap sharpened(flat);
            Sharpen(sharpened);
            EXPECT_SAME_BITMAP(sharpened, flat) << "Sharpen " << size.w << "x" << size.h;
        }
    }
}

TEST(Sharpen, TruncatesTowardZeroAndClamps)
{
    const struct {
        int v, d, out;
    } cases[] = {
        {100, 103, 99}, // (100 - 103) div 2 = -1, not -2
        {100, 97, 101}, // 3 div 2 = 1
        {250, 200, 255}, // clamped
        {10, 60, 0}, // clamped
    };
    for (const auto& c : cases) {
        // In a 2 by 2 picture (1,1) is the sole pixel Sharpen changes, and its upper left
        // neighbour (0,0) receives d. For 10 against 60 that gives 10 - 25 = -15, clamped to 0.
        TBitmap bitmap = SolidBitmap(
            2, 2, {static_cast<std::uint8_t>(c.v), static_cast<std::uint8_t>(c.v), static_cast<std::uint8_t>(c.v)});
        const auto d = static_cast<std::uint8_t>(c.d);
        SetPixel(bitmap, 0, 0, {d, d, d});
        Sharpen(bitmap);
        EXPECT_EQ(PixelAt(bitmap, 1, 1).r, c.out) << c.v << " against " << c.d;
    }
}
