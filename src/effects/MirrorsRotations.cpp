// Mirrors and rotations: pixels move as whole three-byte units. Buffers are
// taken before any pixel moves, so running out of memory leaves the picture
// as it was.
#include <cstring>
#include <utility>
#include <vector>

#include "effects/Adjustments.h"
#include "effects/Bitmap.h"
#include "effects/PixelLoops.h"

using PixelLoops::RowBytes;

namespace {

// Dest pixel j = Source pixel W - 1 - j; the two rows do not overlap. The
// bytes are reversed first (the pixels then come out red, green, blue) and
// the outer byte pair of each pixel swapped back; both loops vectorise.
MIREL_VECTOR_CLONES void ReversePixels(const std::uint8_t* source, std::uint8_t* dest, int width)
{
    const std::size_t n = 3 * static_cast<std::size_t>(width);
    for (std::size_t i = 0; i < n; ++i)
        dest[i] = source[n - 1 - i];
    for (int j = 0; j < width; ++j) {
        const std::uint8_t first = dest[3 * j];
        dest[3 * j] = dest[3 * j + 2];
        dest[3 * j + 2] = first;
    }
}

// Square tiles keep both the rows read and the rows written in the cache.
constexpr int kTile = 32;

// Old pixel (row y, column c) goes to row NewRow(c), column NewCol(y) of the
// turned picture, worked through tile by tile.
template <typename NewRow, typename NewCol>
void Transpose(const TBitmap& old, TBitmap& turned, NewRow newRow, NewCol newCol)
{
    const int w = old.Width();
    const int h = old.Height();
    for (int y0 = 0; y0 < h; y0 += kTile) {
        const int y1 = y0 + kTile < h ? y0 + kTile : h;
        for (int c0 = 0; c0 < w; c0 += kTile) {
            const int c1 = c0 + kTile < w ? c0 + kTile : w;
            for (int c = c0; c < c1; ++c) {
                std::uint8_t* to = turned.Scanline(newRow(c));
                for (int y = y0; y < y1; ++y) {
                    const std::uint8_t* from = old.Scanline(y) + 3 * static_cast<std::size_t>(c);
                    std::uint8_t* p = to + 3 * static_cast<std::size_t>(newCol(y));
                    p[0] = from[0];
                    p[1] = from[1];
                    p[2] = from[2];
                }
            }
        }
    }
}

} // namespace

void HorzMirror(TBitmap& Bitmap)
{
    if (Bitmap.Width() < 2)
        return;
    const std::size_t n = RowBytes(Bitmap);
    std::vector<std::uint8_t> row(n);
    for (int y = 0; y < Bitmap.Height(); ++y) {
        ReversePixels(Bitmap.Scanline(y), row.data(), Bitmap.Width());
        std::memcpy(Bitmap.Scanline(y), row.data(), n);
    }
}

void VertMirror(TBitmap& Bitmap)
{
    const int h = Bitmap.Height();
    if (h < 2 || Bitmap.Width() == 0)
        return;
    const std::size_t n = RowBytes(Bitmap);
    std::vector<std::uint8_t> row(n);
    for (int r = 0; r < h / 2; ++r) {
        std::uint8_t* top = Bitmap.Scanline(r);
        std::uint8_t* bottom = Bitmap.Scanline(h - 1 - r);
        std::memcpy(row.data(), top, n);
        std::memcpy(top, bottom, n);
        std::memcpy(bottom, row.data(), n);
    }
}

void Rotate180(TBitmap& Bitmap)
{
    const int w = Bitmap.Width();
    const int h = Bitmap.Height();
    if (w == 0 || h == 0)
        return;
    const std::size_t n = RowBytes(Bitmap);
    std::vector<std::uint8_t> row(n);
    for (int r = 0; r <= (h - 1) / 2; ++r) {
        std::uint8_t* top = Bitmap.Scanline(r);
        std::uint8_t* bottom = Bitmap.Scanline(h - 1 - r);
        ReversePixels(top, row.data(), w);
        if (top != bottom)
            ReversePixels(bottom, top, w);
        std::memcpy(bottom, row.data(), n);
    }
}

void Levorotation90(TBitmap& Bitmap)
{
    const int w = Bitmap.Width();
    const int h = Bitmap.Height();
    if (w == 0 || h == 0)
        return;
    TBitmap turned(h, w);
    Transpose(
        Bitmap, turned, [w](int c) { return w - 1 - c; }, [](int y) { return y; });
    Bitmap = std::move(turned);
}

void Dextrorotation90(TBitmap& Bitmap)
{
    const int w = Bitmap.Width();
    const int h = Bitmap.Height();
    if (w == 0 || h == 0)
        return;
    TBitmap turned(h, w);
    Transpose(
        Bitmap, turned, [](int c) { return c; }, [h](int y) { return h - 1 - y; });
    Bitmap = std::move(turned);
}
