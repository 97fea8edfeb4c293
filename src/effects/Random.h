// The program's single pseudo-random generator (a 32-bit linear congruence).
// Filters that draw re-seed it from the clock at the start of each run.
// UI thread only.
#pragma once

#include <cstdint>

class TRandom {
public:
    // Re-seeds from a monotonic clock.
    static void Randomize();
    static void SetSeed(std::uint32_t seed);
    static std::uint32_t Seed();
    // A number uniformly drawn from 0..range-1 (0 when range <= 0).
    static int Draw(int range);
    // The draw the filters use: 0..999999.
    static int DrawMillion() { return Draw(1000000); }
};
