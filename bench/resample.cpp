// ResampleBilinear against Qt's smooth scaling of the same picture to the
// same sizes, in one run.
#include <benchmark/benchmark.h>

#include <QImage>

#include "effects/Bitmap.h"
#include "imaging/ResampleBilinear.h"

namespace {

// Built on the first call and shared by both benchmarks, which fetch it before their timed loops
// so that filling it is not measured.
const TBitmap& source()
{
    static const TBitmap bitmap = [] {
        TBitmap b(4000, 3000);
        for (int y = 0; y < b.Height(); ++y) {
            std::uint8_t* p = b.Scanline(y);
            // x counts bytes, three to a pixel, so a row takes 12000 steps. The cast keeps the low
            // eight bits: x = 8, y = 1 gives 69 ^ 1 = 68.
            for (int x = 0; x < 3 * b.Width(); ++x)
                p[x] = static_cast<std::uint8_t>((x * 7 + y * 13) ^ (x >> 3));
        }
        return b;
    }();
    return bitmap;
}

void BM_ResampleBilinear(benchmark::State& state)
{
    const TBitmap& src = source();
    // Allocated once and overwritten by each pass, whereas scaled() below returns a new image
    // every time, so its allocation is timed too.
    TBitmap dst(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        ResampleBilinear(dst, src);
        benchmark::DoNotOptimize(dst.Scanline(0));
    }
}

void BM_QImageSmoothScaled(benchmark::State& state)
{
    const QImage src = source().AsQImage();
    for (auto _ : state) {
        QImage out = src.scaled(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                                Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(out.constBits());
    }
}

} // namespace

// Both sizes keep the 4:3 shape: 1280 x 960 shrinks by 3.125, 80 x 60 by 50.
BENCHMARK(BM_ResampleBilinear)->Args({1280, 960})->Args({80, 60})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QImageSmoothScaled)->Args({1280, 960})->Args({80, 60})->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
