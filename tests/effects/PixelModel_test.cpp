/*
 * Fixes the arithmetic and storage that the effects build on: clamping and rounding, the
 * conversion to HSV and back, the bitmap's memory layout and copying, colour numbers, and the
 * random generator. Hue and saturation run from 0 to 1, with hue -1 for grey, while value keeps
 * the 0 to 255 scale of the channels. The system colour tests read the application palette and so
 * need a QGuiApplication. The random generator has shared static state, so its test sets the seed
 * before drawing.
 */
#include <cmath>
#include <cstring>

#include <QGuiApplication>
#include <QPalette>

#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "effects/Bitmap.h"
#include "effects/Color.h"
#include "effects/PixelMath.h"
#include "effects/Random.h"

TEST(ClampByte, ClampsToChannelRange)
{
    const struct { int in, out; } cases[] = {{-5, 0}, {-1, 0}, {0, 0}, {128, 128}, {255, 255}, {256, 255}, {300, 255}};
    for (const auto& c : cases)
        EXPECT_EQ(ClampByte(c.in), c.out) << c.in;
}

TEST(RoundingWords, RoundTiesToEvenTruncTowardZero)
{
    // Halves are exact in binary, so these are true ties: 192.5 goes down to 192 and 193.5 up to
    // 194, the even neighbour each time.
    const struct { long double in; std::int64_t round, trunc; } cases[] = {
        {0.5L, 0, 0}, {1.5L, 2, 1}, {2.5L, 2, 2}, {-0.5L, 0, 0}, {-1.5L, -2, -1}, {2.7L, 3, 2}, {-2.7L, -3, -2},
        {192.5L, 192, 192}, {193.5L, 194, 193}};
    for (const auto& c : cases) {
        EXPECT_EQ(Round(c.in), c.round) << static_cast<double>(c.in);
        EXPECT_EQ(Trunc(c.in), c.trunc) << static_cast<double>(c.in);
    }
}

TEST(RGBToHSV, ExamplesAndTies)
{
    // Hue counts sixths of the circle: green lies at 2/6 and blue at 4/6. Grey has no hue and is
    // marked by -1.
    const struct { float r, g, b, h, s, v; } cases[] = {
        {200, 200, 200, -1, 0, 200},
        {255, 0, 0, 0, 1, 255},
        {0, 0, 255, 4.0f / 6, 1, 255},
        {0, 255, 0, 2.0f / 6, 1, 255},
        // red and green share the maximum: the red formula, (G - B) / d = 1
        {255, 255, 0, 1.0f / 6, 1, 255},
    };
    for (const auto& c : cases) {
        float h, s, v;
        RGBToHSV(c.r, c.g, c.b, h, s, v);
        EXPECT_FLOAT_EQ(h, c.h) << c.r << "," << c.g << "," << c.b;
        EXPECT_FLOAT_EQ(s, c.s);
        EXPECT_FLOAT_EQ(v, c.v);
    }
    float h, s, v;
    // Red is the maximum and G - B is negative: -128 / 255 / 6 is about -0.0837, so a full turn is
    // added, giving 0.9163.
    RGBToHSV(255, 0, 128, h, s, v);
    EXPECT_NEAR(h, 0.9163f, 1e-4f);
    EXPECT_GE(h, 0.0f);
}

TEST(HSVToRGB, GreyHueZeroAndHueOne)
{
    float r, g, b;
    HSVToRGB(-1, 0, 200, r, g, b);
    EXPECT_EQ(r, 200);
    EXPECT_EQ(g, 200);
    EXPECT_EQ(b, 200);

    // H = 0: (V, V(1-S), V(1-S))
    HSVToRGB(0, 0.5f, 200, r, g, b);
    EXPECT_FLOAT_EQ(r, 200);
    EXPECT_FLOAT_EQ(g, 100);
    EXPECT_FLOAT_EQ(b, 100);

    // H = 1 exactly falls in the last row with f = 0: magenta side, not red.
    HSVToRGB(1, 0.5f, 200, r, g, b);
    EXPECT_FLOAT_EQ(r, 200);
    EXPECT_FLOAT_EQ(g, 100);
    EXPECT_FLOAT_EQ(b, 200);
}

TEST(HSVRoundTrip, EveryByteColourOnAGridComesBack)
{
    // The steps 15, 17 and 5 all divide 255, so the grid includes both 0 and 255 in each channel,
    // and greys with hue -1 as well.
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 17)
            for (int b = 0; b < 256; b += 5) {
                float h, s, v, rr, gg, bb;
                RGBToHSV(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), h, s, v);
                HSVToRGB(h, s, v, rr, gg, bb);
                // The float results may be slightly off, so they are rounded before the
                // comparison.
                ASSERT_EQ(Round(rr), r) << r << "," << g << "," << b;
                ASSERT_EQ(Round(gg), g) << r << "," << g << "," << b;
                ASSERT_EQ(Round(bb), b) << r << "," << g << "," << b;
            }
}

