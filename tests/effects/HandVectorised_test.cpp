// The loops written with vector instructions by hand give the same bytes as
// the loops they stand in for, on widths around their 16- and 32-pixel blocks,
// in place and from one bitmap to another.
#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "EffectsTestSupport.h"
#include "common/TestSupport.h"
#include "effects/Adjustments.h"
#include "effects/Bitmap.h"
#include "effects/EffectFilters.h"
#include "effects/PixelLoops.h"

namespace {

TBitmap Applied(const std::function<void(TBitmap&)>& op, const TBitmap& source, bool handVectorised)
{
    PixelLoops::SetHandVectorised(handVectorised);
    TBitmap result(source);
    op(result);
    PixelLoops::SetHandVectorised(true);
    return result;
}

} // namespace

TEST(HandVectorised, SameBytesAsTheLoopsTheyStandIn)
{
    const struct {
        const char* name;
        std::function<void(TBitmap&)> op;
    } cases[] = {
        {"GrayScale", [](TBitmap& b) { GrayScale(b); }},
        {"HorzMirror", [](TBitmap& b) { HorzMirror(b); }},
        {"Rotate180", [](TBitmap& b) { Rotate180(b); }},
        {"ChangeSaturation 0", [](TBitmap& b) { ChangeSaturation(b, b, 0); }},
        {"ChangeSaturation 300", [](TBitmap& b) { ChangeSaturation(b, b, 300); }},
        {"ChangeSaturation 1023", [](TBitmap& b) { ChangeSaturation(b, b, 1023); }},
        {"ChangeSaturation to another", [](TBitmap& b) {
             TBitmap dest(b.Width(), b.Height());
             ChangeSaturation(b, dest, 700);
             b = dest;
         }},
        {"ChangeHue 120/360", [](TBitmap& b) { ChangeHue(b, b, 120, 360); }},
        // Ties halfway through a sixth, a few differences astray, none.
        {"ChangeHue 150/360", [](TBitmap& b) { ChangeHue(b, b, 150, 360); }},
        {"ChangeHue 110/360", [](TBitmap& b) { ChangeHue(b, b, 110, 360); }},
        {"ChangeHue 37/360", [](TBitmap& b) { ChangeHue(b, b, 37, 360); }},
        {"ChangeHue 359/360", [](TBitmap& b) { ChangeHue(b, b, 359, 360); }},
        {"ChangeHue 0/360", [](TBitmap& b) { ChangeHue(b, b, 0, 360); }},
        {"ChangeHue 1000/1001", [](TBitmap& b) { ChangeHue(b, b, 1000, 1001); }},
        {"ChangeHue to another", [](TBitmap& b) {
             TBitmap dest(b.Width(), b.Height());
             ChangeHue(b, dest, 7, 9);
             b = dest;
         }},
        {"Lamplight", [](TBitmap& b) { Lamplight(b, b.Width() / 2, b.Height() / 2, 200, 6); }},
        {"Lamplight halves", [](TBitmap& b) { Lamplight(b, b.Width() / 3, 40, 20, 0); }},
        {"Lamplight off the picture", [](TBitmap& b) { Lamplight(b, -20, 50, 90, 3); }},
    };
    const int widths[] = {1, 5, 15, 16, 17, 18, 31, 32, 33, 47, 48, 50, 64, 80, 101};
    for (const auto& c : cases) {
        for (int w : widths) {
            const TBitmap noise = NoiseBitmap(w, 61, static_cast<std::uint32_t>(w));
            EXPECT_SAME_BITMAP(Applied(c.op, noise, true), Applied(c.op, noise, false)) << c.name << ", width " << w;
        }
    }
}

// The vector hue loop computes most pixels from the largest and smallest
// channel instead of looking them up; every pair of the two, in every
// order of the channels, must still give the table's colour at each whole
// degree and at hues between.
TEST(HandVectorised, HueOfEveryChannelPairAtManyHues)
{
    TBitmap pairs(256, 3 * 256);
    for (int hi = 0; hi < 256; ++hi) {
        for (int lo = 0; lo < 256; ++lo) {
            const int mid = (hi + lo) / 2;
            const std::uint8_t orders[3][3] = {{std::uint8_t(lo), std::uint8_t(mid), std::uint8_t(hi)},
                                               {std::uint8_t(hi), std::uint8_t(lo), std::uint8_t(mid)},
                                               {std::uint8_t(mid), std::uint8_t(hi), std::uint8_t(lo)}};
            for (int o = 0; o < 3; ++o)
                std::memcpy(pairs.Scanline(3 * hi + o) + 3 * lo, orders[o], 3);
        }
    }
    const int hues[][2] = {{0, 360}, {1, 360}, {7, 360}, {30, 360}, {45, 360}, {59, 360}, {60, 360}, {89, 360},
                           {90, 360}, {110, 360}, {150, 360}, {200, 360}, {271, 360}, {333, 360}, {360, 360},
                           {1, 7}, {500, 1001}, {12345, 65535}};
    for (const auto& hue : hues) {
        const auto op = [&hue](TBitmap& b) { ChangeHue(b, b, hue[0], hue[1]); };
        EXPECT_SAME_BITMAP(Applied(op, pairs, true), Applied(op, pairs, false)) << hue[0] << "/" << hue[1];
    }
}
