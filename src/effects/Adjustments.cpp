// Colour adjustments and contrast steps. Formulas written with real division
// run here in integers where both give the same bytes (the comments say why);
// parameters outside the ranges the dialogs use go through a byte table built
// from the formula as written.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "effects/Adjustments.h"
#include "effects/Bitmap.h"
#include "effects/PixelLoops.h"
#include "effects/PixelMath.h"
#include "effects/ThreeByteShuffles.h"

using PixelLoops::DestFits;
using PixelLoops::RowBytes;

namespace {

// Runs Kernel(source row, destination row, byte count) over every row. For
// an in-place run the kernel receives one pointer twice, so the compiler sees
// a single array and needs no overlap check to vectorise it.
template <typename Kernel> inline void ForEachRow(const TBitmap& source, TBitmap& dest, Kernel kernel)
{
    const std::size_t n = RowBytes(source);
    if (&source == &dest) {
        for (int y = 0; y < dest.Height(); ++y) {
            std::uint8_t* p = dest.Scanline(y);
            kernel(p, p, n);
        }
    } else {
        for (int y = 0; y < source.Height(); ++y)
            kernel(source.Scanline(y), dest.Scanline(y), n);
    }
}

template <typename Kernel> inline void ForEachPixelRow(const TBitmap& source, TBitmap& dest, Kernel kernel)
{
    const int w = source.Width();
    if (&source == &dest) {
        for (int y = 0; y < dest.Height(); ++y) {
            std::uint8_t* p = dest.Scanline(y);
            kernel(p, p, w);
        }
    } else {
        for (int y = 0; y < source.Height(); ++y)
            kernel(source.Scanline(y), dest.Scanline(y), w);
    }
}

// ---- offsets with clamping (ChangeRGB, ChangeBrightness) -----------------

// Byte arithmetic that stops at 255 and 0, in the forms the compiler turns
// into single vector instructions.
inline std::uint8_t SaturatingAdd(std::uint8_t a, std::uint8_t b)
{
    std::uint8_t sum = static_cast<std::uint8_t>(a + b);
    sum |= static_cast<std::uint8_t>(-(sum < a));
    return sum;
}

inline std::uint8_t SaturatingSub(std::uint8_t a, std::uint8_t b)
{
    std::uint8_t difference = static_cast<std::uint8_t>(a - b);
    difference &= static_cast<std::uint8_t>(-(difference <= a));
    return difference;
}

// min(255, v + d) for d >= 0 and max(0, v - |d|) otherwise: both are v + d
// clamped to 0..255, a saturating add of Up and subtract of Down per byte.
MIREL_VECTOR_CLONES void OffsetRows(
    const TBitmap& source, TBitmap& dest, const std::uint8_t* up, const std::uint8_t* down)
{
    ForEachRow(source, dest, [up, down](const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            d[i] = SaturatingSub(SaturatingAdd(s[i], up[i]), down[i]);
    });
}

struct TOffsetRow {
    std::vector<std::uint8_t> Up, Down;
};

std::uint8_t Magnitude(int offset)
{
    return static_cast<std::uint8_t>(offset >= 255 || offset <= -255 ? 255 : (offset < 0 ? -offset : offset));
}

TOffsetRow MakeOffsetRow(int width, int dB, int dG, int dR)
{
    const int offsets[3] = {dB, dG, dR};
    TOffsetRow row;
    row.Up.resize(static_cast<std::size_t>(width) * 3);
    row.Down.resize(row.Up.size());
    for (std::size_t i = 0; i < row.Up.size(); ++i) {
        const int d = offsets[i % 3];
        row.Up[i] = d > 0 ? Magnitude(d) : 0;
        row.Down[i] = d < 0 ? Magnitude(d) : 0;
    }
    return row;
}

void OffsetChannels(const TBitmap& source, TBitmap& dest, int dB, int dG, int dR)
{
    if (!DestFits(source, dest) || source.Empty())
        return;
    const TOffsetRow row = MakeOffsetRow(source.Width(), dB, dG, dR);
    OffsetRows(source, dest, row.Up.data(), row.Down.data());
}

// ---- ChangeBrightness2 ----------------------------------------------------

// Round(x / 255) for x = (255 - v) d or v |d| >= 0: x / 255 is never a half
// (2x would have to be an odd multiple of 255), and no whole number lies in
// (x + 127, x + 127.5], so the rounding equals (x + 127) div 255.
MIREL_VECTOR_CLONES void Brighten2Rows(const TBitmap& source, TBitmap& dest, unsigned d)
{
    ForEachRow(source, dest, [d](const std::uint8_t* s, std::uint8_t* t, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint16_t x = static_cast<std::uint16_t>((255u - s[i]) * d + 127u);
            t[i] = static_cast<std::uint8_t>(s[i] + static_cast<std::uint16_t>(x / 255u));
        }
    });
}