TEST(TBitmapTest, RowsArePaddedAndStoredBlueGreenRed)
{
    TBitmap bitmap(5, 3);
    // Five pixels take 15 bytes, padded to 16.
    EXPECT_EQ(bitmap.BytesPerLine(), 16);
    EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
    SetPixel(bitmap, 2, 4, {10, 20, 30});
    // Column 4 starts at byte 3 * 4 = 12.
    const std::uint8_t* p = bitmap.Scanline(2) + 12;
    EXPECT_EQ(p[0], 30);
    EXPECT_EQ(p[1], 20);
    EXPECT_EQ(p[2], 10);
    const QImage view = bitmap.AsQImage();
    // constBits reads the address without making QImage detach into a copy of its own.
    EXPECT_EQ(view.constBits(), bitmap.Scanline(0)) << "the view must share the pixels";
    // pixelColor takes x before y, so (4, 2) is row 2, column 4.
    EXPECT_EQ(view.pixelColor(4, 2), QColor(10, 20, 30));
}

TEST(TBitmapTest, ResizingKeepsTopLeftAndFillsNewAreaWhite)
{
    TBitmap bitmap = SolidBitmap(2, 2, {1, 2, 3});
    // Width and height grow in separate steps, so the second must keep the white column added by
    // the first.
    bitmap.SetWidth(3);
    bitmap.SetHeight(4);
    EXPECT_EQ(bitmap.Width(), 3);
    EXPECT_EQ(bitmap.Height(), 4);
    EXPECT_EQ(PixelAt(bitmap, 1, 1), (Rgb{1, 2, 3}));
    EXPECT_EQ(PixelAt(bitmap, 0, 2), (Rgb{255, 255, 255}));
    EXPECT_EQ(PixelAt(bitmap, 3, 0), (Rgb{255, 255, 255}));
    // One zero side makes the bitmap empty, and a negative side counts as zero.
    bitmap.SetSize(0, 4);
    EXPECT_TRUE(bitmap.Empty());
    bitmap.SetSize(-3, 2);
    EXPECT_EQ(bitmap.Width(), 0);
}

TEST(TBitmapTest, CopiesAreIndependent)
{
    TBitmap a = SolidBitmap(3, 3, {9, 9, 9});
    TBitmap b = a;
    SetPixel(b, 0, 0, {1, 1, 1});
    EXPECT_EQ(PixelAt(a, 0, 0), (Rgb{9, 9, 9}));
    TBitmap c = std::move(b);
    // Using b after the move is deliberate: a moved-from bitmap must be empty, which is more than
    // the language itself promises.
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(PixelAt(c, 0, 0), (Rgb{1, 1, 1}));
}

TEST(ColorModel, ComponentsAndSystemColours)
{
    // 8388608 is 0x800000: blue sits in the high byte and red in the low one.
    const TColor navy = 8388608;
    EXPECT_EQ(navy, clNavy);
    EXPECT_EQ(GetRValue(navy), 0);
    EXPECT_EQ(GetGValue(navy), 0);
    EXPECT_EQ(GetBValue(navy), 128);
    EXPECT_EQ(ColorToRGB(RGB(1, 2, 3)), RGB(1, 2, 3));
    // The expected colour is read from the same palette, so the test holds under whatever theme is
    // active.
    const QColor face = QGuiApplication::palette().color(QPalette::Active, QPalette::Button);
    EXPECT_EQ(ColorToRGB(clBtnFace), FromQColor(face));
    EXPECT_EQ(ToQColor(clRed), QColor(255, 0, 0));
}

TEST(ColorModel, EveryNegativeValueIsASystemColour)
{
    const QColor face = QGuiApplication::palette().color(QPalette::Active, QPalette::Button);
    const struct {
        std::uint32_t code;
        TColor expected;
    } cases[] = {
        {0xFF00000Fu, FromQColor(face)}, // the usual form of clBtnFace
        {0x8000000Fu, FromQColor(face)}, // the same index with another top byte
        {0x80FFFF0Fu, FromQColor(face)}, //
        {0x7F00000Fu, 0x00000F},         // positive: a plain colour
        {0x0112233u, 0x112233},          //
    };
    // The cast turns a set top bit into a negative number, which marks a system colour. The first
    // three codes differ in their upper bytes but share the low byte 0x0F, and so give the same
    // colour.
    for (const auto& c : cases)
        EXPECT_EQ(ColorToRGB(static_cast<TColor>(c.code)), c.expected) << std::hex << c.code;
}

TEST(RandomGenerator, DrawsStayInRangeAndRepeatForASeed)
{
    TRandom::SetSeed(12345);
    std::vector<int> first;
    bool sawHigh = false;
    for (int i = 0; i < 10000; ++i) {
        const int d = TRandom::DrawMillion();
        ASSERT_GE(d, 0);
        ASSERT_LT(d, 1000000);
        // One high draw among 10000 shows that the generator isn't confined to the lower part of
        // its range.
        sawHigh = sawHigh || d > 900000;
        if (i < 10)
            first.push_back(d);
    }
    EXPECT_TRUE(sawHigh);
    // Seeding again must restart the sequence, however many draws came before.
    TRandom::SetSeed(12345);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(TRandom::DrawMillion(), first[static_cast<std::size_t>(i)]);
    // An empty range gives 0.
    EXPECT_EQ(TRandom::Draw(0), 0);
}
