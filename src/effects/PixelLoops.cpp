/*
 * Decides whether hand-vectorised loops may run, and maps bitmap bytes through a lookup table.
 */
#include "effects/PixelLoops.h"

#include <atomic>

namespace PixelLoops {

namespace {

std::atomic<bool> handVectorised{true};

bool processorHasAvx2()
{
#if defined(__x86_64__)
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

} // namespace

bool HandVectorised()
{
    // The processor is asked once; the switch can turn the fast path off but cannot force it on
    // without AVX2.
    static const bool avx2 = processorHasAvx2();
    return avx2 && handVectorised.load(std::memory_order_relaxed);
}

void SetHandVectorised(bool on)
{
    handVectorised.store(on, std::memory_order_relaxed);
}

void ApplyByteTable(TBitmap& bitmap, const std::uint8_t* table)
{
    ApplyByteTable(bitmap, bitmap, table);
}

// The table needs 256 entries. Source and dest may be the same bitmap, since each byte is read
// before it is overwritten.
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
