// Every effect filter and adjustment on a 12-megapixel working bitmap, beside
// two references timed in the same run: a plain loop that inverts every byte
// (the memory-bound limit for point filters) and a naive in-place 3x3 box
// blur (the limit for the neighbourhood filters, which are sequential along
// a row); and, as BM_Previous_*, the loops that faster ones replaced or
// stand in for, for the ratios before and after. The picture is restored
// with the timer paused before each run. Counter "per_MP" is the time per megapixel.
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "effects/Adjustments.h"
#include "effects/Bitmap.h"
#include "effects/EffectFilters.h"
#include "effects/PixelLoops.h"

namespace {

// 4000 x 3000 is 12 megapixels. SetCounters divides by this size, and the large lamplight case
// uses half of each side, so change them together.
constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// A photo-like picture: smooth gradients with some grain.
const TBitmap& Original()
{
    // Built on the first call and constant from then on, so all the benchmarks start from the same
    // pixels. In-place runs first reach it with the timer paused, the others before their loop.
    static const TBitmap bitmap = [] {
        TBitmap b(kWidth, kHeight);
        std::uint32_t state = 12345;
        for (int y = 0; y < kHeight; ++y) {
            std::uint8_t* p = b.Scanline(y);
            for (int x = 0; x < kWidth; ++x) {
                // The generator starts from a fixed value and wraps modulo 2^32, which repeats the
                // same grain in each run of the program.
                state = state * 1664525u + 1013904223u;
                // The top four bits give 0 to 15, so the grain lies between -8 and 7.
                const int grain = static_cast<int>(state >> 28) - 8;
                // The gradients run from 0 to 254: x = 2000 gives 2000 * 255 / 4000 = 127, and the
                // last column, 3999, gives 254.
                const int base[3] = {x * 255 / kWidth, y * 255 / kHeight, (x + y) * 255 / (kWidth + kHeight)};
                for (int c = 0; c < 3; ++c) {
                    const int v = base[c] + grain;
                    // Clamping is needed at both ends: 0 - 8 would wrap to a bright 248, and 254 +
                    // 7 = 261 to a dark 5.
                    p[3 * x + c] = static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
                }
            }
        }
        return b;
    }();
    return bitmap;
}

// Gives work the original pixels again. The whole bitmap is assigned when the sizes differ, as on
// the first round or after a filter that exchanged width and height; otherwise the rows are copied
// into the bitmap already there. Equal widths are what lets one row length serve both sides.
void Restore(TBitmap& work)
{
    const TBitmap& original = Original();
    if (work.Width() != original.Width() || work.Height() != original.Height()) {
        work = original;
        return;
    }
    for (int y = 0; y < original.Height(); ++y)
        std::memcpy(work.Scanline(y), original.Scanline(y), static_cast<std::size_t>(original.BytesPerLine()));
}

void SetCounters(benchmark::State& state)
{
    // The counter starts as 12, is multiplied by the iterations, divided by the seconds taken and
    // then inverted, which leaves seconds per megapixel. A filter that takes 24 ms per run shows
    // 24 / 12 = 2 ms.
    state.counters["per_MP"] = benchmark::Counter(kWidth * static_cast<double>(kHeight) / 1e6,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Times op on a bitmap it overwrites. Without the restoring, each round would start from the last
// one's output, and a blur, for instance, would soon be working on a flat picture. The time spent
// restoring is left out of the result.
template <typename Op> void RunInPlace(benchmark::State& state, Op op)
{
    TBitmap work;
    for (auto _ : state) {
        state.PauseTiming();
        Restore(work);
        state.ResumeTiming();
        op(work);
        benchmark::DoNotOptimize(work.Scanline(0));
        // Makes the compiler assume the pixels are read here, so it cannot drop the writes of an
        // inlined op.
        benchmark::ClobberMemory();
    }
    SetCounters(state);
}

// Times op from the shared original into a second bitmap of the same size. The source is const and
// stays as it is, so nothing has to be restored and the timer is never paused.
template <typename Op> void RunToDest(benchmark::State& state, Op op)
{
    const TBitmap& source = Original();
    TBitmap dest(source.Width(), source.Height());
    for (auto _ : state) {
        op(source, dest);
        benchmark::DoNotOptimize(dest.Scanline(0));
        benchmark::ClobberMemory();
    }
    SetCounters(state);
}

// ---- references -----------------------------------------------------------

void BM_Reference_InvertLoop(benchmark::State& state)
{
    // One read and one write per byte, with no table and no dependence between bytes, so the
    // compiler is free to vectorise it.
    RunInPlace(state, [](TBitmap& b) {
        const int n = 3 * b.Width();
        for (int y = 0; y < b.Height(); ++y) {
            std::uint8_t* p = b.Scanline(y);
            for (int i = 0; i < n; ++i)
                p[i] = static_cast<std::uint8_t>(~p[i]);
        }
    });
}

void BM_Reference_NaiveBoxBlur(benchmark::State& state)
{
    RunInPlace(state, [](TBitmap& b) {
        // The outermost rows and pixels are skipped, since they lack a neighbour; a picture under
        // three rows or columns is left unchanged.
        for (int y = 1; y + 1 < b.Height(); ++y) {
            const std::uint8_t* above = b.Scanline(y - 1);
            std::uint8_t* row = b.Scanline(y);
            const std::uint8_t* below = b.Scanline(y + 1);
            // An offset of 3 bytes is the same channel in the next pixel. The row above and the
            // byte at i - 3 are already blurred when they are read, so each result depends on the
            // one before it and the row cannot be done in parallel. Nine bytes sum to at most
            // 2295, so the quotient fits a byte.
            for (int i = 3; i + 3 < 3 * b.Width(); ++i)
                row[i] = static_cast<std::uint8_t>((above[i - 3] + above[i] + above[i + 3] + row[i - 3] + row[i]
                                                       + row[i + 3] + below[i - 3] + below[i] + below[i + 3])
                    / 9);
        }
    });
}

// ---- the loops these replaced, timed beside them for the ratios -------------

// Mirrors a row through a row buffer: bytes reversed, then the outer byte
// pair of each pixel swapped back.
MIREL_VECTOR_CLONES void PreviousReversePixels(const std::uint8_t* source, std::uint8_t* dest, int width)
{
    // Source and dest must not overlap: the first loop would read bytes it had already replaced.
    // The callers therefore go through a row buffer or another row.
    const std::size_t n = 3 * static_cast<std::size_t>(width);
    for (std::size_t i = 0; i < n; ++i)
        dest[i] = source[n - 1 - i];
    // Reversing the bytes puts the pixels in mirrored order but also turns each one round: a b c d
    // e f becomes f e d c b a, and swapping the outer bytes of each triple gives d e f a b c.
    for (int j = 0; j < width; ++j) {
        const std::uint8_t first = dest[3 * j];
        dest[3 * j] = dest[3 * j + 2];
        dest[3 * j + 2] = first;
    }
}

void BM_Previous_HorzMirror(benchmark::State& s)
{
    RunInPlace(s, [](TBitmap& b) {
        const std::size_t n = 3 * static_cast<std::size_t>(b.Width());
        // One buffer serves all the rows; allocating it is part of the timed work, once per
        // picture.
        std::vector<std::uint8_t> row(n);
        for (int y = 0; y < b.Height(); ++y) {
            PreviousReversePixels(b.Scanline(y), row.data(), b.Width());
            std::memcpy(b.Scanline(y), row.data(), n);
        }
    });
}

void BM_Previous_Rotate180(benchmark::State& s)
{
    RunInPlace(s, [](TBitmap& b) {
        const int w = b.Width(), h = b.Height();
        const std::size_t n = 3 * static_cast<std::size_t>(w);
        std::vector<std::uint8_t> row(n);
        // Each round handles a row and its partner from the other end. With 4 rows the pairs are
        // 0-3 and 1-2; with 5 rows the last round is row 2 paired with itself.
        for (int r = 0; r <= (h - 1) / 2; ++r) {
            std::uint8_t* top = b.Scanline(r);
            std::uint8_t* bottom = b.Scanline(h - 1 - r);
            // The mirrored top row has to be saved first, because the next step overwrites it with
            // the mirrored bottom row. A middle row skips that step and is only mirrored through
            // the buffer.
            PreviousReversePixels(top, row.data(), w);
            if (top != bottom)
                PreviousReversePixels(bottom, top, w);
            std::memcpy(bottom, row.data(), n);
        }
    });
}

// The loops the hand-vectorised ones stand in for, still built for
// processors without AVX2.
template <typename Op> void RunBaseLoops(benchmark::State& state, Op op)
{
    // The switch outlives this call, so it is turned back on after the run; otherwise the
    // benchmarks that follow would time the base loops too.
    PixelLoops::SetHandVectorised(false);
    RunInPlace(state, op);
    PixelLoops::SetHandVectorised(true);
}
template <typename Op> void RunBaseLoopsToDest(benchmark::State& state, Op op)
{
    // Same switching as in RunBaseLoops, for adjustments that write to a second bitmap.
    PixelLoops::SetHandVectorised(false);
    RunToDest(state, op);
    PixelLoops::SetHandVectorised(true);
}
void BM_Previous_GrayScale(benchmark::State& s)
{
    RunBaseLoops(s, [](TBitmap& b) { GrayScale(b); });
}
void BM_Previous_Lamplight_Large(benchmark::State& s)
{
    // Keep these arguments equal to those of BM_Lamplight_Large, or the ratio would compare
    // different work. The same holds for the other pairs.
    RunBaseLoops(s, [](TBitmap& b) { Lamplight(b, 2000, 1500, 200, 6); });
}
void BM_Previous_ChangeHue(benchmark::State& s)
{
    RunBaseLoopsToDest(s, [](const TBitmap& a, TBitmap& b) { ChangeHue(a, b, 120, 360); });
}
void BM_Previous_ChangeSaturation(benchmark::State& s)
{
    RunBaseLoopsToDest(s, [](const TBitmap& a, TBitmap& b) { ChangeSaturation(a, b, 300); });
}

// ---- point filters ----------------------------------------------------------

void BM_GrayScale(benchmark::State& s)
{
    RunInPlace(s, [](TBitmap& b) { GrayScale(b); });
}
void BM_ReverseColor(benchmark::State& s)
{
    RunInPlace(s, [](TBitmap& b) { ReverseColor(b); });
}
void BM_Exposure(benchmark::State& s)
{
    RunInPlace(s, [](TBitmap& b) { Exposure(b); });
}
void BM_Merge(benchmark::State& s)
{
    RunInPlace(s, [](TBitmap& b) { Merge(b, RGB(20, 140, 230)); });
}
void BM_Cover(benchmark::State& s)
{
    RunInPlace(s, [](TBitmap& b) { Cover(b, clNavy, 50); });
}
void BM_Woodcut(benchmark::State& s)
{
    RunInPlace(s, [](TBitmap& b) { Woodcut(b); });
}
void BM_BrightDark(benchmark::State& s)
{
    RunInPlace(s, [](TBitmap& b) { BrightDark(b, 2); });
}
void BM_Lamplight_Default(benchmark::State& s)
{
    // Same last two arguments as the large case, so the two differ only in the first pair.
    RunInPlace(s, [](TBitmap& b) { Lamplight(b, 230, 160, 200, 6); });
}
// A disc over most of the picture: one extended-precision root per pixel.
void BM_Lamplight_Large(benchmark::State& s)
{
    RunInPlace(s, [](TBitmap& b) { Lamplight(b, 2000, 1500, 200, 6); });
}

// ---- neighbourhood and random filters ---------------------------------------

void BM_BlurSoft(benchmark::State& s)
{
    RunInPlace(s, [](TBitmap& b) { BlurSoft(b); });
}
void BM_Sharpen(benchmark::State& s)
{
    RunInPlace(s, [](TBitmap& b) { Sharpen(b); });
}
void BM_Emboss(benchmark::State& s)
{
    RunInPlace(s, [](TBitmap& b) { Emboss(b); });
}
void BM_Engrave(benchmark::State& s)
{
    RunInPlace(s, [](TBitmap& b) { Engrave(b); });
}
void BM_Watercolor(benchmark::State& s)
{
    RunInPlace(s, [](TBitmap& b) { Watercolor(b); });
}
void BM_CanvasOut(benchmark::State& s)
{
    RunInPlace(s, [](TBitmap& b) { CanvasOut(b, 2); });
}

// ---- adjustments --------------------------------------------------------------

void BM_ChangeRGB(benchmark::State& s)
{
    RunToDest(s, [](const TBitmap& a, TBitmap& b) { ChangeRGB(a, b, 40, -30, 5); });
}
void BM_ChangeHue(benchmark::State& s)
{
    // 120 is exactly two sixths of 360, while 150 below is two and a half.
    RunToDest(s, [](const TBitmap& a, TBitmap& b) { ChangeHue(a, b, 120, 360); });
}
// A hue where a few differences round astray and one halfway through a
// sixth, where half of them do and every entry is gathered from the table.
void BM_ChangeHue_110(benchmark::State& s)
{
    RunToDest(s, [](const TBitmap& a, TBitmap& b) { ChangeHue(a, b, 110, 360); });
}
void BM_ChangeHue_150(benchmark::State& s)
{
    RunToDest(s, [](const TBitmap& a, TBitmap& b) { ChangeHue(a, b, 150, 360); });
}
void BM_ChangeBrightness(benchmark::State& s)
{
    RunToDest(s, [](const TBitmap& a, TBitmap& b) { ChangeBrightness(a, b, 40); });
}
void BM_ChangeBrightness2(benchmark::State& s)
{
    RunToDest(s, [](const TBitmap& a, TBitmap& b) { ChangeBrightness2(a, b, 40); });
}
void BM_ChangeSaturation(benchmark::State& s)
{
    RunToDest(s, [](const TBitmap& a, TBitmap& b) { ChangeSaturation(a, b, 300); });
}
void BM_ChangeSaturation_InPlace(benchmark::State& s)
{
    // Source and destination are the same bitmap, so this adjustment goes through RunInPlace: run
    // again on its own output, it would work on already changed colours. The amount matches
    // BM_ChangeSaturation, so the two can be compared.
    RunInPlace(s, [](TBitmap& b) { ChangeSaturation(b, b, 300); });
}
void BM_EnhanceContrast(benchmark::State& s)
{
    RunInPlace(s, [](TBitmap& b) { EnhanceContrast(b, 3); });
}
void BM_WeakenContrast(benchmark::State& s)
{
    RunInPlace(s, [](TBitmap& b) { WeakenContrast(b, 3); });
}
void BM_HorzMirror(benchmark::State& s)
{
    RunInPlace(s, [](TBitmap& b) { HorzMirror(b); });
}
void BM_VertMirror(benchmark::State& s)
{
    RunInPlace(s, [](TBitmap& b) { VertMirror(b); });
}
void BM_Rotate180(benchmark::State& s)
{
    RunInPlace(s, [](TBitmap& b) { Rotate180(b); });
}
void BM_Levorotation90(benchmark::State& s)
{
    // Should the turn leave a 3000 x 4000 bitmap, Restore assigns the whole original again. The
    // pixel count is the same either way, so per_MP still holds.
    RunInPlace(s, [](TBitmap& b) { Levorotation90(b); });
}
void BM_Dextrorotation90(benchmark::State& s)
{
    RunInPlace(s, [](TBitmap& b) { Dextrorotation90(b); });
}

} // namespace

// The name passed in becomes the name in the report. Half a second of timed work is the minimum,
// and paused restoring does not count towards it, so a run lasts longer than that.
#define EFFECT_BENCH(fn) BENCHMARK(fn)->Unit(benchmark::kMillisecond)->MinTime(0.5)
EFFECT_BENCH(BM_Reference_InvertLoop);
EFFECT_BENCH(BM_Reference_NaiveBoxBlur);
// Benchmarks run in the order they are registered, so each earlier loop stands directly before its
// replacement and both are timed under similar conditions.
EFFECT_BENCH(BM_Previous_GrayScale);
EFFECT_BENCH(BM_GrayScale);
EFFECT_BENCH(BM_ReverseColor);
EFFECT_BENCH(BM_Exposure);
EFFECT_BENCH(BM_Merge);
EFFECT_BENCH(BM_Cover);
EFFECT_BENCH(BM_Woodcut);
EFFECT_BENCH(BM_BrightDark);
EFFECT_BENCH(BM_Lamplight_Default);
EFFECT_BENCH(BM_Previous_Lamplight_Large);
EFFECT_BENCH(BM_Lamplight_Large);
EFFECT_BENCH(BM_BlurSoft);
EFFECT_BENCH(BM_Sharpen);
EFFECT_BENCH(BM_Emboss);
EFFECT_BENCH(BM_Engrave);
EFFECT_BENCH(BM_Watercolor);
EFFECT_BENCH(BM_CanvasOut);
EFFECT_BENCH(BM_ChangeRGB);
EFFECT_BENCH(BM_Previous_ChangeHue);
EFFECT_BENCH(BM_ChangeHue);
EFFECT_BENCH(BM_ChangeHue_110);
EFFECT_BENCH(BM_ChangeHue_150);
EFFECT_BENCH(BM_ChangeBrightness);
EFFECT_BENCH(BM_ChangeBrightness2);
EFFECT_BENCH(BM_Previous_ChangeSaturation);
EFFECT_BENCH(BM_ChangeSaturation);
EFFECT_BENCH(BM_ChangeSaturation_InPlace);
EFFECT_BENCH(BM_EnhanceContrast);
EFFECT_BENCH(BM_WeakenContrast);
EFFECT_BENCH(BM_Previous_HorzMirror);
EFFECT_BENCH(BM_HorzMirror);
EFFECT_BENCH(BM_VertMirror);
EFFECT_BENCH(BM_Previous_Rotate180);
EFFECT_BENCH(BM_Rotate180);
EFFECT_BENCH(BM_Levorotation90);
EFFECT_BENCH(BM_Dextrorotation90);
// These benchmarks work on bitmaps alone and open no window, so the library's plain main is
// enough, without a QApplication.
BENCHMARK_MAIN();
