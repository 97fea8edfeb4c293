/*
 * Runs the effects that compute a pixel from its own value, and in one case its position, and
 * compares them with worked cases and with formulas restated here. Single colours pass through a
 * one-pixel bitmap, while ranges of values pass through a ramp, a noise picture or a cube of
 * colours. The filters change their bitmap in place, so most picture tests keep a const source and
 * filter a copy. The source then supplies the expected picture, either through a per-byte lambda
 * or through a literal version of the formula.
 */
#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "EffectsTestSupport.h"
#include "common/TestSupport.h"
#include "effects/Bitmap.h"
#include "effects/EffectFilters.h"
#include "effects/PixelMath.h"

namespace {

// The grey exactly as written: extended-precision products, red and green
// summed first, truncated.
int LiteralGrey(int r, int g, int b)
{
    // The L suffix matters: a plain 0.3 would bring in the rounding error of a double, and the
    // truncation below can turn the smallest error into a whole grey level.
    const long double red = 0.3L * r;
    const long double green = 0.59L * g;
    const long double blue = 0.11L * b;
    // The weights add up to 1, so a grey of 7 should give 7, but the rounded sum falls just short
    // of it and truncation leaves 6, as the named cases expect.
    return static_cast<int>(std::trunc((red + green) + blue));
}

// The cast keeps the low 8 bits, so Grey(-1) is the same as Grey(255).
Rgb Grey(int v)
{
    const auto b = static_cast<std::uint8_t>(v);
    return {b, b, b};
}

// Takes filters that need nothing but the bitmap. BrightDark and Cover have further arguments, so
// their tests build the one-pixel row themselves.
Rgb Apply(void (*filter)(TBitmap&), Rgb pixel)
{
    TBitmap bitmap = RowOf({pixel});
    filter(bitmap);
    return PixelAt(bitmap, 0, 0);
}

} // namespace

