// The main function of the benchmarks that make windows: Qt's offscreen
// platform unless the environment names another, and one QApplication for
// every run. CLocale also fixes the C.UTF-8 locale, for benchmarks whose
// folder listings sort names.
#pragma once

#include <cstdlib>

#include <benchmark/benchmark.h>

#include <QApplication>

inline int RunWidgetBenchmarks(int argc, char** argv, bool cLocale = false)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (cLocale)
        setenv("LC_ALL", "C.UTF-8", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
