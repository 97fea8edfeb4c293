/*
 * Checks bilinear resampling of 24-bit pictures by exact pixel comparison, with no tolerance. The
 * larger scaling tests set ResampleBilinear against reference(), a slow formula in 64-bit
 * integers. The part test sets ResampleBilinearPart against a cut from the whole result.
 * Hand-computed pixels cover the small, one-pixel and empty sizes, which the reference cannot take
 * when a destination side is 1.
 */
#include <cstdint>

#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "imaging/ResampleBilinear.h"

namespace {

// The weighted mean written out directly in 64-bit arithmetic, for comparing
// against on sizes where 32-bit sums would overflow.
TBitmap reference(const TBitmap& src, int dw, int dh)
{
    TBitmap dst(dw, dh);
    // Sizes less one, so the first and last pixels of source and destination coincide. Both are
    // divisors below, so dw and dh must be at least 2.
    const std::int64_t w1 = dw - 1, h1 = dh - 1;
    for (int y = 0; y < dh; ++y) {
        const std::int64_t t = y * static_cast<std::int64_t>(src.Height() - 1);
        const std::int64_t r0 = t / h1, fy = h1 - t % h1, r1 = t % h1 ? r0 + 1 : r0;
        for (int x = 0; x < dw; ++x) {
            const std::int64_t u = x * static_cast<std::int64_t>(src.Width() - 1);
            // The remainder gives the weights: shrinking 400 to 128, x = 1 gives u = 399 and w1 =
            // 127, so c0 = 3 with remainder 18, and fx = 109 is the left pixel's share of 127.
            // With no remainder c1 stays at c0, which keeps the last column from reading past the
            // row.
            const std::int64_t c0 = u / w1, fx = w1 - u % w1, c1 = u % w1 ? c0 + 1 : c0;
            for (int ch = 0; ch < 3; ++ch) {
                const std::int64_t p00 = src.Scanline(static_cast<int>(r0))[3 * c0 + ch];
                const std::int64_t p01 = src.Scanline(static_cast<int>(r0))[3 * c1 + ch];
                const std::int64_t p10 = src.Scanline(static_cast<int>(r1))[3 * c0 + ch];
                const std::int64_t p11 = src.Scanline(static_cast<int>(r1))[3 * c1 + ch];
                // The four weights multiplied out: p00 gets fx * fy, p11 gets (w1 - fx) * (h1 -
                // fy), and together they make w1 * h1. Adding half of that rounds to nearest.
                const std::int64_t sum = fx * fy * (p00 - p01 - p10 + p11) + w1 * fy * p01 + h1 * fx * p10 +
                                         (w1 * h1 - h1 * fx - w1 * fy) * p11 + (w1 * h1) / 2;
                dst.Scanline(y)[3 * x + ch] = static_cast<std::uint8_t>(sum / (w1 * h1));
            }
        }
    }
    return dst;
}


// A zoomed view paints only what shows: every part must be exactly the same
// pixels as the whole picture resampled at once, enlarged or reduced.
TEST(ResampleBilinear, PartsMatchTheWholeResampledPicture)
{
    const TBitmap src = NoiseBitmap(37, 23, 7);
    const struct {
        int fullW, fullH, left, top, w, h;
    } cases[] = {
        {150, 90, 0, 0, 150, 90},   // the whole of it
        {150, 90, 40, 17, 31, 29},  // enlarged, inside
        {150, 90, 149, 89, 1, 1},   // the last pixel
        {20, 12, 5, 3, 10, 6},      // reduced
        {37, 23, 10, 10, 5, 5},     // same size
    };
    for (const auto& c : cases) {
        TBitmap whole(c.fullW, c.fullH);
        ResampleBilinear(whole, src);
        TBitmap part(c.w, c.h);
        ResampleBilinearPart(part, src, c.fullW, c.fullH, c.left, c.top);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                ASSERT_EQ(PixelAt(part, y, x), PixelAt(whole, c.top + y, c.left + x))
                    << c.fullW << "x" << c.fullH << " at " << x << "," << y;
    }
    // A part reaching outside the full size is refused as black.
    TBitmap outside = SolidBitmap(4, 4, {9, 9, 9});
    // Columns 8 to 11 are asked of a picture 10 wide. The grey fill beforehand shows that the
    // black is really written.
    ResampleBilinearPart(outside, src, 10, 10, 8, 0);
    EXPECT_EQ(PixelAt(outside, 0, 0), (Rgb{0, 0, 0}));
}

} // namespace

