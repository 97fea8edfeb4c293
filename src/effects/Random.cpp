/*
 * Steps one shared 32-bit seed on each draw, so setting the same seed repeats the same sequence.
 */
#include "effects/Random.h"

#include <chrono>

namespace {

std::uint32_t gSeed = 0;

} // namespace

void TRandom::Randomize()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    gSeed = static_cast<std::uint32_t>(ticks ^ (ticks >> 32));
}

void TRandom::SetSeed(std::uint32_t seed)
{
    gSeed = seed;
}

std::uint32_t TRandom::Seed()
{
    return gSeed;
}

int TRandom::Draw(int range)
{
    // The seed advances even when the range is empty.
    gSeed = gSeed * 0x08088405u + 1u;
    if (range <= 0)
        return 0;
    // Scaling keeps the result below range: seed 0x80000000 with range 10 gives 5.
    return static_cast<int>((static_cast<std::uint64_t>(gSeed) * static_cast<std::uint32_t>(range)) >> 32);
}