TEST(GrayScale, NamedColours)
{
    // For (200, 100, 50) the sum is 60 + 59 + 5.5 = 124.5, which truncates to 124.
    const struct {
        Rgb in;
        int grey;
    } cases[] = {
        {{255, 255, 255}, 255},
        {{100, 100, 100}, 100},
        {{7, 7, 7}, 6},
        {{200, 100, 50}, 124},
        {{0, 0, 0}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Apply(GrayScale, c.in), Grey(c.grey)) << Describe(c.in);
}

TEST(GrayScale, DropsExactly48GreyLevelsByOne)
{
    // One row in which column v holds grey v, so a single call covers all 256 levels.
    TBitmap ramp(256, 1);
    for (int v = 0; v < 256; ++v)
        SetPixel(ramp, 0, v, Grey(v));
    GrayScale(ramp);
    std::set<int> dropped;
    for (int v = 0; v < 256; ++v) {
        const Rgb out = PixelAt(ramp, 0, v);
        // A grey may stay or lose one level, nothing else. At v = 0 the second comparison is with
        // Grey(-1), which is 255, so a black pixel counts as kept.
        ASSERT_TRUE(out == Grey(v) || out == Grey(v - 1)) << v << " became " << Describe(out);
        if (out == Grey(v - 1))
            dropped.insert(v);
    }
    EXPECT_EQ(dropped.size(), 48u);
    // The count alone would accept 48 wrong levels, so some of the expected ones are checked by
    // value.
    for (int v : {7, 14, 15, 21, 27, 28, 30})
        EXPECT_EQ(dropped.count(v), 1u) << v;
}

// The integer form with its table of drops must agree with the extended
// formula on every one of the 2^24 colours.
TEST(GrayScale, EveryColourMatchesTheExtendedPrecisionFormula)
{
    // 4096 x 4096 is exactly 2^24 pixels, one for each colour.
    TBitmap cube(4096, 4096);
    for (int y = 0; y < 4096; ++y) {
        std::uint8_t* p = cube.Scanline(y);
        for (int x = 0; x < 4096; ++x) {
            const std::uint32_t c = static_cast<std::uint32_t>(y) * 4096 + static_cast<std::uint32_t>(x);
            // The pixel number is the colour, with blue in the low byte, and the bytes of a pixel
            // lie in the order blue, green, red. Row 1, column 2 is 4098 = 0x1002, so blue 2,
            // green 16, red 0.
            p[3 * x] = static_cast<std::uint8_t>(c);
            p[3 * x + 1] = static_cast<std::uint8_t>(c >> 8);
            p[3 * x + 2] = static_cast<std::uint8_t>(c >> 16);
        }
    }
    GrayScale(cube);
    // Reporting stops after five mismatches, since a broken table could otherwise print millions
    // of lines. The break leaves just the row; the condition of the outer loop ends the search.
    int mismatches = 0;
    for (int y = 0; y < 4096 && mismatches < 5; ++y) {
        const std::uint8_t* p = cube.Scanline(y);
        for (int x = 0; x < 4096; ++x) {
            const std::uint32_t c = static_cast<std::uint32_t>(y) * 4096 + static_cast<std::uint32_t>(x);
            // The shift binds tighter than the mask, so green is (c >> 8) & 255.
            const int r = static_cast<int>(c >> 16), g = static_cast<int>(c >> 8 & 255), b = static_cast<int>(c & 255);
            const int expected = LiteralGrey(r, g, b);
            if (p[3 * x] != expected || p[3 * x + 1] != expected || p[3 * x + 2] != expected) {
                ADD_FAILURE() << "(" << r << ", " << g << ", " << b << ") gave " << int(p[3 * x]) << ", expected "
                              << expected;
                if (++mismatches >= 5)
                    break;
            }
        }
    }
}

TEST(ReverseColorAndExposure, EveryByteValue)
{
    const TBitmap ramp = ByteRampBitmap();
    TBitmap reversed(ramp);
    ReverseColor(reversed);
    EXPECT_SAME_BITMAP(reversed, MapBytes(ramp, [](int v, int) { return 255 - v; }));
    TBitmap exposed(ramp);
    Exposure(exposed);
    // Just the dark half is reversed, so no result is below 128: 127 becomes 128 and 128 stays.
    EXPECT_SAME_BITMAP(exposed, MapBytes(ramp, [](int v, int) { return v < 128 ? 255 - v : v; }));

    const struct {
        int in, out;
    } exposureCases[] = {{127, 128}, {128, 128}, {0, 255}, {255, 255}};
    for (const auto& c : exposureCases)
        EXPECT_EQ(Apply(Exposure, Grey(c.in)), Grey(c.out)) << c.in;
}

TEST(BrightDark, HalvesWithTiesToEven)
{
    // The results ending in .5 decide the rounding: 5 / 2 = 2.5 goes down to 2, while 7 / 2 = 3.5
    // goes up to 4. Rounding halves away from zero would give 3 for the first.
    const struct {
        int divisor, in, out;
    } cases[] = {
        {2, 1, 0},
        {2, 3, 2},
        {2, 5, 2},
        {2, 255, 128},
        {2, 0, 0},
        {2, 7, 4},
        {2, 254, 127},
        // other divisors go through the formula as written
        {4, 2, 0},
        {4, 6, 2},
        {4, 10, 2},
        {4, 14, 4},
        {3, 255, 85},
        {1, 200, 200},
        // a negative quotient keeps its low 8 bits: Round(-127.5) = -128
        {-2, 255, 128},
    };
    for (const auto& c : cases) {
        TBitmap bitmap = RowOf({Grey(c.in)});
        BrightDark(bitmap, c.divisor);
        EXPECT_EQ(PixelAt(bitmap, 0, 0), Grey(c.out)) << c.in << " / " << c.divisor;
    }
    const TBitmap ramp = ByteRampBitmap();
    TBitmap halved(ramp);
    BrightDark(halved, 2);
    // nearbyint rounds ties to even in the default rounding mode; std::round would turn 0.5 into
    // 1.
    EXPECT_SAME_BITMAP(halved, MapBytes(ramp, [](int v, int) { return static_cast<int>(std::nearbyint(v / 2.0L)); }));
}

TEST(BrightDark, DivisorZeroLeavesThePictureAlone)
{
    const TBitmap noise = NoiseBitmap(9, 4, 3);
    TBitmap bitmap(noise);
    BrightDark(bitmap, 0);
    EXPECT_SAME_BITMAP(bitmap, noise);
}

TEST(Woodcut, RoundedMeanOf128IsWhiteAnd129Black)
{
    // The mean is rounded before it is compared. (128, 129, 129) has the mean 128.67 and must turn
    // black; a truncated mean of 128 would make it white.
    const struct {
        Rgb in;
        int out;
    } cases[] = {
        {{128, 128, 128}, 255},
        {{129, 129, 129}, 0},
        {{127, 128, 128}, 255}, // mean 127.67 -> 128
        {{128, 128, 129}, 255}, // mean 128.33 -> 128
        {{128, 129, 129}, 0}, // mean 128.67 -> 129
        {{255, 255, 255}, 0},
        {{0, 0, 0}, 255},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Apply(Woodcut, c.in), Grey(c.out)) << Describe(c.in);
}

TEST(Merge, WhiteWhitensBlackKeepsAndEveryByteFollowsTheFormula)
{
    const TBitmap noise = NoiseBitmap(31, 7, 11);
    TBitmap white(noise);
    Merge(white, clWhite);
    EXPECT_SAME_BITMAP(white, SolidBitmap(31, 7, {255, 255, 255}));
    TBitmap black(noise);
    Merge(black, clBlack);
    EXPECT_SAME_BITMAP(black, noise);

    const TBitmap ramp = ByteRampBitmap();
    for (TColor colour : {RGB(10, 128, 250), RGB(1, 254, 77), clNavy}) {
        // Stored as red, green, blue and indexed with ch, so MapBytes has to number the channels
        // in the same order.
        const int component[3] = {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
        TBitmap merged(ramp);
        Merge(merged, colour);
        EXPECT_SAME_BITMAP(
            merged, MapBytes(ramp, [&](int v, int ch) { return 255 - (255 - v) * (255 - component[ch]) / 255; }))
            << std::hex << colour;
    }
}

TEST(Cover, RatesAndTruncationTowardZero)
{
    // The picture keeps the share k = 100 - rate. In the last case k is -100, or 156 in 8 bits:
    // 255 * 156 / 100 = 397, and 397 - 256 = 141.
    const struct {
        int v, c, rate, out;
    } cases[] = {
        {0, 255, 50, 128}, // 255 + (-255 * 50) div 100 = 255 - 127
        {200, 0, 1, 198}, // keeps 99 %
        {0, 255, 1, 3}, // -252.45 truncates to -252, not -253
        {17, 200, 100, 200}, // paints the colour
        {17, 200, 0, 17}, // k = 100 keeps the picture
        {255, 0, 200, 141}, // k = (100 - 200) in 8 bits = 156: 397 keeps its low 8 bits
    };
    for (const auto& c : cases) {
        TBitmap bitmap = RowOf({Grey(c.v)});
        Cover(bitmap, RGB(c.c, c.c, c.c), c.rate);
        EXPECT_EQ(PixelAt(bitmap, 0, 0), Grey(c.out)) << c.v << " " << c.c << " " << c.rate;
    }
    const TBitmap noise = NoiseBitmap(13, 5, 2);
    TBitmap painted(noise);
    Cover(painted, RGB(9, 99, 199), 100);
    EXPECT_SAME_BITMAP(painted, SolidBitmap(13, 5, {9, 99, 199}));

    const TBitmap ramp = ByteRampBitmap();
    // Rates between 1 and 99 keep k positive, so the formula below needs no 8-bit wrapping.
    for (int rate : {1, 37, 50, 99}) {
        const int component[3] = {30, 140, 250};
        TBitmap covered(ramp);
        Cover(covered, RGB(30, 140, 250), rate);
        EXPECT_SAME_BITMAP(covered, MapBytes(ramp, [&](int v, int ch) {
            // The product comes first, then an integer division that truncates toward zero. For v
            // = 0, component 250 and rate 37 it is -15750 / 100 = -157, giving 93; rounding down
            // would give 92.
            return component[ch] + (v - component[ch]) * (100 - rate) / 100;
        })) << rate;
    }
}

namespace {

// Lamplight as written, with the squares and their sum as wrapping 32-bit
// integers and the root, the amount and the rounding in extended precision.
TBitmap LiteralLamplight(const TBitmap& source, int X, int Y, int M, int N)
{
    // Starts as a copy, so pixels outside the disc can simply be skipped.
    TBitmap result(source);
    for (int row = 0; row < source.Height(); ++row)
        for (int col = 0; col < source.Width(); ++col) {
            // Unsigned arithmetic makes the wrapping well defined; squaring large signed offsets
            // would be undefined behaviour. An offset of 65536 squares to 2^32, which wraps to 0.
            const std::uint32_t dx = static_cast<std::uint32_t>(X - col);
            const std::uint32_t dy = static_cast<std::uint32_t>(Y - row);
            const std::int32_t sum = static_cast<std::int32_t>(dx * dx + dy * dy);
            const long double dist = std::sqrt(static_cast<long double>(sum));
            // Written as a negated "less than" because the root of a negative sum is NaN, and
            // every comparison with NaN is false. "dist >= Y" would let such pixels through. Y is
            // both the centre row and the radius, so with Y of 0 or less nothing passes and the
            // division below never sees a zero.
            if (!(dist < Y))
                continue;
            // Falls evenly from the centre outwards. With Y = 160, M = 200 and N = 6 it is 192.5
            // at the centre and approaches -7.5 at the rim.
            const long double amount = (1 - (dist + N) / static_cast<long double>(Y)) * M;
            const Rgb p = PixelAt(source, row, col);
            const auto light = [&](int v) {
                // The channel value is added before rounding, so a tie depends on the channel's
                // parity. The clamp follows the conversion to int, so the sum has to fit an int: N
                // = 2000000000 with Y = 10 and M = 7 gives about -1.4e9, which does.
                return static_cast<std::uint8_t>(ClampByte(static_cast<int>(std::nearbyint(v + amount))));
            };
            SetPixel(result, row, col, {light(p.r), light(p.g), light(p.b)});
        }
    return result;
}

} // namespace

TEST(Lamplight, CentreGetsExactly192Point5BeforeRounding)
{
    TBitmap bitmap = SolidBitmap(400, 330, {0, 0, 0});
    SetPixel(bitmap, 160, 230, {0, 1, 2});
    // Lamplight takes the column first, the pixel helpers take the row first. The amount is (1 - 6
    // / 160) * 200 = 192.5.
    Lamplight(bitmap, 230, 160, 200, 6);
    // 0 + 192.5 -> 192, 1 + 192.5 -> 194, 2 + 192.5 -> 194 (ties to even)
    EXPECT_EQ(PixelAt(bitmap, 160, 230), (Rgb {192, 194, 194}));
}

TEST(Lamplight, RingDarkensAndOutsideIsUnchanged)
{
    // The disc spans columns 70 to 390 and rows 0 to 320, so this size leaves untouched pixels to
    // check.
    TBitmap bitmap = SolidBitmap(480, 340, {128, 128, 128});
    Lamplight(bitmap, 230, 160, 200, 6);
    int darkest = 128;
    for (int row = 0; row < bitmap.Height(); ++row)
        for (int col = 0; col < bitmap.Width(); ++col) {
            const long long d2 = static_cast<long long>(col - 230) * (col - 230) + (row - 160) * (row - 160);
            const int v = PixelAt(bitmap, row, col).r;
            // Squared whole numbers avoid a root. The light ends at distance 160 and turns to
            // shade beyond 160 - 6 = 154.
            if (d2 >= 160 * 160) {
                ASSERT_EQ(v, 128) << row << "," << col;
            } else if (d2 > 154 * 154) {
                // Equality is allowed because just outside 154 the loss is under half a level and
                // rounds away.
                ASSERT_LE(v, 128) << row << "," << col;
                ASSERT_GE(v, 120) << row << "," << col; // at most 7.5 darker
                darkest = std::min(darkest, v);
            } else {
                ASSERT_GE(v, 128) << row << "," << col;
            }
        }
    EXPECT_LT(darkest, 128);
    EXPECT_EQ(PixelAt(bitmap, 160, 230).r, 255);
}

TEST(Lamplight, MatchesTheFormulaAsWritten)
{
    // With Y = 0 or Y = -4 nothing is lit. M = -100 darkens the middle, and N = -8 with Y = 5
    // still adds more than 160 at the rim.
    const struct {
        int w, h, x, y, m, n;
    } cases[] = {
        {120, 90, 60, 40, 200, 6},
        {50, 40, 0, 30, 150, 1},
        {70, 60, 69, 59, 255, 0},
        {30, 20, -10, 25, 90, 3},
        {64, 48, 30, 20, -100, 2},
        {40, 30, 10, 5, 100, -8},
        {25, 12, 12, 0, 200, 6},
        {25, 12, 12, -4, 200, 6},
        // centre below or right of the picture
        {40, 30, 20, 35, 100, 1},
        {40, 30, 52, 20, 100, 1},
        {40, 30, 45, 33, 255, 0},
        // M / Y = 1/2: whole distances give amounts of exactly x.5, which
        // round by each channel's parity
        {120, 90, 60, 40, 20, 0},
        {200, 150, 100, 70, 35, 3},
        // a wide, flat disc; amounts far beyond a byte either way
        {300, 40, 150, 20, 200, 6},
        {40, 30, 20, 10, 100000, 1},
        {40, 30, 20, 10, -100000, 1},
        {40, 30, 20, 10, 7, 2000000000},
        // offsets beyond 46340 wrap their squares around 2^32: from X = 65536
        // column 0 counts as distance 0 across; Y = 50000 squares to a
        // negative sum that lights nothing
        {12, 10, 65536, 5, 50, 1},
        {12, 10, 6, 50000, 3, 1},
    };
    for (const auto& c : cases) {
        const TBitmap noise = NoiseBitmap(c.w, c.h, static_cast<std::uint32_t>(c.x + 7 * c.y));
        TBitmap lit(noise);
        Lamplight(lit, c.x, c.y, c.m, c.n);
        EXPECT_SAME_BITMAP(lit, LiteralLamplight(noise, c.x, c.y, c.m, c.n))
            << c.x << " " << c.y << " " << c.m << " " << c.n;
    }
}
