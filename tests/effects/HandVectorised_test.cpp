// The loops written with vector instructions by hand give the same bytes as
// the loops they stand in for, on widths around their 16- and 32-pixel blocks,
// in place and from one bitmap to another.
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
        {"ChangeHue", [](TBitmap& b) { ChangeHue(b, b, 120, 360); }},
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
