// The point filters: each channel byte (or each pixel) on its own. Where the
// formulas are real-valued but the inputs are bytes, the integer forms below
// give the same results as the extended-precision ones; the comments say why.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "effects/Bitmap.h"
#include "effects/EffectFilters.h"
#include "effects/PixelLoops.h"
#include "effects/PixelMath.h"
#include "effects/ThreeByteShuffles.h"

using PixelLoops::RowBytes;

namespace {

// ---- GrayScale ------------------------------------------------------------

constexpr long double kRedWeight = 0.3L;
constexpr long double kGreenWeight = 0.59L;
constexpr long double kBlueWeight = 0.11L;

// The weighted sum as the extended-precision formula forms it: each product
// rounded, red and green added first.
long double GreySum(int r, int g, int b)
{
    const long double red = kRedWeight * r;
    const long double green = kGreenWeight * g;
    const long double blue = kBlueWeight * b;
    return (red + green) + blue;
}

// 30R + 59G + 11B is exactly 100 times the grey. Away from multiples of 100
// the sum's rounding error (a few units in its last place) cannot cross a
// whole number, so Trunc gives the integer quotient. On a multiple of 100 the
// extended sum may fall just below and truncate one lower. For each (R, G) at
// most three blues make a multiple of 100: B0, B0 + 100 and B0 + 200, with
// 11 * 91 = 1 (mod 100) giving B0. Bit k of the entry says whether B0 + 100k
// drops by one.
const std::uint8_t* GreyDropTable()
{
    static const std::array<std::uint8_t, 65536> table = [] {
        std::array<std::uint8_t, 65536> t {};
        for (int r = 0; r < 256; ++r) {
            for (int g = 0; g < 256; ++g) {
                const int b0 = (100 - (30 * r + 59 * g) % 100) % 100 * 91 % 100;
                std::uint8_t bits = 0;
                for (int k = 0; k < 3 && b0 + 100 * k < 256; ++k) {
                    const int b = b0 + 100 * k;
                    if (Trunc(GreySum(r, g, b)) < (30 * r + 59 * g + 11 * b) / 100)
                        bits |= static_cast<std::uint8_t>(1u << k);
                }
                t[static_cast<std::size_t>(r) << 8 | static_cast<std::size_t>(g)] = bits;
            }
        }
        return t;
    }();
    return table.data();
}

// Three passes over a row, each a plain loop the compiler vectorises: the
// weighted sums, the marks of those on a multiple of 100 (rare), then the
// greys written back; between them the marked sums that drop are lowered.
MIREL_WIDE_VECTOR_CLONES void GrayScaleRows(TBitmap& bitmap, std::uint16_t* sums, std::uint8_t* onHundred)
{
    const std::uint8_t* drops = GreyDropTable();
    const int w = bitmap.Width();
    for (int y = 0; y < bitmap.Height(); ++y) {
        std::uint8_t* p = bitmap.Scanline(y);
        for (int x = 0; x < w; ++x)
            sums[x] = static_cast<std::uint16_t>(11u * p[3 * x] + 59u * p[3 * x + 1] + 30u * p[3 * x + 2]);
        unsigned any = 0;
        for (int x = 0; x < w; ++x) {
            const std::uint8_t hit = static_cast<std::uint16_t>(sums[x] % 100u) == 0;
            onHundred[x] = hit;
            any |= hit;
        }
        if (any) {
            for (int x = 0; x < w; x += 8) {
                std::uint64_t word;
                std::memcpy(&word, onHundred + x, sizeof word);
                if (word == 0)
                    continue;
                for (int k = x; k < x + 8 && k < w; ++k) {
                    if (!onHundred[k])
                        continue;
                    const std::uint8_t* q = p + 3 * k;
                    const unsigned bits = drops[static_cast<std::size_t>(q[2]) << 8 | q[1]];
                    sums[k] = static_cast<std::uint16_t>(sums[k] - ((bits >> (q[0] / 100)) & 1u));
                }
            }
        }
        for (int x = 0; x < w; ++x) {
            const std::uint8_t g = static_cast<std::uint8_t>(sums[x] / 100u);
            p[3 * x] = g;
            p[3 * x + 1] = g;
            p[3 * x + 2] = g;
        }
    }
}

// One pixel as the passes above work it out.
inline std::uint8_t GreyOf(const std::uint8_t* q, const std::uint8_t* drops)
{
    unsigned sum = 11u * q[0] + 59u * q[1] + 30u * q[2];
    if (sum % 100u == 0)
        sum -= (drops[static_cast<std::size_t>(q[2]) << 8 | q[1]] >> (q[0] / 100)) & 1u;
    return static_cast<std::uint8_t>(sum / 100u);
}

#if defined(__x86_64__)
// Sixteen pixels at a time in one pass: channels split by byte shuffles, the
// sums in 16-bit lanes, the quotient by 100 as (sum * 5243) >> 19 (exact for
// sums up to 43 000; they stay below 25 501), and the pixels on a multiple of
// 100 lowered one by one from the table before the greys are written.
__attribute__((target("avx2"))) void GrayScaleRowsAvx2(TBitmap& bitmap)
{
    using namespace ThreeByteShuffles;
    const std::uint8_t* drops = GreyDropTable();
    const int w = bitmap.Width();
    const __m256i eleven = _mm256_set1_epi16(11), fiftyNine = _mm256_set1_epi16(59);
    const __m256i thirty = _mm256_set1_epi16(30), hundred = _mm256_set1_epi16(100);
    const __m256i reciprocal = _mm256_set1_epi16(5243);
    for (int y = 0; y < bitmap.Height(); ++y) {
        std::uint8_t* p = bitmap.Scanline(y);
        int x = 0;
        for (; x + 32 <= w; x += 32) {
            std::uint8_t* q = p + 3 * static_cast<std::size_t>(x);
            __m256i b, g, r;
            Split32(q, b, g, r);
            __m256i quotients[2], onHundred[2];
            for (int half = 0; half < 2; ++half) {
                const __m256i sum = _mm256_add_epi16(
                    _mm256_add_epi16(_mm256_mullo_epi16(half ? WidenHigh(b) : WidenLow(b), eleven),
                                     _mm256_mullo_epi16(half ? WidenHigh(g) : WidenLow(g), fiftyNine)),
                    _mm256_mullo_epi16(half ? WidenHigh(r) : WidenLow(r), thirty));
                quotients[half] = _mm256_srli_epi16(_mm256_mulhi_epu16(sum, reciprocal), 3);
                onHundred[half] = _mm256_cmpeq_epi16(_mm256_mullo_epi16(quotients[half], hundred), sum);
            }
            __m256i grey = NarrowPair(quotients[0], quotients[1]);
            // Bit i is pixel x + i, as the greys' bytes are.
            const unsigned hits = static_cast<unsigned>(
                _mm256_movemask_epi8(_mm256_packs_epi16(onHundred[0], onHundred[1])));
            if (hits) {
                alignas(32) std::uint8_t greys[32];
                _mm256_store_si256(reinterpret_cast<__m256i*>(greys), grey);
                for (unsigned m = hits; m; m &= m - 1) {
                    const int i = __builtin_ctz(m);
                    greys[i] = GreyOf(q + 3 * i, drops);
                }
                grey = _mm256_load_si256(reinterpret_cast<const __m256i*>(greys));
            }
            JoinGrey32(q, grey);
        }
        for (; x + 16 <= w; x += 16) {
            std::uint8_t* q = p + 3 * static_cast<std::size_t>(x);
            __m128i b, g, r;
            Split(q, b, g, r);
            const __m256i sum = _mm256_add_epi16(
                _mm256_add_epi16(_mm256_mullo_epi16(Widen(b), eleven), _mm256_mullo_epi16(Widen(g), fiftyNine)),
                _mm256_mullo_epi16(Widen(r), thirty));
            const __m256i quotient = _mm256_srli_epi16(_mm256_mulhi_epu16(sum, reciprocal), 3);
            __m128i grey = Narrow(quotient);
            const unsigned onHundred = static_cast<unsigned>(
                _mm256_movemask_epi8(_mm256_cmpeq_epi16(_mm256_mullo_epi16(quotient, hundred), sum)));
            if (onHundred) {
                alignas(16) std::uint8_t greys[16];
                _mm_store_si128(reinterpret_cast<__m128i*>(greys), grey);
                for (unsigned m = onHundred & 0x55555555u; m; m &= m - 1) {
                    const int i = __builtin_ctz(m) / 2;
                    greys[i] = GreyOf(q + 3 * i, drops);
                }
                grey = _mm_load_si128(reinterpret_cast<const __m128i*>(greys));
            }
            JoinGrey(q, grey);
        }
        for (; x < w; ++x) {
            std::uint8_t* q = p + 3 * static_cast<std::size_t>(x);
            q[0] = q[1] = q[2] = GreyOf(q, drops);
        }
    }
}
#endif

// ---- per-byte filters -----------------------------------------------------

MIREL_VECTOR_CLONES void ReverseRows(TBitmap& bitmap)
{
    const std::size_t n = RowBytes(bitmap);
    for (int y = 0; y < bitmap.Height(); ++y) {
        std::uint8_t* p = bitmap.Scanline(y);
        for (std::size_t i = 0; i < n; ++i)
            p[i] = static_cast<std::uint8_t>(255 - p[i]);
    }
}

MIREL_VECTOR_CLONES void ExposureRows(TBitmap& bitmap)
{
    const std::size_t n = RowBytes(bitmap);
    for (int y = 0; y < bitmap.Height(); ++y) {
        std::uint8_t* p = bitmap.Scanline(y);
        for (std::size_t i = 0; i < n; ++i)
            p[i] = static_cast<std::uint8_t>(p[i] < 128 ? 255 - p[i] : p[i]);
    }
}

// Round(v / 2) with ties to even: odd v = 2k + 1 goes up exactly when k is odd.
MIREL_VECTOR_CLONES void HalveRows(TBitmap& bitmap)
{
    const std::size_t n = RowBytes(bitmap);
    for (int y = 0; y < bitmap.Height(); ++y) {
        std::uint8_t* p = bitmap.Scanline(y);
        for (std::size_t i = 0; i < n; ++i) {
            const unsigned v = p[i];
            p[i] = static_cast<std::uint8_t>((v + ((v >> 1) & 1u)) >> 1);
        }
    }
}

// The colour's components laid out like one row of pixels, so that the
// per-channel filters become element-wise loops over two byte arrays.
std::vector<std::uint8_t> ColourRow(int width, TColor color)
{
    const TColor rgb = ColorToRGB(color);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
    for (std::size_t i = 0; i < row.size(); i += 3) {
        row[i] = GetBValue(rgb);
        row[i + 1] = GetGValue(rgb);
        row[i + 2] = GetRValue(rgb);
    }
    return row;
}

// 255 - ((255 - v)(255 - c)) div 255; the product fits 16 bits.
MIREL_VECTOR_CLONES void MergeRows(TBitmap& bitmap, const std::uint8_t* colour)
{
    const std::size_t n = RowBytes(bitmap);
    for (int y = 0; y < bitmap.Height(); ++y) {
        std::uint8_t* p = bitmap.Scanline(y);
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint16_t product = static_cast<std::uint16_t>((255u - p[i]) * (255u - colour[i]));
            p[i] = static_cast<std::uint8_t>(255u - static_cast<std::uint16_t>(product / 255u));
        }
    }
}