MIREL_VECTOR_CLONES void Darken2Rows(const TBitmap& source, TBitmap& dest, unsigned d)
{
    ForEachRow(source, dest, [d](const std::uint8_t* s, std::uint8_t* t, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint16_t x = static_cast<std::uint16_t>(s[i] * d + 127u);
            t[i] = static_cast<std::uint8_t>(s[i] - static_cast<std::uint16_t>(x / 255u));
        }
    });
}

// ---- ChangeSaturation -----------------------------------------------------

// For 0 <= S <= 1023 the amount (i S) shr 8 fits its 16-bit entry and the
// tables are the formulas A(i) = (i S) >> 8, the high half of (i << 8) * S,
// and grey(m) = m - A(m) with m = (R + G + B) div 3; every value stays
// within 16 signed bits. The grey of each pixel is worked out for the row
// first, then the channels.
MIREL_WIDE_VECTOR_CLONES void SaturateRows(const TBitmap& source, TBitmap& dest, std::uint16_t s, std::int16_t* greys)
{
    const auto amount = [s](unsigned v) {
        return static_cast<std::int16_t>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(v << 8)) * s) >> 16);
    };
    ForEachPixelRow(source, dest, [&](const std::uint8_t* p, std::uint8_t* q, int w) {
        for (int x = 0; x < w; ++x) {
            const unsigned m = static_cast<std::uint16_t>(p[3 * x] + p[3 * x + 1] + p[3 * x + 2]) / 3u;
            greys[x] = static_cast<std::int16_t>(static_cast<std::int16_t>(m) - amount(m));
        }
        for (int x = 0; x < w; ++x) {
            const std::int16_t grey = greys[x];
            for (int c = 0; c < 3; ++c) {
                const std::int16_t v = static_cast<std::int16_t>(grey + amount(p[3 * x + c]));
                q[3 * x + c] = static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
            }
        }
    });
}

#if defined(__x86_64__)
// The same sixteen pixels at a time in one pass: channels split by byte
// shuffles, A(v) as the high half of (v << 8) * S, m = (R + G + B) div 3 as
// the high half of the sum times 21846 (exact up to 765), and the clamp to
// 0..255 done by the saturating pack of signed 16-bit lanes.
__attribute__((target("avx2"))) inline __m256i SaturationAmount(__m256i v, __m256i factor)
{
    return _mm256_mulhi_epu16(_mm256_slli_epi16(v, 8), factor);
}

__attribute__((target("avx2"))) void SaturateRowAvx2(const std::uint8_t* p, std::uint8_t* q, int w, std::uint16_t s)
{
    using namespace ThreeByteShuffles;
    const __m256i factor = _mm256_set1_epi16(static_cast<short>(s));
    const __m256i third = _mm256_set1_epi16(21846);
    int x = 0;
    for (; x + 32 <= w; x += 32) {
        __m256i b8, g8, r8;
        Split32(p + 3 * static_cast<std::size_t>(x), b8, g8, r8);
        __m256i out[3][2];
        for (int half = 0; half < 2; ++half) {
            const __m256i b = half ? WidenHigh(b8) : WidenLow(b8);
            const __m256i g = half ? WidenHigh(g8) : WidenLow(g8);
            const __m256i r = half ? WidenHigh(r8) : WidenLow(r8);
            const __m256i m = _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_add_epi16(b, g), r), third);
            const __m256i grey = _mm256_sub_epi16(m, SaturationAmount(m, factor));
            out[0][half] = _mm256_add_epi16(grey, SaturationAmount(b, factor));
            out[1][half] = _mm256_add_epi16(grey, SaturationAmount(g, factor));
            out[2][half] = _mm256_add_epi16(grey, SaturationAmount(r, factor));
        }
        Join32(q + 3 * static_cast<std::size_t>(x), NarrowPair(out[0][0], out[0][1]),
               NarrowPair(out[1][0], out[1][1]), NarrowPair(out[2][0], out[2][1]));
    }
    for (; x + 16 <= w; x += 16) {
        __m128i b8, g8, r8;
        Split(p + 3 * static_cast<std::size_t>(x), b8, g8, r8);
        const __m256i b = Widen(b8), g = Widen(g8), r = Widen(r8);
        const __m256i m = _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_add_epi16(b, g), r), third);
        const __m256i grey = _mm256_sub_epi16(m, SaturationAmount(m, factor));
        Join(q + 3 * static_cast<std::size_t>(x), Narrow(_mm256_add_epi16(grey, SaturationAmount(b, factor))),
             Narrow(_mm256_add_epi16(grey, SaturationAmount(g, factor))),
             Narrow(_mm256_add_epi16(grey, SaturationAmount(r, factor))));
    }
    const auto amount = [s](unsigned v) {
        return static_cast<std::int16_t>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(v << 8)) * s) >> 16);
    };
    for (; x < w; ++x) {
        const unsigned m = static_cast<std::uint16_t>(p[3 * x] + p[3 * x + 1] + p[3 * x + 2]) / 3u;
        const std::int16_t grey = static_cast<std::int16_t>(static_cast<std::int16_t>(m) - amount(m));
        for (int c = 0; c < 3; ++c) {
            const std::int16_t v = static_cast<std::int16_t>(grey + amount(p[3 * x + c]));
            q[3 * x + c] = static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
        }
    }
}

