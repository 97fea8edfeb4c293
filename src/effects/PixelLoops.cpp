#include "effects/PixelLoops.h"

namespace PixelLoops {

void ApplyByteTable(TBitmap& bitmap, const std::uint8_t* table)
{
    ApplyByteTable(bitmap, bitmap, table);
}

void ApplyByteTable(const TBitmap& source, TBitmap& dest, const std::uint8_t* table)
{
    if (!DestFits(source, dest))
        return;
    const std::size_t n = RowBytes(source);
    for (int y = 0; y < source.Height(); ++y) {
        const std::uint8_t* s = source.Scanline(y);
        std::uint8_t* d = dest.Scanline(y);
        for (std::size_t i = 0; i < n; ++i)
            d[i] = table[s[i]];
    }
}

} // namespace PixelLoops
