// The histogram of a bitmap: every pixel counted once in each channel, the
// luminance by the Rec. 601 weights.
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "effects/Histogram.h"

TEST(Histogram, CountsEveryPixelInEachChannel)
{
    TBitmap b = SolidBitmap(10, 4, {200, 100, 50});
    // Overwrites the last of four rows, leaving 30 pixels of the first colour and 10 blue ones.
    for (int x = 0; x < 10; ++x)
        SetPixel(b, 3, x, {0, 0, 255});
    const THistogram h = THistogram::Of(b);
    EXPECT_EQ(h.Pixels, 40u);
    EXPECT_EQ(h.Counts[THistogram::Red][200], 30u);
    EXPECT_EQ(h.Counts[THistogram::Red][0], 10u);
    EXPECT_EQ(h.Counts[THistogram::Green][100], 30u);
    EXPECT_EQ(h.Counts[THistogram::Blue][50], 30u);
    EXPECT_EQ(h.Counts[THistogram::Blue][255], 10u);
    // 0.299 * 200 + 0.587 * 100 + 0.114 * 50 = 124.2; 0.114 * 255 = 29.07.
    EXPECT_EQ(h.Counts[THistogram::Luminance][124], 30u);
    EXPECT_EQ(h.Counts[THistogram::Luminance][29], 10u);
    for (const auto& channel : h.Counts) {
        // Each channel's counts must add up to the pixel count, which catches pixels missed or
        // counted in stray bins.
        std::uint64_t total = 0;
        for (std::uint32_t count : channel)
            total += count;
        EXPECT_EQ(total, 40u);
    }
}

TEST(Histogram, LuminanceRoundsAndSpansTheRange)
{
    // Pure green tells rounding from truncation: 0.587 * 255 = 149.685 must give 150. Red gives
    // 76.245, so 76. White must reach 255 exactly.
    const struct { int r, g, b, expected; } cases[] = {
        {0, 0, 0, 0}, {255, 255, 255, 255}, {255, 0, 0, 76}, {0, 255, 0, 150}, {0, 0, 255, 29}, {128, 128, 128, 128}};
    for (const auto& c : cases)
        EXPECT_EQ(THistogram::LuminanceOf(c.r, c.g, c.b), c.expected) << c.r << "," << c.g << "," << c.b;
    // An empty bitmap gives an empty histogram.
    EXPECT_EQ(THistogram::Of(TBitmap()).Pixels, 0u);
}
