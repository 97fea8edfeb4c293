// The point filters: each channel byte (or each pixel) on its own. Where the
// formulas are real-valued but the inputs are bytes, the integer forms below
// give the same results as the extended-precision ones; the comments say why.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "effects/Bitmap.h"
#include "effects/EffectFilters.h"
#include "effects/PixelLoops.h"
#include "effects/PixelMath.h"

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

} // namespace

void GrayScale(TBitmap& Bitmap)
{
    if (Bitmap.Empty())
        return;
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
