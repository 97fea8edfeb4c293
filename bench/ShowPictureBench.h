// Times the real main window showing one picture fitted to a 1280 x 800
// picture area, in quick or normal mode: shared by the benchmarks that set
// other work beside the showing of a camera JPEG. UI thread.
#pragma once

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QFileInfo>

#include "app/MainCommands.h"
#include "app/PictureView.h"
#include "app/ScrollBox.h"
#include "app/fMain.h"

inline void TimeShowPicture(benchmark::State& state, const QFileInfo& file, bool quick)
{
    TfMain window(false);
    window.resize(1600, 1000);
    window.ScrollBox1->setFrameShape(QFrame::NoFrame);
    window.ScrollBox1->setFixedSize(1280, 800);
    window.show();
    QApplication::processEvents();
    window.Commands->actQuickShow->setChecked(quick);
    const QString folder = file.absolutePath() + QLatin1Char('/');
    for (auto _ : state) {
        window.PictureView().ShowPicture(folder, file.fileName());
        benchmark::DoNotOptimize(window.FDispBitmap.Scanline(0));
    }
    state.counters["shown_width"] = window.FDispBitmap.Width();
}
