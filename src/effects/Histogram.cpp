/*
 * Counts in one pass over the rows, reading each pixel's bytes as blue, green, red.
 */
#include "effects/Histogram.h"

#include "effects/Bitmap.h"

THistogram THistogram::Of(const TBitmap& bitmap)
{
    THistogram h;
    auto& luminance = h.Counts[Luminance];
    auto& red = h.Counts[Red];
    auto& green = h.Counts[Green];
    auto& blue = h.Counts[Blue];
    for (int y = 0; y < bitmap.Height(); ++y) {
        const std::uint8_t* p = bitmap.Scanline(y);
        for (int x = 0; x < bitmap.Width(); ++x, p += 3) {
            ++blue[p[0]];
            ++green[p[1]];
            ++red[p[2]];
            // The weights sum to 1000, so white gives (255000 + 500) / 1000 = 255, still inside
            // the 256 counters.
            ++luminance[static_cast<std::size_t>(LuminanceOf(p[2], p[1], p[0]))];
        }
    }
    h.Pixels = static_cast<std::uint64_t>(bitmap.Width()) * static_cast<std::uint64_t>(bitmap.Height());
    return h;
}
