// TZoom: zooming the shown picture in steps. While off, the picture area is
// laid out as the View options say (fitted, or at the picture's own size).
// While on, the paint box takes the picture's size times the zoom factor and
// only the part that shows is painted, resampled from a source bitmap: the
// full-size picture (decoded once per picture and turned as shown), or the
// bitmap that holds effects applied to the picture. The display and work
// bitmaps are left as they are, so leaving the zoom shows the picture as it
// was. Shows the level in a status panel of its own. Owned by the picture
// view; UI thread.
#pragma once

#include <functional>

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include "effects/Bitmap.h"

class QLabel;
class QPainter;
class TfMain;

class TZoom {
public:
    explicit TZoom(TfMain& window);

    // The zoom steps, from 1/8 to 16 times, each about 1.25 times the last.
    static const double Steps[];
    static const int StepCount;
    static constexpr double MinFactor = 0.125;
    static constexpr double MaxFactor = 16.0;
    // The least change a zoom key makes: the next step from the shown scale
    // is at least this far, as the steps are from one another.
    static constexpr double MinStepRatio = 1.15;

    bool Active() const { return FFactor > 0; }
    // The zoom factor; 0 while off.
    double Factor() const { return FFactor; }
    // The scale the picture shows at, zoomed or not: 1 is one picture pixel
    // to one screen pixel. 0 without a picture.
    double ShownScale() const;

    // One step in or out about a point of the picture area's viewport (the
    // pointer for the wheel, its centre for the keys).
    void ZoomIn(QPoint anchor);
    void ZoomOut(QPoint anchor);
    void ZoomInAtCentre();
    void ZoomOutAtCentre();
    // Zooms to Factor about Anchor (clamped to the steps' range).
    void ZoomTo(double factor, QPoint anchor);
    // Ctrl+1: one picture pixel to one screen pixel, about the centre.
    void ActualSize();
    // Ctrl+0: leaves the zoom; the picture area shows as it did before.
    void Leave();

    // The picture view tells: a picture was (re)loaded. The zoom is left
    // without restoring the layout (the load lays it out) and the
    // full-size source is dropped.
    void PictureLoaded();
    // The picture view tells: the layout is being made anew (effects,
    // resize dialog); the zoom is left without restoring the layout.
    void Drop();
    // The picture view tells: the display bitmap was made afresh from the
    // work bitmap by a timed effect, which now holds the effects.
    void WorkBitmapChanged();

    // Paints the part Rect of the zoomed picture.
    void Paint(QPainter& canvas, const QRect& rect);
    // The percentage the picture shows at ("25%"); empty without a picture.
    QString LevelText() const;
    // The zoom panel shows the level while the picture is zoomed; otherwise
    // it is hidden, leaving the status bar's panels their widths.
    void UpdatePanel();
    QLabel* Panel() const { return FPanel; }
    // Called after every change of the zoom.
    std::function<void()> OnChanged;

    // The bitmap painted from while zoomed, for tests.
    const TBitmap* Source() const { return FSource; }

private:
    struct TSavedLayout {
        QSize BoxSize;
        Qt::Alignment Alignment;
        Qt::ScrollBarPolicy HPolicy = Qt::ScrollBarAlwaysOff;
        Qt::ScrollBarPolicy VPolicy = Qt::ScrollBarAlwaysOff;
        int HScroll = 0;
        int VScroll = 0;
        QSize Viewport;
    };

    void ChooseSource();
    // The size of the picture at 100 %, as it shows (turned).
    QSize BaseSize() const;
    void ApplyFactor(double factor, QPoint anchor);
    std::size_t DisplayHash() const;
    // The full-size picture turned as shown; false when it cannot be decoded.
    bool LoadFullPicture();

    TfMain& W;
    QLabel* FPanel;
    double FFactor = 0;
    TSavedLayout FSaved;
    const TBitmap* FSource = nullptr;
    // The full-size picture of FFullPath, kept while the same picture shows.
    TBitmap FFull;
    QString FFullPath;
    bool FFullFailed = false;
    // The work bitmap holds effects (a timed effect ran on it).
    bool FWorkHasEffects = false;
    // The display bitmap as the last load or timed effect left it; a
    // different one carries effects of its own.
    std::size_t FPristineHash = 0;
    std::size_t FSourceHash = 0;
    // The part painted last.
    TBitmap FPart;
};
