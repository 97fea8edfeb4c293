#include "app/PicturePreloader.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <QFile>
#include <QFileInfo>
#include <QSize>

#include "app/PictureView.h"
#include "effects/Bitmap.h"
#include "imaging/ColourTransform.h"
#include "imaging/ExifProperties.h"
#include "imaging/GdipImage.h"
#include "imaging/JpegCodec.h"
#include "imaging/JpegImage.h"
#include "shell/FileAccess.h"
#include "shell/SystemMemory.h"

namespace {

// Below this much free memory nothing is decoded ahead, and what was is let go.
constexpr std::uint64_t MinAvailableMemory = std::uint64_t(384) << 20;
// Larger files are left to the view: no picture of a camera comes near.
constexpr qint64 MaxPreloadBytes = qint64(256) << 20;

QString lowerExtension(const QString& path)
{
    return QFileInfo(path).suffix().toLower();
}

// The decode TGdipImage's drawing into Box asks for: DCT-scaled (fast for
// small boxes), or the full-size pixels.
bool planDrawing(int fullW, int fullH, const QSize& box, TJpegDecodeStore::TKey& key)
{
    key.Denom = JpegDenomForBox(fullW, fullH, box.width(), box.height());
    key.Fast = key.Denom > 1 && std::max(box.width(), box.height()) <= 512;
    return key.Denom >= 1;
}

// The size the view draws a picture of Picture laid out in Box at: the
// box's device pixels when the picture is shown scaled, else the box.
QSize shownSize(const QSize& box, const QSize& picture, double ratio)
{
    return box == picture ? box : TPictureView::DeviceSize(box, ratio);
}

} // namespace

struct TPicturePreloader::TState {
    std::mutex Lock;
    std::condition_variable Wake;
    std::deque<TJob> Jobs;
    // Counts Preload and Drop calls: a decode begun before one is not kept.
    std::uint64_t Generation = 0;
    bool Working = false;
    bool Stop = false;
    bool Finished = false;
    std::condition_variable Done;
};

namespace {

void decodeAhead(const TPicturePreloader::TJob& job, std::uint64_t generation,
                 const std::shared_ptr<TPicturePreloader::TState>& state)
{
    if (AvailableMemoryBytes() < MinAvailableMemory) {
        TJpegDecodeStore::Clear();
        return;
    }
    QFile file;
    if (!OpenRegularFile(job.Path, file) || file.size() > MaxPreloadBytes)
        return;
    const QByteArray bytes = file.readAll();
    file.close();
    TJpegDecodeStore::TKey key;
    if (!TPicturePreloader::PlanDecode(job, bytes, key) || TJpegDecodeStore::Holds(bytes, key))
        return;
    TBitmap bitmap;
    if (!DecodeJpegFresh(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                         static_cast<std::size_t>(bytes.size()), key.Denom, bitmap, key.Fast, key.Purpose))
        return;
    std::lock_guard<std::mutex> lock(state->Lock);
    if (state->Generation == generation && !state->Stop)
        TJpegDecodeStore::Put(bytes, key, std::move(bitmap));
}

void workerMain(std::shared_ptr<TPicturePreloader::TState> state)
{
    std::unique_lock<std::mutex> lock(state->Lock);
    for (;;) {
        state->Wake.wait(lock, [&] { return state->Stop || !state->Jobs.empty(); });
        if (state->Stop)
            break;
        const TPicturePreloader::TJob job = state->Jobs.front();
        state->Jobs.pop_front();
        const std::uint64_t generation = state->Generation;
        state->Working = true;
        lock.unlock();
        try {
            decodeAhead(job, generation, state);
        } catch (...) {
            // A picture that cannot be decoded ahead is decoded when shown.
        }
        lock.lock();
        state->Working = false;
    }
    state->Finished = true;
    state->Done.notify_all();
}

} // namespace

