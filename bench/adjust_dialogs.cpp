// The adjustment dialogs on a 24 MP picture: a track-bar move must cost what
// it costs on a 0.3 MP one (each change handler is run for 6000 x 4000 and
// 640 x 480 in the same run), opening a preview (SetImage, and the whole
// hue dialog) and the resize from a 6000 x 4000 JPEG to 3000 x 2000, beside
// decoding that file at full size plus one ResampleBilinear of the same sizes.
// The JPEG is MIREL_BENCH_PHOTO when set, else one made at start.
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>

#include <QApplication>
#include <QFile>
#include <QSlider>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "WidgetBenchMain.h"
#include "effects/Adjustments.h"
#include "effects/Bitmap.h"
#include "effects/ResizeFromFile.h"
#include "effects/dialogs/fAdjBrightness.h"
#include "effects/dialogs/fAdjHue.h"
#include "effects/dialogs/fAdjRGB.h"
#include "effects/dialogs/fAdjSaturation.h"
#include "effects/dialogs/frmDblView.h"
#include "imaging/GdipImage.h"
#include "imaging/JpegCodec.h"
#include "imaging/ResampleBilinear.h"

namespace {

// Smooth gradients with a little grain, like a photo (noise alone would
// make a JPEG far slower to decode than a camera's).
TBitmap PhotoLike(int width, int height)
{
    TBitmap bitmap(width, height);
    std::uint32_t seed = 12345;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = bitmap.Scanline(y);
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int grain = static_cast<int>(seed >> 29);
            p[3 * x] = static_cast<std::uint8_t>((x * 255 / width + grain) & 0xFF);
            p[3 * x + 1] = static_cast<std::uint8_t>((y * 255 / height + grain) & 0xFF);
            p[3 * x + 2] = static_cast<std::uint8_t>(((x + y) * 127 / (width + height) + 64 + grain) & 0xFF);
        }
    }
    return bitmap;
}

// 6000 x 4000 for width 6000, else 640 x 480.
const TBitmap& Picture(int width)
{
    static const TBitmap big = PhotoLike(6000, 4000);
    static const TBitmap small = PhotoLike(640, 480);
    return width == 6000 ? big : small;
}

QString PhotoFile()
{
    static QTemporaryDir dir;
    static QString file;
    if (!file.isEmpty())
        return file;
    if (const char* env = std::getenv("MIREL_BENCH_PHOTO")) {
        file = QString::fromLocal8Bit(env);
        return file;
    }
    file = dir.filePath(QStringLiteral("photo-6000x4000.jpg"));
    QFile out(file);
    if (out.open(QIODevice::WriteOnly))
        out.write(EncodeJpeg(Picture(6000), 90));
    return file;
}

// One preview dialog made for a picture, and the track bar to move.
struct Preview {
    std::unique_ptr<TfAdjPreview> dialog;
    QSlider* bar;
};

Preview MakePreview(int kind)
{
    Preview p;
    switch (kind) {
    case 0: {
        auto* d = new TfAdjRGB;
        p = {std::unique_ptr<TfAdjPreview>(d), d->tkbGreen};
        break;
    }
    case 1: {
        auto* d = new TfAdjHue;
        p = {std::unique_ptr<TfAdjPreview>(d), d->tkbHue};
        break;
    }
    case 2: {
        auto* d = new TfAdjBrightness;
        p = {std::unique_ptr<TfAdjPreview>(d), d->tkbBrightness};
        break;
    }
    case 3: {
        auto* d = new TfAdjBrightness;
        d->Operation = ChangeBrightness2;
        p = {std::unique_ptr<TfAdjPreview>(d), d->tkbBrightness};
        break;
    }
    default: {
        auto* d = new TfAdjSaturation;
        p = {std::unique_ptr<TfAdjPreview>(d), d->tkbSaturation};
        break;
    }
    }
    return p;
}

const char* const KindNames[] = {"RGB", "Hue", "Brightness", "Brightness2", "Saturation"};

// Arguments: dialog kind, picture width (6000 x 4000 or 640 x 480).
void BM_ChangeHandler(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    TBitmap picture = Picture(static_cast<int>(state.range(1)));
    Preview preview = MakePreview(kind);
    preview.dialog->Picture = &picture;
    preview.dialog->FormShow();
    const int low = preview.bar->minimum() + 20;
    const int high = preview.bar->maximum() - 20;
    bool up = false;
    for (auto _ : state) {
        up = !up;
        preview.bar->setValue(up ? high : low);
        benchmark::DoNotOptimize(preview.dialog->frmAdjView->AfterBmp.Scanline(0));
    }
    state.SetLabel(KindNames[kind]);
    state.counters["preview_w"] = preview.dialog->frmAdjView->AfterBmp.Width();
    state.counters["preview_h"] = preview.dialog->frmAdjView->AfterBmp.Height();
}

void BM_SetImage(benchmark::State& state)
{
    const TBitmap& picture = Picture(6000);
    TfAdjHue dialog;
    for (auto _ : state) {
        dialog.frmAdjView->SetImage(picture);
        benchmark::DoNotOptimize(dialog.frmAdjView->AfterBmp.Scanline(0));
    }
}

// The whole opening of a preview dialog: made, reduced copy, first preview.
void BM_OpenHueDialog(benchmark::State& state)
{
    TBitmap picture = Picture(6000);
    for (auto _ : state) {
        TfAdjHue dialog;
        dialog.Picture = &picture;
        dialog.FormShow();
        benchmark::DoNotOptimize(dialog.frmAdjView->AfterBmp.Scanline(0));
    }
}

void BM_ResizeFromFile(benchmark::State& state)
{
    const QString file = PhotoFile();
    TBitmap bitmap;
    for (auto _ : state) {
        ResizeFromFile(bitmap, 0x808080, file, 3000, 2000);
        benchmark::DoNotOptimize(bitmap.Scanline(0));
    }
    if (bitmap.Width() != 3000)
        state.SkipWithError("the photo was not resized");
}

// Reference: the file decoded at full size, then one ResampleBilinear to
// the benchmark's width and height.
void BM_DecodeFullAndResample(benchmark::State& state)
{
    const QString file = PhotoFile();
    TBitmap sized(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        const TBitmap full = TGdipImage::FromFile(file).ToBitmap(0xFF000000);
        if (full.Width() != 6000) {
            state.SkipWithError("the photo did not decode at 6000 x 4000");
            break;
        }
        ResampleBilinear(sized, full);
        benchmark::DoNotOptimize(sized.Scanline(0));
    }
}

} // namespace

BENCHMARK(BM_ChangeHandler)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {640, 6000}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenHueDialog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeFullAndResample)->Args({203, 135})->Args({3000, 2000})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResizeFromFile)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv);
}
