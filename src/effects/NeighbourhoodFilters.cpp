// The neighbourhood filters, in place. Each row is worked out from rows that
// are final (above) or untouched (below); only BlurSoft also depends on the
// pixel just written to its left, and only that chain is left sequential.
#include <algorithm>
#include <cstring>
#include <vector>

#include "effects/Bitmap.h"
#include "effects/EffectFilters.h"
#include "effects/PixelLoops.h"
#include "effects/PixelMath.h"
#include "effects/Random.h"

using PixelLoops::RowBytes;

namespace {

// Sums of the 3x3 block that are already known when a row is blurred: the
// row above (final), the row below (old), the pixel itself and its right
// neighbour (old). The left neighbour, blurred just before, joins in the
// sequential pass.
MIREL_VECTOR_CLONES void BlurPartialSums(
    const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below, std::uint16_t* sums, std::size_t n)
{
    for (std::size_t i = 3; i + 3 < n; ++i)
        sums[i] = static_cast<std::uint16_t>(
            above[i - 3] + above[i] + above[i + 3] + below[i - 3] + below[i] + below[i + 3] + row[i] + row[i + 3]);
}

void BlurRow(std::uint8_t* row, const std::uint16_t* sums, int width)
{
    unsigned b = row[0];
    unsigned g = row[1];
    unsigned r = row[2];
    for (int x = 1; x < width - 1; ++x) {
        const std::size_t i = 3 * static_cast<std::size_t>(x);
        b = (sums[i] + b) / 9u;
        g = (sums[i + 1] + g) / 9u;
        r = (sums[i + 2] + r) / 9u;
        row[i] = static_cast<std::uint8_t>(b);
        row[i + 1] = static_cast<std::uint8_t>(g);
        row[i + 2] = static_cast<std::uint8_t>(r);
    }
}

// Row y (y >= 1) against the final row above: each channel from column 1 on
// takes ClampByte(v + (v - d) div 2), d the upper-left neighbour.
MIREL_VECTOR_CLONES void SharpenRows(TBitmap& bitmap)
{
    const std::size_t n = RowBytes(bitmap);
    for (int y = 1; y < bitmap.Height(); ++y) {
        const std::uint8_t* above = bitmap.Scanline(y - 1);
        std::uint8_t* row = bitmap.Scanline(y);
        for (std::size_t i = 3; i < n; ++i) {
            const int v = row[i];
            row[i] = static_cast<std::uint8_t>(ClampByte(v + (v - above[i - 3]) / 2));
        }
    }
}

// Emboss (Sign = 1: p - q) and Engrave (Sign = -1: q - p), q the old pixel one
// row down and one column right (straight down in the last column).
template <int Sign> void ReliefRows(TBitmap& bitmap)
{
    const std::size_t n = RowBytes(bitmap);
    for (int y = 0; y + 1 < bitmap.Height(); ++y) {
        std::uint8_t* row = bitmap.Scanline(y);
        const std::uint8_t* below = bitmap.Scanline(y + 1);
        for (std::size_t i = 0; i + 3 < n; ++i)
            row[i] = static_cast<std::uint8_t>(ClampByte(Sign * (row[i] - below[i + 3]) + 128));
        for (std::size_t i = n - 3; i < n; ++i)
            row[i] = static_cast<std::uint8_t>(ClampByte(Sign * (row[i] - below[i]) + 128));
    }
}

MIREL_VECTOR_CLONES void EmbossRows(TBitmap& bitmap)
{
    ReliefRows<1>(bitmap);
}

MIREL_VECTOR_CLONES void EngraveRows(TBitmap& bitmap)
{
    ReliefRows<-1>(bitmap);
}

// The last row repeats the embossed row above it, shifted right by a pixel.
void FillReliefLastRow(TBitmap& bitmap)
{
    const int h = bitmap.Height();
    std::uint8_t* last = bitmap.Scanline(h - 1);
    const std::uint8_t* above = bitmap.Scanline(h - 2);
    std::memcpy(last + 3, above, RowBytes(bitmap) - 3);
    std::memcpy(last, above, 3);
}

// jitter: r mod 2n = k gives d = k - n; d >= 0 moves to min(a + d + 1, max),
// d < 0 to max(a + d, 0). Both are a + d + (d >= 0) clamped to 0..max, an
// offset of -n..-1 or +1..+n, never 0. Written without branches, which the
// random offsets would mispredict; Mask is 2n - 1 when 2n is a power of two.
inline int Jitter(int a, int max, std::int64_t n, std::int64_t mask)
{
    const std::int64_t r = TRandom::DrawMillion();
    const std::int64_t d = (mask >= 0 ? (r & mask) : r % (2 * n)) - n;
    const std::int64_t moved = a + d + (d >= 0 ? 1 : 0);
    return static_cast<int>(moved < 0 ? 0 : (moved > max ? max : moved));
}

} // namespace