// c + ((v - c) k) div 100 with the quotient truncated toward zero, taken as
// c +/- (|v - c| k) div 100 so that the product stays unsigned 16-bit.
MIREL_WIDE_VECTOR_CLONES void CoverRows(TBitmap& bitmap, const std::uint8_t* colour, std::uint16_t keep)
{
    const std::size_t n = RowBytes(bitmap);
    for (int y = 0; y < bitmap.Height(); ++y) {
        std::uint8_t* p = bitmap.Scanline(y);
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t v = p[i];
            const std::uint8_t c = colour[i];
            const std::uint8_t distance = static_cast<std::uint8_t>(v > c ? v - c : c - v);
            const std::uint16_t product = static_cast<std::uint16_t>(distance * keep);
            const std::uint8_t moved = static_cast<std::uint8_t>(static_cast<std::uint16_t>(product / 100u));
            p[i] = static_cast<std::uint8_t>(v >= c ? c + moved : c - moved);
        }
    }
}

// a = Round((B + G + R) / 3) never meets a tie, so a > 128 exactly when the
// sum is at least 386. Worked out for the row first, then written.
MIREL_WIDE_VECTOR_CLONES void WoodcutRows(TBitmap& bitmap, std::uint8_t* values)
{
    const int w = bitmap.Width();
    for (int y = 0; y < bitmap.Height(); ++y) {
        std::uint8_t* p = bitmap.Scanline(y);
        for (int x = 0; x < w; ++x) {
            const unsigned sum = static_cast<unsigned>(p[3 * x]) + p[3 * x + 1] + p[3 * x + 2];
            values[x] = sum >= 386 ? 0 : 255;
        }
        for (int x = 0; x < w; ++x) {
            p[3 * x] = values[x];
            p[3 * x + 1] = values[x];
            p[3 * x + 2] = values[x];
        }
    }
}