TEST(ResampleBilinear, TwoByTwoIntoThreeByThreeKeepsCornersAndAveragesMiddle)
{
    TBitmap src(2, 2);
    // Coordinates are row, then column. The reds add up to 351, so the middle is (351 + 2) / 4 =
    // 88, where plain truncation would give 87.
    SetPixel(src, 0, 0, {0, 10, 255});
    SetPixel(src, 0, 1, {100, 11, 0});
    SetPixel(src, 1, 0, {50, 12, 255});
    SetPixel(src, 1, 1, {201, 13, 1});
    TBitmap dst(3, 3);
    ResampleBilinear(dst, src);
    EXPECT_EQ(PixelAt(dst, 0, 0), PixelAt(src, 0, 0));
    EXPECT_EQ(PixelAt(dst, 0, 2), PixelAt(src, 0, 1));
    EXPECT_EQ(PixelAt(dst, 2, 0), PixelAt(src, 1, 0));
    EXPECT_EQ(PixelAt(dst, 2, 2), PixelAt(src, 1, 1));
    // (p00 + p01 + p10 + p11 + 2) div 4 per channel
    EXPECT_EQ(PixelAt(dst, 1, 1), (Rgb{(0 + 100 + 50 + 201 + 2) / 4, (10 + 11 + 12 + 13 + 2) / 4, (255 + 255 + 1 + 2) / 4}));
}

TEST(ResampleBilinear, SameSizeCopiesUnchangedAndLeavesSourceAlone)
{
    const TBitmap src = NoiseBitmap(37, 23, 7);
    const TBitmap before = src;
    TBitmap dst(37, 23);
    // With equal sizes each position divides without remainder, so no neighbour is mixed in.
    ResampleBilinear(dst, src);
    EXPECT_TRUE(SamePixels(dst, src));
    EXPECT_TRUE(SamePixels(src, before));
}

TEST(ResampleBilinear, MatchesReferenceWhenShrinkingAndEnlarging)
{
    const struct { int sw, sh, dw, dh; } cases[] = {
        {400, 300, 128, 96}, {400, 300, 80, 60}, {13, 7, 64, 50}, {64, 50, 13, 7}, {1, 9, 5, 3}, {9, 1, 4, 6}};
    for (const auto& c : cases) {
        const TBitmap src = NoiseBitmap(c.sw, c.sh, static_cast<std::uint32_t>(c.sw * c.dh));
        TBitmap dst(c.dw, c.dh);
        ResampleBilinear(dst, src);
        EXPECT_TRUE(SamePixels(dst, reference(src, c.dw, c.dh)))
            << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh;
    }
}

TEST(ResampleBilinear, StaysExactBeyondThe32BitBound)
{
    // W1 * H1 = 4999 * 3999 = 19,991,001 > 16,810,048.
    const TBitmap src = NoiseBitmap(640, 480, 3);
    // A channel sum can reach 255 * W1 * H1 plus half of W1 * H1. At 16,810,048 that is
    // 4,294,967,264, just within unsigned 32 bits; here it is over 5 thousand million.
    TBitmap dst(5000, 4000);
    ResampleBilinear(dst, src);
    EXPECT_TRUE(SamePixels(dst, reference(src, 5000, 4000)));
}

TEST(ResampleBilinear, OnePixelDestinationsAndEmptySourcesAreGuarded)
{
    const TBitmap src = NoiseBitmap(9, 5, 11);
    TBitmap single(1, 1);
    ResampleBilinear(single, src);
    EXPECT_EQ(PixelAt(single, 0, 0), PixelAt(src, 2, 4)) << "the middle pixel";

    TBitmap column(1, 5);
    ResampleBilinear(column, src);
    for (int y = 0; y < 5; ++y)
        EXPECT_EQ(PixelAt(column, y, 0), PixelAt(src, y, 4));

    // The single row comes from the middle source row, 2 of 0 to 4, while the columns still run
    // from end to end.
    TBitmap row(3, 1);
    ResampleBilinear(row, src);
    EXPECT_EQ(PixelAt(row, 0, 0), PixelAt(src, 2, 0));
    EXPECT_EQ(PixelAt(row, 0, 2), PixelAt(src, 2, 8));

    TBitmap dst = SolidBitmap(4, 4, {7, 7, 7});
    ResampleBilinear(dst, TBitmap());
    EXPECT_EQ(PixelAt(dst, 3, 3), (Rgb{0, 0, 0}));

    TBitmap empty;
    ResampleBilinear(empty, src);
    EXPECT_TRUE(empty.Empty());
}