void SaturateRowsAvx2(const TBitmap& source, TBitmap& dest, std::uint16_t s)
{
    ForEachPixelRow(source, dest, [s](const std::uint8_t* p, std::uint8_t* q, int w) { SaturateRowAvx2(p, q, w, s); });
}
#endif

// The tables as written, for any S: the 32-bit product shifted as an unsigned
// pattern and kept to 16 bits.
void SaturateByTables(const TBitmap& source, TBitmap& dest, int s)
{
    std::uint16_t amount[256];
    int grey[768];
    for (unsigned i = 0; i < 256; ++i) {
        amount[i] = static_cast<std::uint16_t>((i * static_cast<std::uint32_t>(s)) >> 8);
        grey[3 * i] = grey[3 * i + 1] = grey[3 * i + 2] = static_cast<int>(i) - amount[i];
    }
    ForEachPixelRow(source, dest, [&](const std::uint8_t* p, std::uint8_t* q, int w) {
        for (int x = 0; x < w; ++x) {
            const std::uint8_t b = p[3 * x];
            const std::uint8_t g = p[3 * x + 1];
            const std::uint8_t r = p[3 * x + 2];
            const int base = grey[b + g + r];
            q[3 * x] = static_cast<std::uint8_t>(ClampByte(base + amount[b]));
            q[3 * x + 1] = static_cast<std::uint8_t>(ClampByte(base + amount[g]));
            q[3 * x + 2] = static_cast<std::uint8_t>(ClampByte(base + amount[r]));
        }
    });
}

// ---- ChangeHue ------------------------------------------------------------

// The new colour depends only on the new hue, S and V, and S and V only on
// the largest and smallest channel; so the result is a function of the pair
// (max, min), tabulated once per call with the conversions themselves.
std::vector<std::uint32_t> HueTable(float hue)
{
    std::vector<std::uint32_t> table(256 * 256, 0);
    for (int mx = 0; mx < 256; ++mx) {
        for (int mn = 0; mn <= mx; ++mn) {
            float h, s, v;
            RGBToHSV(static_cast<float>(mx), static_cast<float>(mn), static_cast<float>(mn), h, s, v);
            float r, g, b;
            HSVToRGB(hue, s, v, r, g, b);
            table[static_cast<std::size_t>(mx) << 8 | static_cast<std::size_t>(mn)]
                = static_cast<std::uint32_t>(Round(b)) | static_cast<std::uint32_t>(Round(g)) << 8
                | static_cast<std::uint32_t>(Round(r)) << 16;
        }
    }
    return table;
}

// With the hue fixed, every entry of the table is a fixed arrangement of
// three values: the largest channel, the smallest, and the smallest plus a
// share of the difference d that is nearly Round(d g) for one factor g. The
// form keeps that arrangement, g as a 16-bit fraction, and, for each d,
// whether some entry with that difference strays from it; pixels with such a
// d take their entry from the table. Any rounding the conversions do is thus
// honoured exactly: the form is checked against every entry of the table.
struct THueForm {
    std::vector<std::uint32_t> Table;
    int Roles[3] = {0, 1, 2}; // blue, green, red: 0 largest, 1 smallest, 2 between
    std::uint16_t Share = 0;  // g in units of 2^-16
    std::uint8_t Strays[32] = {}; // bit d: some entry with difference d differs
    int StrayCount = 256;
};

