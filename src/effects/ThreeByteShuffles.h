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

// Byte i of the v-th 16 bytes of sixteen grey pixels belongs to pixel
// (16 v + i) div 3.
alignas(16) inline constexpr std::int8_t GreySpread[3][16] = {
    {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5},
    {5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10},
    {10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15},
};

// Writes sixteen grey pixels at p, each of its byte three times.
__attribute__((target("avx2"))) inline void JoinGrey(std::uint8_t* p, __m128i grey)
{
    for (int v = 0; v < 3; ++v)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16 * v), _mm_shuffle_epi8(grey, Mask(GreySpread[v])));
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

// The same for thirty-two pixels (96 bytes) in 256-bit vectors: the low lane
// holds pixels 0..15 and the high lane pixels 16..31, so the 16-byte masks
// above serve both lanes and each shuffle does the work of two.
__attribute__((target("avx2"))) inline __m256i LoadPair(const std::uint8_t* p)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48)), 1);
}

__attribute__((target("avx2"))) inline void StorePair(std::uint8_t* p, __m256i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 48), _mm256_extracti128_si256(v, 1));
}

__attribute__((target("avx2"))) inline __m256i MaskPair(const std::int8_t* bytes)
{
    return _mm256_broadcastsi128_si256(Mask(bytes));
}

__attribute__((target("avx2"))) inline void Split32(const std::uint8_t* p, __m256i& b, __m256i& g, __m256i& r)
{
    const TMasks& m = Masks();
    const __m256i v0 = LoadPair(p), v1 = LoadPair(p + 16), v2 = LoadPair(p + 32);
    __m256i* out[3] = {&b, &g, &r};
    for (int c = 0; c < 3; ++c)
        *out[c] = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(v0, MaskPair(m.Split[c][0])),
                                                  _mm256_shuffle_epi8(v1, MaskPair(m.Split[c][1]))),
                                  _mm256_shuffle_epi8(v2, MaskPair(m.Split[c][2])));
}

__attribute__((target("avx2"))) inline void Join32(std::uint8_t* p, __m256i b, __m256i g, __m256i r)
{
    const TMasks& m = Masks();
    for (int v = 0; v < 3; ++v)
        StorePair(p + 16 * v,
                  _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(b, MaskPair(m.Join[v][0])),
                                                  _mm256_shuffle_epi8(g, MaskPair(m.Join[v][1]))),
                                  _mm256_shuffle_epi8(r, MaskPair(m.Join[v][2]))));
}

__attribute__((target("avx2"))) inline void JoinGrey32(std::uint8_t* p, __m256i grey)
{
    for (int v = 0; v < 3; ++v)
        StorePair(p + 16 * v, _mm256_shuffle_epi8(grey, MaskPair(GreySpread[v])));
}

// Sixteen bytes of each lane widened to 16-bit lanes, in two halves (bytes
// 0..7 and 8..15 of each lane), and joined back by NarrowPair with the
// saturation of Narrow; the pair keeps every byte in its place.
__attribute__((target("avx2"))) inline __m256i WidenLow(__m256i bytes)
{
    return _mm256_unpacklo_epi8(bytes, _mm256_setzero_si256());
}

__attribute__((target("avx2"))) inline __m256i WidenHigh(__m256i bytes)
{
    return _mm256_unpackhi_epi8(bytes, _mm256_setzero_si256());
}

__attribute__((target("avx2"))) inline __m256i NarrowPair(__m256i low, __m256i high)
{
    return _mm256_packus_epi16(low, high);
}

} // namespace ThreeByteShuffles

#endif