// ---- Lamplight ------------------------------------------------------------

// The squares and their sum as 32-bit integers that wrap on overflow.
std::int32_t WrappedSquareSum(std::int64_t dx, std::int64_t dy)
{
    const std::uint32_t ux = static_cast<std::uint32_t>(dx);
    const std::uint32_t uy = static_cast<std::uint32_t>(dy);
    return static_cast<std::int32_t>(ux * ux + uy * uy);
}

// ClampByte(Round(x)), ties to even. Adding 1.5 * 2^63 leaves no fraction
// bits in the 64-bit significand, so that addition itself rounds x to the
// nearest whole number, halves to even (the constant is even); it is exact
// for |x| < 2^62, and anything outside 0..255 is clamped before. The whole
// number then passes through double, which holds it exactly, because a
// direct conversion of an extended value switches the rounding mode twice.
inline std::uint8_t ClampRounded(long double x)
{
    if (!(x > 0))
        return 0;
    if (x >= 255)
        return 255;
    constexpr long double kShift = 0x1.8p63L;
    const long double whole = (x + kShift) - kShift;
    return static_cast<std::uint8_t>(static_cast<int>(static_cast<double>(whole)));
}

void LightPixel(std::uint8_t* p, long double amount)
{
    p[2] = ClampRounded(p[2] + amount);
    p[1] = ClampRounded(p[1] + amount);
    p[0] = ClampRounded(p[0] + amount);
}