inline unsigned HueShare(unsigned d, std::uint16_t share)
{
    return (((d << 7) * share >> 16) + 64) >> 7;
}

// How many differences stray when the between value is the smallest plus
// HueShare(d, share), with the roles given.
int MarkStrays(THueForm& form, std::uint16_t share)
{
    std::uint8_t strays[32] = {};
    int count = 0;
    for (unsigned d = 0; d < 256; ++d) {
        const unsigned between = HueShare(d, share);
        bool stray = false;
        for (unsigned mx = d; mx < 256 && !stray; ++mx) {
            const unsigned mn = mx - d;
            const unsigned values[3] = {mx, mn, mn + between};
            const std::uint32_t entry = form.Table[mx << 8 | mn];
            for (int c = 0; c < 3; ++c)
                stray = stray || ((entry >> (8 * c)) & 0xFF) != values[form.Roles[c]];
        }
        if (stray) {
            strays[d >> 3] = static_cast<std::uint8_t>(strays[d >> 3] | 1u << (d & 7));
            ++count;
        }
    }
    if (count < form.StrayCount) {
        std::memcpy(form.Strays, strays, sizeof strays);
        form.StrayCount = count;
        form.Share = share;
    }
    return count;
}

THueForm MakeHueForm(float hue)
{
    THueForm form;
    form.Table = HueTable(hue);
    // Which channel holds what, from the entry of the widest difference.
    const std::uint32_t widest = form.Table[255u << 8 | 0u];
    int largest = -1, smallest = -1;
    for (int c = 0; c < 3 && largest < 0; ++c)
        if (((widest >> (8 * c)) & 0xFF) == 255)
            largest = c;
    for (int c = 0; c < 3 && smallest < 0; ++c)
        if (c != largest && ((widest >> (8 * c)) & 0xFF) == 0)
            smallest = c;
    if (largest < 0 || smallest < 0)
        return form; // no such arrangement: every pixel from the table
    form.Roles[largest] = 0;
    form.Roles[smallest] = 1;
    form.Roles[3 - largest - smallest] = 2;
    // The share is the hue's place in its sixth of the circle, counted from
    // one end or the other.
    const double sixths = static_cast<double>(hue) * 6;
    const double f = sixths - std::floor(sixths);
    for (const double g : {f, 1 - f})
        MarkStrays(form, static_cast<std::uint16_t>(std::min(65535.0, std::max(0.0, std::round(g * 65536)))));
    return form;
}

MIREL_VECTOR_CLONES void HueRows(const TBitmap& source, TBitmap& dest, const std::uint32_t* table)
{
    ForEachPixelRow(source, dest, [table](const std::uint8_t* p, std::uint8_t* q, int w) {
        for (int x = 0; x < w; ++x) {
            const unsigned b = p[3 * x];
            const unsigned g = p[3 * x + 1];
            const unsigned r = p[3 * x + 2];
            const unsigned hi = r > g ? (r > b ? r : b) : (g > b ? g : b);
            const unsigned lo = r < g ? (r < b ? r : b) : (g < b ? g : b);
            const std::uint32_t entry = table[hi << 8 | lo];
            q[3 * x] = static_cast<std::uint8_t>(entry);
            q[3 * x + 1] = static_cast<std::uint8_t>(entry >> 8);
            q[3 * x + 2] = static_cast<std::uint8_t>(entry >> 16);
        }
    });
}

