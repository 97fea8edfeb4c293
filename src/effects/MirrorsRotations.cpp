// Mirrors and rotations: pixels move as whole three-byte units. Buffers are
// taken before any pixel moves, so running out of memory leaves the picture
// as it was.
#include <cstring>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "effects/Adjustments.h"
#include "effects/Bitmap.h"
#include "effects/PixelLoops.h"

using PixelLoops::RowBytes;

namespace {

// Swaps pixel k of row A with pixel W - 1 - k of row B for every k; with A
// and B the same row, this mirrors it. Pixels move as whole three-byte units.
void SwapReversedScalar(std::uint8_t* a, std::uint8_t* b, int width, int from)
{
    const bool sameRow = a == b;
    for (int k = from; sameRow ? k < width - 1 - k : k < width; ++k) {
        std::uint8_t* p = a + 3 * static_cast<std::size_t>(k);
        std::uint8_t* q = b + 3 * static_cast<std::size_t>(width - 1 - k);
        for (int c = 0; c < 3; ++c)
            std::swap(p[c], q[c]);
    }
}

#if defined(__x86_64__)
// Five pixels at a time with byte shuffles: a 16-byte load of row A at pixel
// k holds pixels k..k+4 and one byte beyond, and one of row B ending at pixel
// W - 1 - k holds its five and one byte before. Each store puts the other
// block's pixels, reversed, in its fifteen bytes and writes the extra byte
// back as it was read, so no pixel outside the two blocks changes.
__attribute__((target("ssse3"))) void SwapReversedShuffled(std::uint8_t* a, std::uint8_t* b, int width,
                                                          const std::uint8_t* ahead)
{
    // Byte i of a store into A comes from byte 1 + 3 (4 - i div 3) + i mod 3
    // of the block of B; byte i of a store into B from byte
    // 3 (4 - (i - 1) div 3) + (i - 1) mod 3 of the block of A; -1 is zero.
    const __m128i fromB = _mm_setr_epi8(13, 14, 15, 10, 11, 12, 7, 8, 9, 4, 5, 6, 1, 2, 3, -1);
    const __m128i fromA = _mm_setr_epi8(-1, 12, 13, 14, 9, 10, 11, 6, 7, 8, 3, 4, 5, 0, 1, 2);
    const __m128i keepLastOfA = _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1);
    const __m128i keepFirstOfB = _mm_setr_epi8(-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    const bool sameRow = a == b;
    // In one row the two blocks and their extra bytes must stay apart.
    const auto fits = [sameRow, width](int k) { return sameRow ? 2 * k + 12 <= width : k + 6 <= width; };
    const auto at = [a, b, width](int k, std::uint8_t*& pa, std::uint8_t*& pb) {
        pa = a + 3 * static_cast<std::size_t>(k);
        pb = b + 3 * static_cast<std::size_t>(width - 5 - k) - 1;
    };
    int k = 0;
    if (fits(k)) {
        // The next blocks are read before the present ones are written: a
        // read that overlapped a write still in flight would wait for it.
        std::uint8_t *pa, *pb;
        at(k, pa, pb);
        __m128i blockA = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pa));
        __m128i blockB = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb));
        for (;;) {
            const __m128i newA = _mm_or_si128(_mm_shuffle_epi8(blockB, fromB), _mm_and_si128(blockA, keepLastOfA));
            const __m128i newB = _mm_or_si128(_mm_shuffle_epi8(blockA, fromA), _mm_and_si128(blockB, keepFirstOfB));
            // Each step moves thirty bytes, so stepping through Ahead as
            // fast covers as many bytes as the two rows hold.
            if (ahead)
                __builtin_prefetch(ahead + 6 * static_cast<std::size_t>(k), 1, 3);
            const bool more = fits(k + 5);
            std::uint8_t *nextA = nullptr, *nextB = nullptr;
            if (more) {
                at(k + 5, nextA, nextB);
                blockA = _mm_loadu_si128(reinterpret_cast<const __m128i*>(nextA));
                blockB = _mm_loadu_si128(reinterpret_cast<const __m128i*>(nextB));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pa), newA);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pb), newB);
            k += 5;
            if (!more)
                break;
            pa = nextA;
            pb = nextB;
        }
    }
    SwapReversedScalar(a, b, width, k);
}
#endif

void SwapReversed(std::uint8_t* a, std::uint8_t* b, int width, const std::uint8_t* ahead = nullptr)
{
#if defined(__x86_64__)
    if (PixelLoops::HandVectorised()) {
        SwapReversedShuffled(a, b, width, ahead);
        return;
    }
#endif
    SwapReversedScalar(a, b, width, 0);
}

// Swaps two rows in one pass over each, without a row buffer between them.
MIREL_VECTOR_CLONES void SwapBytes(std::uint8_t* __restrict a, std::uint8_t* __restrict b, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t t = a[i];
        a[i] = b[i];
        b[i] = t;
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
    const int h = Bitmap.Height();
    for (int y = 0; y < h; ++y)
        SwapReversed(Bitmap.Scanline(y), Bitmap.Scanline(y), Bitmap.Width(), y + 2 < h ? Bitmap.Scanline(y + 2) : nullptr);
}

void VertMirror(TBitmap& Bitmap)
{
    const int h = Bitmap.Height();
    if (h < 2 || Bitmap.Width() == 0)
        return;
    const std::size_t n = RowBytes(Bitmap);
    for (int r = 0; r < h / 2; ++r)
        SwapBytes(Bitmap.Scanline(r), Bitmap.Scanline(h - 1 - r), n);
}

void Rotate180(TBitmap& Bitmap)
{
    const int w = Bitmap.Width();
    const int h = Bitmap.Height();
    if (w == 0 || h == 0)
        return;
    // Row r and row H - 1 - r swap places, each mirrored; the middle row of
    // an odd height is mirrored in place.
    for (int r = 0; r <= (h - 1) / 2; ++r)
        SwapReversed(Bitmap.Scanline(r), Bitmap.Scanline(h - 1 - r), w);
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
