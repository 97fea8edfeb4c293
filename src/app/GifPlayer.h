// TGifPlayer: plays an animated GIF in the main window's picture area. Owns
// the open picture of the playing file (one decoded frame at a time, the
// decoder kept open so that the next frame costs one frame decode), its frame
// count, frame delays, the frame on screen and the speed factor; drives the
// window's tmGifShow timer and draws each frame through the work bitmap into
// the display bitmap. Owned by the main window; UI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QString>

class TGdipImage;
class TfMain;

class TGifPlayer {
public:
    explicit TGifPlayer(TfMain& window);
    ~TGifPlayer();

    // Opens Path; a picture with more than one frame and frame delays starts
    // playing at speed 1 (its first frame is already on screen).
    void StartGifAnimation(const QString& path);
    // Timer off and the picture closed.
    void StopGifAnimation();
    bool Playing() const;

    // One frame step: the next frame (wrapping to the first) drawn and the
    // timer set to that frame's delay at the current speed. A frame that
    // cannot be decoded ends playback on the frame shown.
    void tmGifShowTimer();

    // Speed commands; they act only while an animation plays.
    void actQuickGifExecute();
    void actSlowGifExecute();
    void actOriginGifExecute();

    // The timer interval in ms for a frame delay in hundredths of a second at
    // speed factor Speed: rounded to the nearest (halves to even); a zero
    // result is 1 ms when the speed rounds to 0, else 100 ms; kept within the
    // timer's range.
    static int FrameInterval(std::uint32_t delay, double speed);
    // The delay of Frame; a frame past the end of the delay list has none (0).
    std::uint32_t FrameDelay(unsigned frame) const;

    // Speed factors stay within these bounds, so that speeding up again
    // after slowing down (and the other way round) always has an effect.
    static constexpr double MinSpeed = 1.0 / 4294967296.0;
    static constexpr double MaxSpeed = 4294967296.0;

    // State, as the main window keeps it.
    std::unique_ptr<TGdipImage> FGifImage;
    unsigned FGifFrameCount = 0;
    unsigned FGifFrame = 0;
    std::vector<std::uint32_t> FGifDelays;
    double FGifSpeed = 1.0;

private:
    void DrawFrame();

    TfMain& W;
};
