/*
 * Converts single pixels between RGB and hue, saturation and value, returning results through
 * references and sharing no state. RGBToHSV gives a grey the hue -1, and HSVToRGB tests for a
 * negative hue first, so greys survive the round trip.
 */
#include "effects/PixelMath.h"

namespace {

constexpr long double kOneSixth = 1.0L / 6.0L;

} // namespace

void RGBToHSV(float r, float g, float b, float& h, float& s, float& v)
{
    const float c[3] = {r, g, b};
    int iMin = 0;
    if (c[1] < c[iMin])
        iMin = 1;
    if (c[2] < c[iMin])
        iMin = 2;
    int iMax = 0;
    if (c[1] > c[iMax])
        iMax = 1;
    if (c[2] > c[iMax])
        iMax = 2;

    const float maxV = c[iMax];
    const float d = static_cast<float>(static_cast<long double>(maxV) - c[iMin]);
    // Equal channels leave here, so d is nonzero below, and so is maxV when no channel is
    // negative.
    if (d == 0) {
        h = -1;
        s = 0;
        v = r;
        return;
    }
    const long double ld = d;
    float hue;
    if (iMax == 0)
        hue = static_cast<float>((static_cast<long double>(g) - b) / ld);
    else if (iMax == 1)
        hue = static_cast<float>((static_cast<long double>(b) - r) / ld + 2);
    else
        hue = static_cast<float>((static_cast<long double>(r) - g) / ld + 4);
    s = static_cast<float>(ld / maxV);
    v = maxV;
    hue = static_cast<float>(hue * kOneSixth);
    // Red largest with blue above green gives a negative hue: (1, 0, 0.5) yields -0.5, then -1/12,
    // wrapped to 11/12.
    if (hue < 0)
        hue = static_cast<float>(static_cast<long double>(hue) + 1);
    h = hue;
}

void HSVToRGB(float h, float s, float v, float& r, float& g, float& b)
{
    if (h < 0) {
        r = g = b = v;
        return;
    }
    const float e = static_cast<float>(h / kOneSixth);
    // For h = 0.5, e is 3 and f is 0, so q equals v and case 3 gives (p, v, v).
    const std::int64_t i = Floor(e);
    const float f = static_cast<float>(static_cast<long double>(e) - i);
    const long double ls = s;
    const long double lv = v;
    const float p = static_cast<float>(lv * (1 - ls));
    const float q = static_cast<float>(lv * (1 - ls * f));
    const float t = static_cast<float>(lv * (1 - ls * (1 - static_cast<long double>(f))));
    switch (i) {
    case 0: r = v; g = t; b = p; break;
    case 1: r = q; g = v; b = p; break;
    case 2: r = p; g = v; b = t; break;
    case 3: r = p; g = q; b = v; break;
    case 4: r = t; g = p; b = v; break;
    default: r = v; g = p; b = q; break;
    }
}