#if defined(__x86_64__)
// Sixteen pixels at a time: channels split by byte shuffles, the largest and
// smallest channel by byte max and min, the table entries gathered eight at
// a time and their three colour bytes packed back into the row. The last
// twelve bytes are stored exactly, so that nothing beyond the sixteen pixels
// is written before it is read.
__attribute__((target("avx2"))) void HueRowAvx2(const std::uint8_t* p, std::uint8_t* q, int w,
                                              const std::uint32_t* table)
{
    using namespace ThreeByteShuffles;
    const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const int* entries = reinterpret_cast<const int*>(table);
    int x = 0;
    for (; x + 32 <= w; x += 32) {
        __m256i b, g, r;
        Split32(p + 3 * static_cast<std::size_t>(x), b, g, r);
        const __m256i hi = _mm256_max_epu8(_mm256_max_epu8(b, g), r);
        const __m256i lo = _mm256_min_epu8(_mm256_min_epu8(b, g), r);
        // Pixels 0..7 and 16..23, then 8..15 and 24..31.
        const __m256i first = _mm256_unpacklo_epi8(lo, hi), second = _mm256_unpackhi_epi8(lo, hi);
        const __m128i indices[4] = {_mm256_castsi256_si128(first), _mm256_castsi256_si128(second),
                                    _mm256_extracti128_si256(first, 1), _mm256_extracti128_si256(second, 1)};
        std::uint8_t* out = q + 3 * static_cast<std::size_t>(x);
        for (int k = 0; k < 4; ++k) {
            const __m256i entry = _mm256_i32gather_epi32(entries, _mm256_cvtepu16_epi32(indices[k]), 4);
            std::uint8_t* eight = out + 24 * k;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(eight), _mm_shuffle_epi8(_mm256_castsi256_si128(entry), pack));
            const __m128i upper = _mm_shuffle_epi8(_mm256_extracti128_si256(entry, 1), pack);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(eight + 12), upper);
            const std::uint32_t tail = static_cast<std::uint32_t>(_mm_extract_epi32(upper, 2));
            std::memcpy(eight + 20, &tail, sizeof tail);
        }
    }
    for (; x + 16 <= w; x += 16) {
        __m128i b, g, r;
        Split(p + 3 * static_cast<std::size_t>(x), b, g, r);
        const __m128i hi = _mm_max_epu8(_mm_max_epu8(b, g), r);
        const __m128i lo = _mm_min_epu8(_mm_min_epu8(b, g), r);
        const __m256i first = _mm256_i32gather_epi32(entries, _mm256_cvtepu16_epi32(_mm_unpacklo_epi8(lo, hi)), 4);
        const __m256i second = _mm256_i32gather_epi32(entries, _mm256_cvtepu16_epi32(_mm_unpackhi_epi8(lo, hi)), 4);
        std::uint8_t* out = q + 3 * static_cast<std::size_t>(x);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(_mm256_castsi256_si128(first), pack));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12),
                         _mm_shuffle_epi8(_mm256_extracti128_si256(first, 1), pack));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 24), _mm_shuffle_epi8(_mm256_castsi256_si128(second), pack));
        const __m128i last = _mm_shuffle_epi8(_mm256_extracti128_si256(second, 1), pack);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 36), last);
        const std::uint32_t tail = static_cast<std::uint32_t>(_mm_extract_epi32(last, 2));
        std::memcpy(out + 44, &tail, sizeof tail);
    }
    for (; x < w; ++x) {
        const unsigned bx = p[3 * x], gx = p[3 * x + 1], rx = p[3 * x + 2];
        const unsigned hi = rx > gx ? (rx > bx ? rx : bx) : (gx > bx ? gx : bx);
        const unsigned lo = rx < gx ? (rx < bx ? rx : bx) : (gx < bx ? gx : bx);
        const std::uint32_t entry = table[hi << 8 | lo];
        q[3 * x] = static_cast<std::uint8_t>(entry);
        q[3 * x + 1] = static_cast<std::uint8_t>(entry >> 8);
        q[3 * x + 2] = static_cast<std::uint8_t>(entry >> 16);
    }
}

