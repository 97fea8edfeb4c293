/*
 * Plays a GIF by stepping a timer that is stopped and restarted around each frame. Starting reads
 * the frame count and delays and arms the timer for frame 0. Each tick then selects the next
 * frame, composes it in the work bitmap, brings it to the display bitmap and rearms the timer with
 * that frame's own delay. The speed factor multiplies the interval, so a speed command takes
 * effect when the next tick rearms the timer.
 */
#include "app/GifPlayer.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <QAction>
#include <QTimer>

#include "app/MainCommands.h"
#include "app/PictureView.h"
#include "app/ScrollBox.h"
#include "app/fMain.h"
#include "effects/EffectTransforms.h"
#include "imaging/GdipImage.h"
#include "imaging/GifFrames.h"
#include "widgets/PaintBox.h"

TGifPlayer::TGifPlayer(TfMain& window) : W(window) {}

TGifPlayer::~TGifPlayer() = default;

int TGifPlayer::FrameInterval(std::uint32_t delay, double speed)
{
    double interval = std::nearbyint(static_cast<double>(delay) * 10.0 * speed);
    // The negated test also catches NaN. Delay 0 gives 100 ms at speed 1, but 1 ms at speed 0.5,
    // because 0.5 rounds to the even 0.
    if (!(interval > 0))
        interval = std::nearbyint(speed) == 0 ? 1 : 100;
    // Limited before the cast, since converting a double beyond the range of int is undefined.
    return interval >= INT_MAX ? INT_MAX : static_cast<int>(interval);
}

std::uint32_t TGifPlayer::FrameDelay(unsigned frame) const
{
    return frame < FGifDelays.size() ? FGifDelays[frame] : 0;
}

bool TGifPlayer::Playing() const
{
    return W.tmGifShow->isActive();
}

void TGifPlayer::StartGifAnimation(const QString& path)
{
    FGifSpeed = 1.0;
    FGifImage.reset();
    W.tmGifShow->stop();
    FGifImage = std::make_unique<TGdipImage>(TGdipImage::FromFile(path));
    unsigned delayBytes = 0;
    std::unique_ptr<TPropertyItem> delayItem;
    GetGifFrameInfo(*FGifImage, FGifFrameCount, delayBytes, delayItem);
    FGifDelays.clear();
    if (!delayItem)
        return;
    // Four bytes per delay: 12 bytes make three entries. The vector must have its size before the
    // copy writes into it.
    FGifDelays.resize(delayBytes / 4);
    CopyGifDelays(*delayItem, FGifDelays.data());
    if (FGifFrameCount > 1) {
        FGifFrame = 0;
        W.tmGifShow->setInterval(FrameInterval(FrameDelay(0), FGifSpeed));
        W.tmGifShow->start();
    }
}

void TGifPlayer::StopGifAnimation()
{
    W.tmGifShow->stop();
    FGifImage.reset();
}

void TGifPlayer::tmGifShowTimer()
{
    // Stopped first, so that each early return below ends playback; the timer starts again only
    // after a frame is drawn.
    W.tmGifShow->stop();
    if (!FGifImage || FGifFrameCount == 0)
        return;
    const unsigned next = FGifFrame + 1 >= FGifFrameCount ? 0 : FGifFrame + 1;
    // A file broken after some frames stops on the last good one, without
    // a message for every tick.
    if (SelectGifFrame(*FGifImage, next) != Ok)
        return;
    FGifFrame = next;
    DrawFrame();
    W.PaintBox1->update();
    W.tmGifShow->setInterval(FrameInterval(FrameDelay(FGifFrame), FGifSpeed));
    W.tmGifShow->start();
}

void TGifPlayer::DrawFrame()
{
    const int w = FGifImage->Width();
    const int h = FGifImage->Height();
    W.FWorkBitmap.SetSize(w, h);
    const QColor colour = W.ScrollBox1->palette().color(QPalette::Button);
    W.FWorkBitmap.Fill(static_cast<std::uint8_t>(colour.red()), static_cast<std::uint8_t>(colour.green()),
                       static_cast<std::uint8_t>(colour.blue()));
    FGifImage->DrawImage(W.FWorkBitmap, 0, 0, w, h);
    TPictureView& view = W.PictureView();
    if (W.Commands->actMarkRotateInfo->isChecked() && W.FRotation > 0) {
        W.FScaled = true;
        const TEffectTransform turn = W.FRotation == 90    ? Dextrorotation90Transform
                                      : W.FRotation == 180 ? Rotate180Transform
                                                           : Levorotation90Transform;
        view.ApplyToPicture(turn, nullptr, true);
        W.FScaled = W.FWorkBitmap.Width() != W.PaintBox1->width() || W.FWorkBitmap.Height() != W.PaintBox1->height();
        return;
    }
    // At equal sizes the frame is copied straight across, with no new layout or resampling.
    if (W.FWorkBitmap.Width() == W.FDispBitmap.Width() && W.FWorkBitmap.Height() == W.FDispBitmap.Height()) {
        W.FDispBitmap = W.FWorkBitmap;
        return;
    }
    view.LayoutPaintBox(w, h);
    view.ShowResampled(W.FWorkBitmap);
}

void TGifPlayer::actQuickGifExecute()
{
    // The factor scales the interval, so halving it turns 100 ms into 50 ms.
    if (Playing())
        FGifSpeed = std::max(MinSpeed, FGifSpeed / 2);
}

void TGifPlayer::actSlowGifExecute()
{
    if (Playing())
        FGifSpeed = std::min(MaxSpeed, FGifSpeed * 2);
}

void TGifPlayer::actOriginGifExecute()
{
    if (Playing())
        FGifSpeed = 1.0;
}