// Largest whole number whose square is at most n (n >= 0).
std::int64_t FloorSqrt(std::int64_t n)
{
    auto root = static_cast<std::int64_t>(std::sqrt(static_cast<double>(n)));
    while (root * root > n)
        --root;
    while ((root + 1) * (root + 1) <= n)
        ++root;
    return root;
}

// Adds a signed offset to every channel byte, stopping at 0 and 255.
MIREL_VECTOR_CLONES void AddClamped(std::uint8_t* p, const std::int16_t* offsets, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        const int v = p[i] + offsets[i];
        p[i] = static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
}

#if defined(__x86_64__)
// Marks an amount too near a half to be rounded from its double value.
constexpr std::int32_t kExactAmount = INT32_MIN;

// The whole number nearest to the amount of each pixel at dx = From..To on a
// row dy away from the centre (Dy2 = dy * dy), worked out in double
// precision, four at a time. Away from halves, Round(channel + amount) is
// channel + that number for every channel byte; where the amount lies within
// Margin of a half, the double value cannot tell which way the extended one
// rounds, and the entry is kExactAmount. Clamped to +-512, which any channel
// saturates at alike.
__attribute__((target("avx2"))) void LampOffsetsAvx2(std::int64_t from, std::int64_t to, std::int64_t dy2, double n,
                                                   double y, double m, double margin, std::int32_t* offsets)
{
    const __m256d one = _mm256_set1_pd(1.0), half = _mm256_set1_pd(0.5);
    const __m256d nv = _mm256_set1_pd(n), yv = _mm256_set1_pd(y), mv = _mm256_set1_pd(m);
    const __m256d marginv = _mm256_set1_pd(margin), dy2v = _mm256_set1_pd(static_cast<double>(dy2));
    const __m256d lowest = _mm256_set1_pd(-512.0), highest = _mm256_set1_pd(512.0);
    const __m256d signBit = _mm256_set1_pd(-0.0);
    const auto amountOf = [&](std::int64_t dx) {
        return (1.0 - (std::sqrt(static_cast<double>(dx * dx + dy2)) + n) / y) * m;
    };
    std::int64_t dx = from;
    // Squares stay below 2^32, exact in double.
    __m256d dxv = _mm256_setr_pd(static_cast<double>(from), static_cast<double>(from + 1),
                                 static_cast<double>(from + 2), static_cast<double>(from + 3));
    for (; dx + 3 <= to; dx += 4) {
        const __m256d d2 = _mm256_add_pd(_mm256_mul_pd(dxv, dxv), dy2v);
        const __m256d amount =
            _mm256_mul_pd(_mm256_sub_pd(one, _mm256_div_pd(_mm256_add_pd(_mm256_sqrt_pd(d2), nv), yv)), mv);
        const __m256d whole = _mm256_floor_pd(amount);
        const __m256d fraction = _mm256_sub_pd(amount, whole);
        const __m256d fromHalf = _mm256_andnot_pd(signBit, _mm256_sub_pd(fraction, half));
        // Not above the margin, or not a number: unsure.
        const int unsure = _mm256_movemask_pd(_mm256_cmp_pd(fromHalf, marginv, _CMP_NGT_UQ));
        const __m256d rounded = _mm256_add_pd(whole, _mm256_and_pd(_mm256_cmp_pd(fraction, half, _CMP_GT_OQ), one));
        const __m128i k = _mm256_cvtpd_epi32(_mm256_min_pd(_mm256_max_pd(rounded, lowest), highest));
        std::int32_t* out = offsets + (dx - from);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), k);
        for (int b = 0; b < 4; ++b)
            if (unsure & (1 << b))
                out[b] = kExactAmount;
        dxv = _mm256_add_pd(dxv, _mm256_set1_pd(4.0));
    }
    for (; dx <= to; ++dx) {
        const double amount = amountOf(dx);
        const double whole = std::floor(amount);
        const double fraction = amount - whole;
        std::int32_t& out = offsets[dx - from];
        if (!(std::fabs(fraction - 0.5) > margin))
            out = kExactAmount;
        else
            out = static_cast<std::int32_t>(std::clamp(whole + (fraction > 0.5 ? 1.0 : 0.0), -512.0, 512.0));
    }
}
#endif

} // namespace

