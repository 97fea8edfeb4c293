// Shared by the benchmark programs: timing a shell pipeline as the reference
// a benchmark is compared with in the same run.
#pragma once

#include <cstdio>

#include <QByteArray>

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
