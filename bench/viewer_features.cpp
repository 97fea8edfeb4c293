// The viewer's colour management, zoom and full screen, each beside what it
// is measured against in the same run:
// - decoding a 12 MP JPEG that carries an Adobe RGB profile, converted to
//   sRGB and as it is (the converted one may take at most 1.25 times as long);
// - a zoom step of a 24 MP picture at 200 % in a 1280 x 800 picture area of
//   the real main window, beside one ResampleBilinear of the part that shows
//   from a decoded buffer (at most 2 times as long);
// - showing the next picture full screen, entering it first, beside showing
//   it in the window (at most 1.2 times as long).
// The pictures are made once in the temporary folder from a test photo.
#include <cstdlib>
#include <cstring>

#include <QAction>
#include <QApplication>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScrollBar>

#include "BenchSupport.h"
#include "WidgetBenchMain.h"
#include "app/FullScreen.h"
#include "app/MainCommands.h"
#include "app/PictureNavigator.h"
#include "app/PictureView.h"
#include "app/ScrollBox.h"
#include "app/Zoom.h"
#include "app/fMain.h"
#include "browse/VornThumbView.h"
#include "imaging/ColourTransform.h"
#include "imaging/JpegCodec.h"
#include "imaging/ResampleBilinear.h"
#include "widgets/PaintBox.h"

namespace {

const QString kPhoto = QStringLiteral(MIREL_TESTDATA_DIR "/orientation/Landscape_1.jpg");

// The profile as APP2 "ICC_PROFILE" segment right after the SOI marker.
QByteArray withIccSegment(const QByteArray& jpeg, const QByteArray& profile)
{
    QByteArray segment("\xFF\xE2", 2);
    const int length = 2 + 12 + 2 + static_cast<int>(profile.size());
    segment.append(static_cast<char>(length >> 8)).append(static_cast<char>(length & 0xFF));
    segment.append("ICC_PROFILE", 12);
    segment.append('\x01').append('\x01');
    segment.append(profile);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// A folder holding one JPEG of width x height (twice, under two names, so
// that "next" always has a picture to go to).
QString benchFolder(int width, int height, bool adobe)
{
    const QString dir =
        QDir::temp().filePath(QStringLiteral("mirel-bench-viewer-%1x%2%3").arg(width).arg(height).arg(adobe ? "-argb" : ""));
    const QString first = dir + QStringLiteral("/a.jpg");
    if (QFileInfo(first).size() > 0)
        return dir;
    QDir().mkpath(dir);
    QByteArray jpeg = EncodeJpeg(GrainyPhoto(kPhoto, width, height, 3), 90);
    if (adobe)
        jpeg = withIccSegment(jpeg, QColorSpace(QColorSpace::AdobeRgb).iccProfile());
    for (const QString& name : {QStringLiteral("/a.jpg"), QStringLiteral("/b.jpg")}) {
        QFile file(dir + name);
        if (file.open(QIODevice::WriteOnly))
            file.write(jpeg);
    }
    return dir;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void decode(benchmark::State& state, bool managed)
{
    const QByteArray jpeg = fileBytes(benchFolder(4000, 3000, true) + QStringLiteral("/a.jpg"));
    TColourTransform::SetEnabled(managed);
    TBitmap out;
    for (auto _ : state) {
        if (!DecodeJpeg(reinterpret_cast<const std::uint8_t*>(jpeg.constData()), static_cast<std::size_t>(jpeg.size()),
                        1, out)) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(out.Scanline(0));
    }
    TColourTransform::SetEnabled(false);
}

void BM_Decode12MpAsItIs(benchmark::State& state)
{
    decode(state, false);
}

void BM_Decode12MpAdobeToSrgb(benchmark::State& state)
{
    decode(state, true);
}

// A window whose picture area is 1280 x 800, showing the folder's first picture.
struct TWindow {
    TfMain Window{false};

    explicit TWindow(const QString& folder)
    {
        Window.resize(1700, 1000);
        Window.ScrollBox1->setFrameShape(QFrame::NoFrame);
        Window.ScrollBox1->setFixedSize(1280, 800);
        Window.show();
        QApplication::processEvents();
        Window.OpenFolder(folder);
        while (Window.ThumbView->ListingBusy() || Window.ThumbView->Count() < 2)
            QApplication::processEvents();
        Window.Navigator().actNextPictureExecute();
        QApplication::processEvents();
    }
};

void BM_ResampleVisiblePartAt200(benchmark::State& state)
{
    // The part of a 6000 x 4000 picture that shows at 200 % in 1280 x 800.
    TBitmap decoded;
    LoadWorkingBitmap(benchFolder(6000, 4000, false) + QStringLiteral("/a.jpg"), decoded);
    TBitmap part(640, 400);
    for (int y = 0; y < 400; ++y)
        std::memcpy(part.Scanline(y), decoded.Scanline(1800 + y) + 3 * 2680, 3 * 640);
    TBitmap view(1280, 800);
    for (auto _ : state) {
        ResampleBilinear(view, part);
        benchmark::DoNotOptimize(view.Scanline(0));
    }
}

void BM_ZoomStepAt200(benchmark::State& state)
{
    TWindow w(benchFolder(6000, 4000, false));
    TZoom& zoom = w.Window.PictureView().Zoom();
    const QPoint centre = w.Window.ScrollBox1->viewport()->rect().center();
    // The full-size picture is decoded once, at the first step; then the
    // steps go between 200 % and the next step, 250 %.
    zoom.ZoomTo(2.5, centre);
    w.Window.PaintBox1->repaint();
    bool in = false;
    for (auto _ : state) {
        zoom.ZoomTo(in ? 2.5 : 2.0, centre);
        w.Window.PaintBox1->repaint();
        in = !in;
    }
    state.counters["zoomed_width"] = w.Window.PaintBox1->width();
}

void BM_ShowNextInWindow(benchmark::State& state)
{
    TWindow w(benchFolder(4000, 3000, false));
    for (auto _ : state) {
        w.Window.Navigator().actNextPictureExecute();
        w.Window.PaintBox1->repaint();
    }
    state.counters["shown_width"] = w.Window.FDispBitmap.Width();
}

void BM_EnterFullScreenAndShowNext(benchmark::State& state)
{
    TWindow w(benchFolder(4000, 3000, false));
    TFullScreen& full = w.Window.FullScreen();
    for (auto _ : state) {
        full.Enter();
        w.Window.Navigator().actNextPictureExecute();
        QApplication::processEvents();
        w.Window.PaintBox1->repaint();
        state.PauseTiming();
        state.counters["shown_width"] = w.Window.FDispBitmap.Width();
        full.Leave();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_Decode12MpAsItIs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Decode12MpAdobeToSrgb)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResampleVisiblePartAt200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZoomStepAt200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShowNextInWindow)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EnterFullScreenAndShowNext)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv);
}
