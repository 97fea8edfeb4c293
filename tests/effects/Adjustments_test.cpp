/*
 * Checks pixel adjustments on bitmaps by comparing their output with an answer worked out
 * independently. Hand-picked pixels pin down named cases, while a byte ramp or noise bitmap is run
 * through a formula or a slow per-pixel version and compared as a whole. The expected side
 * reproduces wraparound as well as clamping, so out-of-range parameters are part of the tested
 * behaviour. The source-to-destination adjustments also share a table of function pointers,
 * through which the last two tests check aliasing and mismatched bitmap sizes.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "EffectsTestSupport.h"
#include "common/TestSupport.h"
#include "effects/Adjustments.h"
#include "effects/Bitmap.h"
#include "effects/PixelMath.h"

namespace {

using TAdjustment = void (*)(const TBitmap&, TBitmap&, int);

// Squeezes three offsets into the one-parameter TAdjustment shape, with a different offset per
// channel so that swapped channels would show. A v of 90 gives red +90, green -45 and blue +40.
void RGBAdjustment(const TBitmap& s, TBitmap& d, int v)
{
    ChangeRGB(s, d, v, -v / 2, 40);
}

// Fixes the maximum at 360, so v reads as degrees on the hue circle.
void HueAdjustment(const TBitmap& s, TBitmap& d, int v)
{
    ChangeHue(s, d, v, 360);
}

Rgb AdjustOne(TAdjustment adjust, Rgb pixel, int parameter)
{
    const TBitmap source = RowOf({pixel});
    TBitmap dest(1, 1);
    adjust(source, dest, parameter);
    return PixelAt(dest, 0, 0);
}

int Clamp(long long v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : static_cast<int>(v));
}

} // namespace

TEST(ChangeRGB, OffsetsPerChannel)
{
    const TBitmap noise = NoiseBitmap(23, 6, 4);
    TBitmap copy(23, 6);
    ChangeRGB(noise, copy, 0, 0, 0);
    EXPECT_SAME_BITMAP(copy, noise);

    TBitmap dest(1, 1);
    // 10 + 255 stops at 255, 20 - 255 stops at 0, and blue passes through with offset 0.
    ChangeRGB(RowOf({{10, 20, 30}}), dest, 255, -255, 0);
    EXPECT_EQ(PixelAt(dest, 0, 0), (Rgb {255, 0, 30}));

    const TBitmap ramp = ByteRampBitmap();
    const struct {
        int r, g, b;
    } cases[] = {{5, -7, 0}, {255, -255, 128}, {-1, 1, 254}, {1000, -1000, -2147483647 - 1}};
    for (const auto& c : cases) {
        TBitmap out(256, 1);
        ChangeRGB(ramp, out, c.r, c.g, c.b);
        // The offsets are widened so that v + d[ch] is computed in long long and Clamp sees the
        // true sum even for the smallest int. The order must match the channel index ch.
        const long long d[3] = {c.r, c.g, c.b};
        EXPECT_SAME_BITMAP(out, MapBytes(ramp, [&](int v, int ch) { return Clamp(v + d[ch]); }))
            << c.r << " " << c.g << " " << c.b;
    }
}

TEST(ChangeHue, NamedPositions)
{
    // The source hue is discarded and replaced by position / 360, which is why blue at position 0
    // turns red. Position 120 gives 1/3, green, and 180 gives 1/2, cyan.
    const struct {
        Rgb in;
        int position;
        Rgb out;
    } cases[] = {
        {{0, 0, 255}, 0, {255, 0, 0}}, {{255, 0, 0}, 120, {0, 255, 0}}, {{255, 0, 0}, 180, {0, 255, 255}},
        {{255, 0, 0}, 360, {255, 0, 255}}, // h = 1 lands on the magenta side
        {{255, 0, 0}, -5, {255, 0, 0}}, // below 0: hue 0
        {{0, 255, 0}, 400, {255, 0, 255}}, // above the maximum: hue 1
    };
    for (const auto& c : cases)
        EXPECT_EQ(AdjustOne(HueAdjustment, c.in, c.position), c.out) << Describe(c.in) << " at " << c.position;
}

TEST(ChangeHue, GreysStayTheSameGrey)
{
    // A grey has equal channels, hence saturation 0, so whichever hue is put in must give the same
    // grey back.
    const TBitmap greys = [] {
        TBitmap b(256, 1);
        for (int v = 0; v < 256; ++v)
            SetPixel(
                b, 0, v, {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v)});
        return b;
    }();
    for (int position = 0; position <= 360; position += 30) {
        TBitmap out(256, 1);
        ChangeHue(greys, out, position, 360);
        EXPECT_SAME_BITMAP(out, greys) << position;
    }
}

// The adjustment tabulates by (max, min); compare with converting every
// pixel on its own, as written.
TEST(ChangeHue, MatchesPerPixelConversion)
{
    const TBitmap noise = NoiseBitmap(97, 61, 8);
    // Pairs of position and maximum. 2/3 and 7/7 use a maximum other than 360, and 0/0 covers the
    // division that has to be avoided.
    for (const auto& hue : {std::pair<int, int> {0, 360}, {1, 360}, {59, 360}, {180, 360}, {359, 360}, {360, 360},
             {2, 3}, {7, 7}, {0, 0}}) {
        TBitmap out(noise.Width(), noise.Height());
        ChangeHue(noise, out, hue.first, hue.second);
        const float h = hue.second == 0 ? 0.0f : static_cast<float>(static_cast<long double>(hue.first) / hue.second);
        TBitmap expected(noise);
        for (int row = 0; row < noise.Height(); ++row)
            for (int col = 0; col < noise.Width(); ++col) {
                const Rgb p = PixelAt(noise, row, col);
                float ph, s, v, r, g, b;
                // ph receives the pixel's own hue and is then dropped; only s and v carry over,
                // combined with the new h.
                RGBToHSV(p.r, p.g, p.b, ph, s, v);
                HSVToRGB(h, s, v, r, g, b);
                SetPixel(expected, row, col,
                    {static_cast<std::uint8_t>(Round(r)), static_cast<std::uint8_t>(Round(g)),
                        static_cast<std::uint8_t>(Round(b))});
            }
        EXPECT_SAME_BITMAP(out, expected) << hue.first << "/" << hue.second;
    }
}

TEST(ChangeBrightness, ClampsAtBothEnds)
{
    const TBitmap ramp = ByteRampBitmap();
    // 256 and -300 go beyond the byte range, driving the whole ramp to 255 or 0.
    for (int d : {0, 1, -1, 100, -100, 255, -255, 256, -300}) {
        TBitmap out(256, 1);
        ChangeBrightness(ramp, out, d);
        EXPECT_SAME_BITMAP(out, MapBytes(ramp, [d](int v, int) { return Clamp(v + d); })) << d;
    }
}

TEST(ChangeBrightness2, NamedValuesAndTheRealFormula)
{
    // The change scales with the room left: upwards by (255 - v) * d / 255, downwards by v * d /
    // 255. So 255 by -128 loses the full 128 and gives 127, while 0 by -128 has nothing to lose.
    const struct {
        int v, d, out;
    } cases[] = {
        {0, 128, 128}, {255, 128, 255}, {255, -128, 127}, {0, -128, 0}, {77, 255, 255}, {77, -255, 0}, {100, 0, 100}};
    for (const auto& c : cases) {
        const auto v = static_cast<std::uint8_t>(c.v);
        TBitmap dest(1, 1);
        ChangeBrightness2(RowOf({{v, v, v}}), dest, c.d);
        EXPECT_EQ(PixelAt(dest, 0, 0).r, c.out) << c.v << " by " << c.d;
    }
    const TBitmap ramp = ByteRampBitmap();
    for (int d = -300; d <= 300; ++d) {
        TBitmap out(256, 1);
        ChangeBrightness2(ramp, out, d);
        const std::string diff = FirstDifference(out, MapBytes(ramp, [d](int v, int) {
            const long double change
                = d >= 0 ? (255 - v) * static_cast<long double>(d) / 255 : v * static_cast<long double>(d) / 255;
            // The mask wraps instead of clamping, which matters once d passes 255 either way: v =
            // 0 with d = 300 gives 300, stored as 44. Within the range, v = 100 with d = 77 adds
            // 46.8, rounded to 47, and gives 147.
            return static_cast<int>(v + std::nearbyint(change)) & 255;
        }));
        // Stops at the first failing d, since one wrong formula could otherwise report hundreds of
        // offsets.
        ASSERT_EQ(diff, "") << d;
    }
}

namespace {

// ChangeSaturation's two tables exactly as written.
TBitmap LiteralSaturation(const TBitmap& source, int s)
{
    std::uint16_t amount[256];
    // Indexed by the sum of the three channels, at most 765. Three equal entries per i make the
    // lookup an integer division of the sum by 3.
    int grey[768];
    for (int i = 0; i < 256; ++i) {
        // The product goes through 32 unsigned bits before the shift and then keeps 16, so
        // negative or huge s wraps. For i = 1 and s = -5 the entry is 65535, and for i = 255 and s
        // = 70000 it is 4190 instead of 69726.
        amount[i] = static_cast<std::uint16_t>(static_cast<std::uint32_t>(i * static_cast<long long>(s)) >> 8);
        for (int k = 0; k < 3; ++k)
            grey[3 * i + k] = i - amount[i];
    }
    TBitmap result(source);
    for (int row = 0; row < source.Height(); ++row)
        for (int col = 0; col < source.Width(); ++col) {
            const Rgb p = PixelAt(source, row, col);
            // For {255, 0, 0} at s = 511 the sum 255 selects i = 85, so g = 85 - 169 = -84. Red
            // becomes -84 + 509 and clamps to 255; green and blue clamp to 0.
            const int g = grey[p.r + p.g + p.b];
            SetPixel(result, row, col,
                {static_cast<std::uint8_t>(ClampByte(g + amount[p.r])),
                    static_cast<std::uint8_t>(ClampByte(g + amount[p.g])),
                    static_cast<std::uint8_t>(ClampByte(g + amount[p.b]))});
        }
    return result;
}

} // namespace

TEST(ChangeSaturation, GreyAtZeroRedKeptAt511)
{
    // At s = 256 amount[i] equals i and the grey part is 0, so the pixel comes back unchanged.
    const struct {
        Rgb in;
        int s;
        Rgb out;
    } cases[] = {
        {{255, 0, 0}, 0, {85, 85, 85}},
        {{255, 0, 0}, 511, {255, 0, 0}},
        {{10, 200, 99}, 256, {10, 200, 99}},
    };
    for (const auto& c : cases) {
        TBitmap dest(1, 1);
        ChangeSaturation(RowOf({c.in}), dest, c.s);
        EXPECT_EQ(PixelAt(dest, 0, 0), c.out) << Describe(c.in) << " s " << c.s;
    }
}

TEST(ChangeSaturation, MatchesTheTablesAsWritten)
{
    const TBitmap noise = NoiseBitmap(67, 29, 12);
    for (int s : {0, 1, 100, 255, 256, 257, 400, 511, 1023, 1024, 65535, 70000, -5, -300}) {
        TBitmap out(noise.Width(), noise.Height());
        ChangeSaturation(noise, out, s);
        EXPECT_SAME_BITMAP(out, LiteralSaturation(noise, s)) << s;
    }
}

TEST(Contrast, StepThreeTables)
{
    // Enhancing moves a byte away from the middle and weakening moves it towards 128 without
    // crossing. 128 belongs to the upper half, so step 3 sends 127 to 124 but 128 to 131.
    const struct {
        int in, enhanced, weakened;
    } cases[] = {
        {127, 124, 128},
        {128, 131, 128},
        {254, 255, 251},
        {1, 0, 4},
        {130, 133, 128},
        {200, 203, 197},
        {126, 123, 128},
        {0, 0, 3},
        {255, 255, 252},
    };
    for (const auto& c : cases) {
        const auto v = static_cast<std::uint8_t>(c.in);
        TBitmap enhanced = RowOf({{v, v, v}});
        EnhanceContrast(enhanced, 3);
        EXPECT_EQ(PixelAt(enhanced, 0, 0).g, c.enhanced) << c.in;
        TBitmap weakened = RowOf({{v, v, v}});
        WeakenContrast(weakened, 3);
        EXPECT_EQ(PixelAt(weakened, 0, 0).g, c.weakened) << c.in;
    }
}

TEST(Contrast, EveryByteAndStepFollowsTheFormula)
{
    const TBitmap ramp = ByteRampBitmap();
    for (int step : {0, 1, 3, 127, 128, 200, 255, 256, 1000, -3, -200}) {
        TBitmap enhanced(ramp);
        EnhanceContrast(enhanced, step);
        EXPECT_SAME_BITMAP(enhanced,
            MapBytes(ramp,
                [step](int v, int) {
                    // Each half is limited on one side only, so a negative step can leave the byte
                    // range and wrap: 128 with step -200 gives -72, stored as 184.
                    const long long r
                        = v >= 128 ? std::min<long long>(255, v + step) : std::max<long long>(0, v - step);
                    return static_cast<int>(r & 255);
                }))
            << "enhance " << step;
        TBitmap weakened(ramp);
        WeakenContrast(weakened, step);
        EXPECT_SAME_BITMAP(weakened,
            MapBytes(ramp,
                [step](int v, int) {
                    // Both halves stop at 128. Step 127 still leaves byte 0 at 127, while step 128
                    // flattens the whole ramp to 128.
                    const long long r
                        = v >= 128 ? std::max<long long>(128, v - step) : std::min<long long>(128, v + step);
                    return static_cast<int>(r & 255);
                }))
            << "weaken " << step;
    }
}

namespace {

// Parameters must visibly change the noise, or the in-place test fails; 0 for the brightness
// entries or 256 for saturation would not. ChangeBrightness2 is listed once per sign because its
// formula differs for each.
const struct {
    const char* name;
    TAdjustment adjust;
    int parameter;
} kAdjustments[] = {
    {"ChangeRGB", RGBAdjustment, 90},
    {"ChangeHue", HueAdjustment, 200},
    {"ChangeBrightness", ChangeBrightness, -40},
    {"ChangeBrightness2", ChangeBrightness2, 77},
    {"ChangeBrightness2 dark", ChangeBrightness2, -77},
    {"ChangeSaturation", ChangeSaturation, 380},
    {"ChangeSaturation tables", ChangeSaturation, -20},
};

} // namespace

TEST(SourceToDestination, InPlaceEqualsTwoBitmaps)
{
    const TBitmap noise = NoiseBitmap(45, 17, 21);
    for (const auto& a : kAdjustments) {
        TBitmap separate(noise.Width(), noise.Height());
        a.adjust(noise, separate, a.parameter);
        TBitmap inPlace(noise);
        // Source and destination are the same object here, so an adjustment that read a pixel
        // after overwriting it would differ from the two-bitmap result.
        a.adjust(inPlace, inPlace, a.parameter);
        EXPECT_SAME_BITMAP(inPlace, separate) << a.name;
        // Without this, an adjustment that did nothing could pass when both results equal the
        // noise.
        EXPECT_FALSE(SamePixels(separate, noise)) << a.name << " changed nothing";
    }
}

TEST(SourceToDestination, LargerDestinationKeepsItsRestSmallerIsLeftAlone)
{
    const TBitmap noise = NoiseBitmap(10, 6, 22);
    for (const auto& a : kAdjustments) {
        TBitmap exact(10, 6);
        a.adjust(noise, exact, a.parameter);
        TBitmap larger = SolidBitmap(13, 9, {1, 2, 3});
        a.adjust(noise, larger, a.parameter);
        for (int row = 0; row < 9; ++row)
            for (int col = 0; col < 13; ++col) {
                // The adjusted pixels land in the top-left 10 by 6 corner, and the fill colour
                // must survive outside it.
                const Rgb expected = row < 6 && col < 10 ? PixelAt(exact, row, col) : Rgb {1, 2, 3};
                ASSERT_EQ(PixelAt(larger, row, col), expected) << a.name << " at " << row << "," << col;
            }
        // One column short, one row short, and empty: being too small in a single dimension is
        // enough to leave the destination untouched.
        for (const auto& size : {std::pair<int, int> {9, 6}, {10, 5}, {0, 0}}) {
            const TBitmap before = SolidBitmap(size.first, size.second, {4, 5, 6});
            TBitmap smaller(before);
            a.adjust(noise, smaller, a.parameter);
            EXPECT_SAME_BITMAP(smaller, before) << a.name;
        }
    }
}
