// Shared by the benchmark programs: timing a shell pipeline as the reference
// a benchmark is compared with in the same run, and camera-like photos.
#pragma once

#include <cstdint>
#include <cstdio>

#include <QByteArray>
#include <QString>

#include "effects/Bitmap.h"
#include "imaging/GdipImage.h"
#include "imaging/PictureFiles.h"

#include <benchmark/benchmark.h>

// Runs Command once per iteration through the shell, reading all its output.
inline void TimeShellCommand(benchmark::State& state, const QByteArray& command)
{
    char buffer[65536];
    for (auto _ : state) {
        FILE* pipe = ::popen(command.constData(), "r");
        if (!pipe) {
            state.SkipWithError("popen failed");
            break;
        }
        size_t total = 0;
        while (size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
            total += got;
        ::pclose(pipe);
        benchmark::DoNotOptimize(total);
    }
}

// A real photo enlarged to width x height with some grain, so that its JPEG
// decodes like a camera's.
inline TBitmap GrainyPhoto(const QString& source, int width, int height, std::uint32_t seed)
{
    TBitmap photo;
    LoadWorkingBitmap(source, photo);
    TBitmap big(width, height);
    TGdipImage::FromBitmap(photo).DrawImage(big, 0, 0, width, height, InterpolationModeBilinear);
    for (int y = 0; y < big.Height(); ++y) {
        std::uint8_t* p = big.Scanline(y);
        for (int x = 0; x < 3 * big.Width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int v = p[x] + static_cast<int>(seed >> 29) - 4;
            p[x] = static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
        }
    }
    return big;
}