// Thirty-two pixels at a time without the table: the largest and smallest
// channel by byte max and min, the between value from the share in 16-bit
// lanes, the three placed as the form says; pixels whose difference strays
// are then written from the table.
__attribute__((target("avx2"))) void HueRowByFormAvx2(const std::uint8_t* p, std::uint8_t* q, int w,
                                                    const THueForm& form)
{
    using namespace ThreeByteShuffles;
    const __m256i share = _mm256_set1_epi16(static_cast<short>(form.Share));
    const __m256i sixtyFour = _mm256_set1_epi16(64);
    const __m256i lowStrays = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(form.Strays)));
    const __m256i highStrays
        = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(form.Strays + 16)));
    const __m256i bits = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 4, 8, 16, 32, 64,
                                          -128, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i seven = _mm256_set1_epi8(7), thirtyOne = _mm256_set1_epi8(31);
    const std::uint32_t* table = form.Table.data();
    int x = 0;
    for (; x + 32 <= w; x += 32) {
        __m256i b, g, r;
        Split32(p + 3 * static_cast<std::size_t>(x), b, g, r);
        const __m256i hi = _mm256_max_epu8(_mm256_max_epu8(b, g), r);
        const __m256i lo = _mm256_min_epu8(_mm256_min_epu8(b, g), r);
        const __m256i d = _mm256_sub_epi8(hi, lo);
        const __m256i shareLow = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_slli_epi16(WidenLow(d), 7), share), sixtyFour), 7);
        const __m256i shareHigh = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_slli_epi16(WidenHigh(d), 7), share), sixtyFour), 7);
        const __m256i values[3] = {hi, lo, _mm256_add_epi8(lo, NarrowPair(shareLow, shareHigh))};
        Join32(q + 3 * static_cast<std::size_t>(x), values[form.Roles[0]], values[form.Roles[1]],
               values[form.Roles[2]]);
        // Bit d & 7 of stray byte d >> 3.
        const __m256i index = _mm256_and_si256(_mm256_srli_epi16(d, 3), thirtyOne);
        const __m256i strayByte = _mm256_blendv_epi8(_mm256_shuffle_epi8(lowStrays, index),
                                                     _mm256_shuffle_epi8(highStrays, index),
                                                     _mm256_slli_epi16(index, 3));
        const __m256i bit = _mm256_shuffle_epi8(bits, _mm256_and_si256(d, seven));
        unsigned strays = ~static_cast<unsigned>(_mm256_movemask_epi8(
            _mm256_cmpeq_epi8(_mm256_and_si256(strayByte, bit), _mm256_setzero_si256())));
        if (__builtin_popcount(strays) > 3) {
            // Gathering the block's entries costs less than a few loads each.
            HueRowAvx2(p + 3 * static_cast<std::size_t>(x), q + 3 * static_cast<std::size_t>(x), 32, table);
        } else if (strays) {
            alignas(32) std::uint8_t his[32], los[32];
            _mm256_store_si256(reinterpret_cast<__m256i*>(his), hi);
            _mm256_store_si256(reinterpret_cast<__m256i*>(los), lo);
            std::uint8_t* out = q + 3 * static_cast<std::size_t>(x);
            for (; strays; strays &= strays - 1) {
                const int i = __builtin_ctz(strays);
                const std::uint32_t entry = table[static_cast<unsigned>(his[i]) << 8 | los[i]];
                out[3 * i] = static_cast<std::uint8_t>(entry);
                out[3 * i + 1] = static_cast<std::uint8_t>(entry >> 8);
                out[3 * i + 2] = static_cast<std::uint8_t>(entry >> 16);
            }
        }
    }
    if (x < w)
        HueRowAvx2(p + 3 * static_cast<std::size_t>(x), q + 3 * static_cast<std::size_t>(x), w - x, table);
}
#endif

// ---- contrast -------------------------------------------------------------

MIREL_VECTOR_CLONES void EnhanceRows(TBitmap& bitmap, std::uint8_t step)
{
    ForEachRow(bitmap, bitmap, [step](const std::uint8_t*, std::uint8_t* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t v = p[i];
            p[i] = v >= 128 ? SaturatingAdd(v, step) : SaturatingSub(v, step);
        }
    });
}

// Toward 128 and no further: max(128, v - step) above, min(128, v + step)
// below; saturating at 0 and 255 changes neither.
MIREL_VECTOR_CLONES void WeakenRows(TBitmap& bitmap, std::uint8_t step)
{
    ForEachRow(bitmap, bitmap, [step](const std::uint8_t*, std::uint8_t* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t v = p[i];
            const std::uint8_t down = SaturatingSub(v, step);
            const std::uint8_t up = SaturatingAdd(v, step);
            p[i] = v >= 128 ? (down > 128 ? down : 128) : (up < 128 ? up : 128);
        }
    });
}

} // namespace

void ChangeRGB(const TBitmap& Source, TBitmap& Dest, int DR, int DG, int DB)
{
    OffsetChannels(Source, Dest, DB, DG, DR);
}

void ChangeBrightness(const TBitmap& Source, TBitmap& Dest, int D)
{
    OffsetChannels(Source, Dest, D, D, D);
}

