// THistogram: how many pixels of a 24-bit bitmap have each level of
// luminance (the Rec. 601 weights of red, green and blue) and each level of
// red, green and blue. Plain data; counted on any thread (the information
// panel counts on a worker, from a copy of the display bitmap).
#pragma once

#include <array>
#include <cstdint>

class TBitmap;

struct THistogram {
    enum TChannel { Luminance, Red, Green, Blue, ChannelCount };

    std::array<std::array<std::uint32_t, 256>, ChannelCount> Counts {};
    std::uint64_t Pixels = 0;

    static THistogram Of(const TBitmap& bitmap);
    // The luminance level of a pixel, rounded.
    static int LuminanceOf(int red, int green, int blue) { return (red * 299 + green * 587 + blue * 114 + 500) / 1000; }
};