void GrayScale(TBitmap& Bitmap)
{
    if (Bitmap.Empty())
        return;
#if defined(__x86_64__)
    if (PixelLoops::HandVectorised()) {
        GrayScaleRowsAvx2(Bitmap);
        return;
    }
#endif
    const std::size_t w = static_cast<std::size_t>(Bitmap.Width());
    std::vector<std::uint16_t> sums(w);
    std::vector<std::uint8_t> onHundred((w + 7) & ~std::size_t(7), 0);
    GrayScaleRows(Bitmap, sums.data(), onHundred.data());
}

void ReverseColor(TBitmap& Bitmap)
{
    ReverseRows(Bitmap);
}

void Exposure(TBitmap& Bitmap)
{
    ExposureRows(Bitmap);
}

void Merge(TBitmap& Bitmap, TColor Color)
{
    if (Bitmap.Empty())
        return;
    const std::vector<std::uint8_t> colour = ColourRow(Bitmap.Width(), Color);
    MergeRows(Bitmap, colour.data());
}

void Cover(TBitmap& Bitmap, TColor Color, int Rate)
{
    if (Bitmap.Empty())
        return;
    const std::vector<std::uint8_t> colour = ColourRow(Bitmap.Width(), Color);
    const std::uint16_t keep = static_cast<std::uint8_t>(100 - static_cast<unsigned>(Rate));
    CoverRows(Bitmap, colour.data(), keep);
}

