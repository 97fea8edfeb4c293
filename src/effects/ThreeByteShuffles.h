// Helpers for the hand-vectorised pixel loops of this folder (not a public
// interface): sixteen three-byte pixels (48 bytes) split into one vector per
// channel and joined back, with byte shuffles. x86-64 only; the callers use
// them from functions built for AVX2 and check the processor first.
// Pure functions; any thread.
#pragma once

#if defined(__x86_64__)

#include <cstdint>

#include <immintrin.h>

namespace ThreeByteShuffles {

// The shuffle masks: Split[c][v] gathers channel c of the pixels held in the
// v-th 16 bytes; Join[v][c] places channel c's bytes into the v-th 16 bytes.
// -1 (0x80) clears a byte.
struct TMasks {
    alignas(16) std::int8_t Split[3][3][16];
    alignas(16) std::int8_t Join[3][3][16];
    TMasks()
    {
        for (int c = 0; c < 3; ++c)
            for (int v = 0; v < 3; ++v)
                for (int i = 0; i < 16; ++i) {
                    const int byte = 3 * i + c - 16 * v;
                    Split[c][v][i] = static_cast<std::int8_t>(byte >= 0 && byte < 16 ? byte : -1);
                    const int at = 16 * v + i;
                    Join[v][c][i] = static_cast<std::int8_t>(at % 3 == c ? at / 3 : -1);
                }
    }
};

inline const TMasks& Masks()
{
    static const TMasks masks;
    return masks;
}

__attribute__((target("avx2"))) inline __m128i Mask(const std::int8_t* bytes)
{
    return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
}

// The blue, green and red bytes of the sixteen pixels at p.
__attribute__((target("avx2"))) inline void Split(const std::uint8_t* p, __m128i& b, __m128i& g, __m128i& r)
{
    const TMasks& m = Masks();
    const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
    __m128i* out[3] = {&b, &g, &r};
    for (int c = 0; c < 3; ++c)
        *out[c] = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(v0, Mask(m.Split[c][0])),
                                            _mm_shuffle_epi8(v1, Mask(m.Split[c][1]))),
                               _mm_shuffle_epi8(v2, Mask(m.Split[c][2])));
}

// Writes sixteen pixels at p from their blue, green and red bytes.
__attribute__((target("avx2"))) inline void Join(std::uint8_t* p, __m128i b, __m128i g, __m128i r)
{
    const TMasks& m = Masks();
    for (int v = 0; v < 3; ++v) {
        const __m128i bytes = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(b, Mask(m.Join[v][0])),
                                                        _mm_shuffle_epi8(g, Mask(m.Join[v][1]))),
                                           _mm_shuffle_epi8(r, Mask(m.Join[v][2])));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16 * v), bytes);
    }
}

// Writes sixteen grey pixels at p, each of its byte three times.
__attribute__((target("avx2"))) inline void JoinGrey(std::uint8_t* p, __m128i grey)
{
    for (int v = 0; v < 3; ++v) {
        // Byte i of the v-th 16 belongs to pixel (16 v + i) div 3.
        alignas(16) static const std::int8_t spread[3][16] = {
            {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5},
            {5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10},
            {10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15},
        };
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16 * v), _mm_shuffle_epi8(grey, Mask(spread[v])));
    }
}

// Sixteen bytes widened to sixteen 16-bit lanes, and back with unsigned
// saturation of signed 16-bit values (below 0 gives 0, above 255 gives 255).
__attribute__((target("avx2"))) inline __m256i Widen(__m128i bytes)
{
    return _mm256_cvtepu8_epi16(bytes);
}

__attribute__((target("avx2"))) inline __m128i Narrow(__m256i words)
{
    return _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
}

} // namespace ThreeByteShuffles

#endif