void BlurSoft(TBitmap& Bitmap)
{
    const int w = Bitmap.Width();
    const int h = Bitmap.Height();
    if (w < 3 || h < 3)
        return;
    const std::size_t n = RowBytes(Bitmap);
    std::vector<std::uint16_t> sums(n);
    for (int y = 1; y < h - 1; ++y) {
        std::uint8_t* row = Bitmap.Scanline(y);
        BlurPartialSums(Bitmap.Scanline(y - 1), row, Bitmap.Scanline(y + 1), sums.data(), n);
        BlurRow(row, sums.data(), w);
    }
}

void Sharpen(TBitmap& Bitmap)
{
    SharpenRows(Bitmap);
}

void Emboss(TBitmap& Bitmap)
{
    if (Bitmap.Width() < 2 || Bitmap.Height() < 2)
        return;
    EmbossRows(Bitmap);
    FillReliefLastRow(Bitmap);
}

void Engrave(TBitmap& Bitmap)
{
    if (Bitmap.Width() < 2 || Bitmap.Height() < 2)
        return;
    EngraveRows(Bitmap);
    FillReliefLastRow(Bitmap);
}

void Watercolor(TBitmap& Bitmap)
{
    TRandom::Randomize();
    const int w = Bitmap.Width();
    const int h = Bitmap.Height();
    if (w < 3 || h < 3)
        return;
    const std::size_t n = RowBytes(Bitmap);
    // Old values of the row above and of the current row.
    std::vector<std::uint8_t> upper(Bitmap.Scanline(0), Bitmap.Scanline(0) + n);
    std::vector<std::uint8_t> current(n);
    for (int y = 1; y < h - 1; ++y) {
        std::uint8_t* row = Bitmap.Scanline(y);
        const std::uint8_t* below = Bitmap.Scanline(y + 1);
        std::memcpy(current.data(), row, n);
        // Where neighbour 0 (upper-left) .. 7 (lower-right) lies: its row and its
        // byte offset from the pixel plus 3. Indexing instead of branching keeps
        // the random choice free of mispredictions.
        const std::uint8_t* const rows[8] = {upper.data(), upper.data(), upper.data(), row, row, below, below, below};
        static constexpr std::size_t kShift[8] = {0, 3, 6, 0, 6, 0, 3, 6};
        for (std::size_t i = 3; i + 3 < n; i += 3) {
            const unsigned k = static_cast<unsigned>(TRandom::DrawMillion()) % 8u;
            const std::uint8_t* from = rows[k] + (i - 3 + kShift[k]);
            row[i] = from[0];
            row[i + 1] = from[1];
            row[i + 2] = from[2];
        }
        upper.swap(current);
    }
}

// Every source pixel lies within Radius rows of the pixel it goes to, and
// rows are finished top to bottom, so the old values needed are those of
// rows y - n .. y + n: a ring of 2n + 1 row copies (all rows when the picture
// is no higher) serves as the copy of the picture, at a fraction of its size.
void CanvasOut(TBitmap& Bitmap, int Radius)
{
    const int w = Bitmap.Width();
    const int h = Bitmap.Height();
    if (w < 5 || h < 5 || Radius < 1)
        return;
    const std::int64_t n = Radius;
    const int ringRows = static_cast<int>(std::min<std::int64_t>(2 * n + 1, h));
    const std::size_t rowBytes = RowBytes(Bitmap);
    std::vector<std::uint8_t> ring(static_cast<std::size_t>(ringRows) * rowBytes);
    TRandom::Randomize();
    std::vector<std::uint8_t*> oldRows(static_cast<std::size_t>(h));
    for (int row = 0; row < h; ++row)
        oldRows[static_cast<std::size_t>(row)] = ring.data() + static_cast<std::size_t>(row % ringRows) * rowBytes;
    const auto oldRow = [&](int row) { return oldRows[static_cast<std::size_t>(row)]; };
    int loaded = -1; // last row copied into the ring
    const auto loadThrough = [&](std::int64_t last) {
        for (; loaded < last && loaded + 1 < h; ++loaded)
            std::memcpy(oldRow(loaded + 1), Bitmap.Scanline(loaded + 1), rowBytes);
    };
    const std::int64_t span = 2 * n;
    const std::int64_t mask = (span & (span - 1)) == 0 ? span - 1 : -1;
    for (int y = 0; y < h; ++y) {
        loadThrough(y + n);
        std::uint8_t* row = Bitmap.Scanline(y);
        for (int x = 0; x < w; ++x) {
            const int sourceCol = Jitter(x, w - 1, n, mask);
            const int sourceRow = Jitter(y, h - 1, n, mask);
            const std::uint8_t* from = oldRow(sourceRow) + 3 * static_cast<std::size_t>(sourceCol);
            std::uint8_t* to = row + 3 * static_cast<std::size_t>(x);
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
    }
}