void Woodcut(TBitmap& Bitmap)
{
    if (Bitmap.Empty())
        return;
    std::vector<std::uint8_t> values(static_cast<std::size_t>(Bitmap.Width()));
    WoodcutRows(Bitmap, values.data());
}

void BrightDark(TBitmap& Bitmap, int Divisor)
{
    if (Divisor == 0 || Bitmap.Empty())
        return;
    if (Divisor == 2) {
        HalveRows(Bitmap);
        return;
    }
    std::uint8_t table[256];
    for (int v = 0; v < 256; ++v)
        table[v] = static_cast<std::uint8_t>(Round(static_cast<long double>(v) / Divisor));
    PixelLoops::ApplyByteTable(Bitmap, table);
}

void Lamplight(TBitmap& Bitmap, int X, int Y, int M, int N)
{
    const int w = Bitmap.Width();
    const int h = Bitmap.Height();
    if (w == 0 || h == 0 || Y <= 0)
        return; // dist < Y needs Y > 0
    // sqrt(d2) < Y exactly when d2 < Y * Y: below, the root stays at least
    // 1 / (2Y) under Y, far more than its rounding; at Y * Y and above it is
    // at least Y. A square sum that wrapped negative has no real root and
    // lights nothing.
    const std::int64_t radiusSquared = static_cast<std::int64_t>(Y) * Y;
    const long double y = Y;
    const long double m = M;
    const long double n = N;
    const auto amountAt = [&](std::int32_t d2) { return (1 - (std::sqrt(static_cast<long double>(d2)) + n) / y) * m; };

    // With every offset within 46340 (and Y too) nothing wraps, and the four
    // pixels at (+-dx, +-dy) from the centre share one amount: only the
    // disc's quarter is worked out.
    constexpr std::int64_t kNoWrap = 46340;
    const std::int64_t maxDx = std::max(std::llabs(X), std::llabs(static_cast<std::int64_t>(X) - (w - 1)));
    const std::int64_t maxDy = std::max(std::llabs(Y), std::llabs(static_cast<std::int64_t>(Y) - (h - 1)));
#if defined(__x86_64__)
    if (PixelLoops::HandVectorised() && maxDx <= kNoWrap && maxDy <= kNoWrap && Y <= kNoWrap) {
        // Far more than the rounding of the double and extended forms of
        // the amount together (a few units in the last place of numbers up
        // to (46341 + |N|) / Y times M).
        const double margin = 0x1p-40 * (1 + std::fabs(static_cast<double>(M))) *
                              (1 + (46341 + std::fabs(static_cast<double>(N))) / Y);
        std::vector<std::int32_t> offsets;
        std::vector<std::int16_t> rowOffsets;
        std::vector<std::int64_t> exactColumns;
        for (std::int64_t dy = 0; dy < Y; ++dy) {
            const std::int64_t rows[2] = {Y - dy, Y + dy};
            const int rowCount = dy == 0 ? 1 : 2;
            const std::int64_t dxMax = FloorSqrt(radiusSquared - dy * dy - 1);
            const std::int64_t c0 = std::max<std::int64_t>(0, X - dxMax);
            const std::int64_t c1 = std::min<std::int64_t>(w - 1, X + dxMax);
            if (c0 > c1)
                continue;
            const std::int64_t dxFrom = X >= c0 && X <= c1 ? 0 : std::min(std::llabs(c0 - X), std::llabs(c1 - X));
            const std::int64_t dxTo = std::max(std::llabs(c0 - X), std::llabs(c1 - X));
            offsets.resize(static_cast<std::size_t>(dxTo - dxFrom + 1));
            LampOffsetsAvx2(dxFrom, dxTo, dy * dy, static_cast<double>(N), static_cast<double>(Y),
                            static_cast<double>(M), margin, offsets.data());
            const std::size_t span = static_cast<std::size_t>(c1 - c0 + 1);
            rowOffsets.resize(3 * span);
            exactColumns.clear();
            for (std::size_t j = 0; j < span; ++j) {
                const std::int64_t col = c0 + static_cast<std::int64_t>(j);
                std::int32_t k = offsets[static_cast<std::size_t>(std::llabs(col - X) - dxFrom)];
                if (k == kExactAmount) {
                    exactColumns.push_back(col);
                    k = 0;
                }
                rowOffsets[3 * j] = rowOffsets[3 * j + 1] = rowOffsets[3 * j + 2] = static_cast<std::int16_t>(k);
            }
            for (int r = 0; r < rowCount; ++r) {
                if (rows[r] < 0 || rows[r] >= h)
                    continue;
                std::uint8_t* line = Bitmap.Scanline(static_cast<int>(rows[r]));
                AddClamped(line + 3 * c0, rowOffsets.data(), 3 * span);
                for (const std::int64_t col : exactColumns)
                    LightPixel(line + 3 * col, amountAt(static_cast<std::int32_t>((col - X) * (col - X) + dy * dy)));
            }
        }
        return;
    }
#endif
    if (maxDx <= kNoWrap && maxDy <= kNoWrap && Y <= kNoWrap) {
        for (std::int64_t dy = 0; dy < Y; ++dy) {
            const std::int64_t rows[2] = {Y - dy, Y + dy};
            const int rowCount = dy == 0 ? 1 : 2;
            const bool firstIn = rows[0] >= 0 && rows[0] < h;
            const bool secondIn = rowCount == 2 && rows[1] >= 0 && rows[1] < h;
            if (!firstIn && !secondIn)
                continue;
            const std::int64_t dxMax = FloorSqrt(radiusSquared - dy * dy - 1);
            for (std::int64_t dx = 0; dx <= dxMax; ++dx) {
                const std::int64_t cols[2] = {X - dx, X + dx};
                if (cols[0] < 0 && cols[1] >= w)
                    break;
                const long double amount = amountAt(static_cast<std::int32_t>(dx * dx + dy * dy));
                for (int r = 0; r < rowCount; ++r) {
                    if (rows[r] < 0 || rows[r] >= h)
                        continue;
                    std::uint8_t* line = Bitmap.Scanline(static_cast<int>(rows[r]));
                    for (int c = 0; c < (dx == 0 ? 1 : 2); ++c)
                        if (cols[c] >= 0 && cols[c] < w)
                            LightPixel(line + 3 * cols[c], amount);
                }
            }
        }
        return;
    }
    for (int row = 0; row < h; ++row) {
        const std::int64_t dy = static_cast<std::int64_t>(Y) - row;
        std::uint8_t* line = Bitmap.Scanline(row);
        for (int col = 0; col < w; ++col) {
            const std::int32_t d2 = WrappedSquareSum(static_cast<std::int64_t>(X) - col, dy);
            if (d2 >= 0 && d2 < radiusSquared)
                LightPixel(line + 3 * static_cast<std::size_t>(col), amountAt(d2));
        }
    }
}