void ChangeBrightness2(const TBitmap& Source, TBitmap& Dest, int D)
{
    if (!DestFits(Source, Dest) || Source.Empty())
        return;
    if (D >= 0 && D <= 255) {
        Brighten2Rows(Source, Dest, static_cast<unsigned>(D));
    } else if (D < 0 && D >= -255) {
        Darken2Rows(Source, Dest, static_cast<unsigned>(-D));
    } else {
        std::uint8_t table[256];
        const long double d = D;
        for (int v = 0; v < 256; ++v) {
            const std::int64_t change = D >= 0 ? Round((255 - v) * d / 255) : Round(v * d / 255);
            table[v] = static_cast<std::uint8_t>(v + change);
        }
        PixelLoops::ApplyByteTable(Source, Dest, table);
    }
}

void ChangeSaturation(const TBitmap& Source, TBitmap& Dest, int S)
{
    if (!DestFits(Source, Dest) || Source.Empty())
        return;
    if (S >= 0 && S <= 1023) {
#if defined(__x86_64__)
        if (PixelLoops::HandVectorised()) {
            SaturateRowsAvx2(Source, Dest, static_cast<std::uint16_t>(S));
            return;
        }
#endif
        std::vector<std::int16_t> greys(static_cast<std::size_t>(Source.Width()));
        SaturateRows(Source, Dest, static_cast<std::uint16_t>(S), greys.data());
    } else {
        SaturateByTables(Source, Dest, S);
    }
}

void ChangeHue(const TBitmap& Source, TBitmap& Dest, int Position, int Maximum)
{
    if (!DestFits(Source, Dest) || Source.Empty())
        return;
    float hue;
    if (Position < 0)
        hue = 0;
    else if (Position > Maximum)
        hue = 1;
    else if (Maximum == 0)
        hue = 0; // 0 / 0: keep the hue at red rather than compute with no number
    else
        hue = static_cast<float>(static_cast<long double>(Position) / Maximum);
    // A dialog previews a hue on a small copy and then applies the same hue
    // to the whole picture; keeping the last form saves making it again.
    thread_local float lastHue = -1;
    thread_local THueForm form;
    if (form.Table.empty() || lastHue != hue) {
        form = MakeHueForm(hue);
        lastHue = hue;
    }
    const std::vector<std::uint32_t>& table = form.Table;
#if defined(__x86_64__)
    if (PixelLoops::HandVectorised()) {
        // With many differences straying (a hue halfway through a sixth,
        // where ties round either way), gathering every entry is faster.
        const bool byForm = form.StrayCount <= 32;
        const std::uint32_t* entries = table.data();
        const THueForm* f = &form;
        ForEachPixelRow(Source, Dest, [entries, f, byForm](const std::uint8_t* p, std::uint8_t* q, int w) {
            if (byForm)
                HueRowByFormAvx2(p, q, w, *f);
            else
                HueRowAvx2(p, q, w, entries);
        });
        return;
    }
#endif
    HueRows(Source, Dest, table.data());
}

void EnhanceContrast(TBitmap& Bitmap, int Step)
{
    if (Bitmap.Empty())
        return;
    if (Step >= 0 && Step <= 255) {
        EnhanceRows(Bitmap, static_cast<std::uint8_t>(Step));
        return;
    }
    std::uint8_t table[256];
    for (int v = 0; v < 256; ++v) {
        const std::int64_t up = static_cast<std::int64_t>(v) + Step;
        const std::int64_t down = static_cast<std::int64_t>(v) - Step;
        table[v] = static_cast<std::uint8_t>(v >= 128 ? (up < 255 ? up : 255) : (down > 0 ? down : 0));
    }
    PixelLoops::ApplyByteTable(Bitmap, table);
}

void WeakenContrast(TBitmap& Bitmap, int Step)
{
    if (Bitmap.Empty())
        return;
    if (Step >= 0 && Step <= 255) {
        WeakenRows(Bitmap, static_cast<std::uint8_t>(Step));
        return;
    }
    std::uint8_t table[256];
    for (int v = 0; v < 256; ++v) {
        const std::int64_t down = static_cast<std::int64_t>(v) - Step;
        const std::int64_t up = static_cast<std::int64_t>(v) + Step;
        table[v] = static_cast<std::uint8_t>(v >= 128 ? (down > 128 ? down : 128) : (up < 128 ? up : 128));
    }
    PixelLoops::ApplyByteTable(Bitmap, table);
}