TPicturePreloader::TPicturePreloader() : FState(std::make_shared<TState>())
{
    std::thread(workerMain, FState).detach();
}

TPicturePreloader::~TPicturePreloader()
{
    std::unique_lock<std::mutex> lock(FState->Lock);
    FState->Stop = true;
    FState->Jobs.clear();
    FState->Wake.notify_all();
    // A decode under way ends soon; a read stuck in the kernel is not waited
    // for: the worker holds its own share of the state and ends on its own.
    FState->Done.wait_for(lock, std::chrono::milliseconds(200), [&] { return FState->Finished; });
    lock.unlock();
    TJpegDecodeStore::Clear();
}

void TPicturePreloader::Preload(std::vector<TJob> jobs)
{
    std::lock_guard<std::mutex> lock(FState->Lock);
    ++FState->Generation;
    FState->Jobs.assign(jobs.begin(), jobs.end());
    FState->Wake.notify_all();
}

void TPicturePreloader::Drop()
{
    {
        std::lock_guard<std::mutex> lock(FState->Lock);
        ++FState->Generation;
        FState->Jobs.clear();
    }
    TJpegDecodeStore::Clear();
}

bool TPicturePreloader::Busy() const
{
    std::lock_guard<std::mutex> lock(FState->Lock);
    return FState->Working || !FState->Jobs.empty();
}

bool TPicturePreloader::PlanDecode(const TJob& job, const QByteArray& bytes, TJpegDecodeStore::TKey& key)
{
    TJpegHeader header;
    if (!ReadJpegHeader(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()),
                        header))
        return false;
    const int fullW = header.Width;
    const int fullH = header.Height;
    int orientation = job.Orientation;
    int rotation = job.MarkRotate ? TPictureView::RotationMark(job.Path) : 0;
    TGdipImage image;
    if (job.ReadOrientation) {
        image = TGdipImage::FromBytes(bytes);
        orientation = TextToIntDef0(GetPropertyText(image, 274));
    }
    if (orientation < 1 || orientation > 8)
        orientation = 0;
    key.Purpose = TJpegPurpose::Display;
    key.ColourManaged = TColourTransform::Enabled();

    // The view's three ways of showing a JPEG, each asking for the decode
    // its drawing needs (see TPictureView's display loads).
    if (job.Quick && TPictureView::IsQuickType(job.Path)) {
        int w = fullW;
        int h = fullH;
        if (orientation >= 5)
            std::swap(w, h);
        if (rotation == 90 || rotation == 270)
            std::swap(w, h);
        const QSize box = TPictureView::LaidOutSize(w, h, job.ClientWidth, job.ClientHeight, job.Fit);
        return planDrawing(fullW, fullH, shownSize(box, QSize(w, h), job.DeviceRatio), key);
    }
    if ((rotation + TPictureView::NormalDegrees(orientation)) % 360 != 0)
        return false;
    if (TPictureView::IsGdipType(job.Path)) {
        if (image.SourceFormat() == TGdipImage::FormatNone)
            image = TGdipImage::FromBytes(bytes);
        int w = fullW;
        int h = fullH;
        if (lowerExtension(job.Path) != QLatin1String("png") && image.VerticalResolution() < image.HorizontalResolution())
            std::swap(w, h);
        const QSize box = TPictureView::LaidOutSize(w, h, job.ClientWidth, job.ClientHeight, job.Fit);
        return planDrawing(fullW, fullH, shownSize(box, QSize(w, h), job.DeviceRatio), key);
    }
    const QSize box = TPictureView::LaidOutSize(fullW, fullH, job.ClientWidth, job.ClientHeight, job.Fit);
    key.Fast = false;
    key.Denom = box == QSize(fullW, fullH) ? 1
                                           : TJpegImage::ScaleDenom(TJpegImage::ScaleForBox(
                                                 fullW, fullH, box.width(), box.height(), job.DeviceRatio));
    return true;
}
