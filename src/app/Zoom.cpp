/*
 * Runs the picture area's zoom as a mode that is on while FFactor is above 0. Entering it saves
 * the paint box and scroll box layout and picks a source bitmap; further steps only resize the
 * paint box, scroll it and ask for a repaint, and Paint then resamples the part that shows. Leave
 * puts the saved layout back, while Drop and PictureLoaded end the mode without touching it.
 * Hashes of the display bitmap tell whether its pixels changed since the load or since the source
 * was chosen, and so decide what is painted from.
 */
#include "app/Zoom.h"

#include <algorithm>
#include <cmath>

#include <QHashFunctions>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>

#include "app/PictureView.h"
#include "app/ScrollBox.h"
#include "app/fMain.h"
#include "imaging/GdipImage.h"
#include "imaging/ResampleBilinear.h"
#include "widgets/PaintBox.h"

// Must stay ascending, as ZoomIn takes the first entry that is large enough and ZoomOut searches
// down from the last. Neighbours must lie at least MinStepRatio apart, or a step would be skipped;
// the closest pair, 0.67 and 0.8, is 1.19 apart.
const double TZoom::Steps[] = {0.125, 0.16, 0.2, 0.25, 0.33, 0.4, 0.5, 0.67, 0.8, 1.0, 1.25, 1.5,
                               2.0,   2.5,  3.0, 4.0,  5.0,  6.0, 8.0, 10.0, 12.0, 16.0};
const int TZoom::StepCount = static_cast<int>(sizeof(Steps) / sizeof(Steps[0]));

namespace {

// Compares aspect ratios with 2 % of slack, so that sizes rounded to whole pixels still match:
// 101x75 (1.347) passes for 100x75 (1.333), but 75x100 (0.75) does not.
bool sameShape(QSize a, QSize b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const double ra = double(a.width()) / a.height();
    const double rb = double(b.width()) / b.height();
    return std::fabs(ra - rb) <= 0.02 * std::max(ra, rb);
}

} // namespace

TZoom::TZoom(TfMain& window)
    : W(window)
{
    // Made without a parent and not deleted here, so the widget it is placed in must take it over.
    FPanel = new QLabel;
    FPanel->setObjectName(QStringLiteral("pnlZoom"));
    FPanel->setAlignment(Qt::AlignCenter);
    FPanel->setFrameShape(QFrame::Panel);
    FPanel->setFrameShadow(QFrame::Sunken);
    FPanel->setTextFormat(Qt::PlainText);
    FPanel->setMinimumWidth(56);
    FPanel->hide();
}

double TZoom::ShownScale() const
{
    if (Active())
        return FFactor;
    if (W.FDispBitmap.Empty() || W.FPicWidth <= 0 || W.FPicHeight <= 0)
        return 0;
    const QSize box = W.PaintBox1->size();
    QSize picture(W.FPicWidth, W.FPicHeight);
    // A picture shown turned by a quarter has its sides swapped before the widths are compared: a
    // 1600x1200 picture in a 300x400 box gives 300 / 1200 = 0.25.
    if (!sameShape(box, picture) && sameShape(box, picture.transposed()))
        picture.transpose();
    return double(box.width()) / picture.width();
}

void TZoom::ZoomIn(QPoint anchor)
{
    const double current = ShownScale();
    if (current <= 0)
        return;
    // From a fitted size between two steps the next one may lie close by: a
    // step is taken only when a person sees it.
    for (double step : Steps) {
        // From a fitted 0.45 the bound is 0.5175, so 0.5 is passed over and 0.67 taken. At 16 no
        // step qualifies and nothing changes.
        if (step >= current * MinStepRatio) {
            ApplyFactor(step, anchor);
            return;
        }
    }
}

void TZoom::ZoomOut(QPoint anchor)
{
    const double current = ShownScale();
    if (current <= 0)
        return;
    for (int i = StepCount - 1; i >= 0; --i) {
        // The mirror of ZoomIn: from 0.45 the bound is 0.391, so 0.4 is passed over and 0.33
        // taken. A picture fitted below the smallest step stays as it is.
        if (Steps[i] <= current / MinStepRatio) {
            ApplyFactor(Steps[i], anchor);
            return;
        }
    }
}

void TZoom::ZoomInAtCentre()
{
    ZoomIn(W.ScrollBox1->viewport()->rect().center());
}

void TZoom::ZoomOutAtCentre()
{
    ZoomOut(W.ScrollBox1->viewport()->rect().center());
}

void TZoom::ZoomTo(double factor, QPoint anchor)
{
    ApplyFactor(std::clamp(factor, MinFactor, MaxFactor), anchor);
}

void TZoom::ActualSize()
{
    ApplyFactor(1.0, W.ScrollBox1->viewport()->rect().center());
}

std::size_t TZoom::DisplayHash() const
{
    const TBitmap& d = W.FDispBitmap;
    if (d.Empty())
        return 0;
    const std::size_t bytes = static_cast<std::size_t>(d.BytesPerLine()) * static_cast<std::size_t>(d.Height());
    // Needs the rows to lie in one block from Scanline(0). The size goes into the seed, so equal
    // bytes in another shape hash differently.
    return qHashBits(d.Scanline(0), bytes, static_cast<std::size_t>(d.Width()) * 65537u + d.Height());
}

bool TZoom::LoadFullPicture()
{
    const QString path = W.FCurFilePath;
    if (path == FFullPath)
        return !FFull.Empty();
    // Noted before decoding, so that a picture that fails or is too large is not tried again at
    // each call; PictureLoaded clears it.
    FFullPath = path;
    FFull = TBitmap();
    TGdipImage image = TGdipImage::FromFile(path);
    if (!image.IsValid() ||
        static_cast<std::uint64_t>(image.Width()) * static_cast<std::uint64_t>(image.Height()) > MaxDecodePixels)
        return false;
    W.PictureView().TurnAsShown(image);
    const QColor box = W.ScrollBox1->palette().color(QPalette::Button);
    FFull = image.ToBitmap(0xFF000000u | (static_cast<TArgb>(box.red()) << 16) | (static_cast<TArgb>(box.green()) << 8) |
                           static_cast<TArgb>(box.blue()));
    return !FFull.Empty();
}

void TZoom::ChooseSource()
{
    // Taken first because Paint compares against it to notice later changes. The pointer chosen
    // below refers to a member of the window or of this object and owns nothing.
    FSourceHash = DisplayHash();
    if (FSourceHash != FPristineHash)
        FSource = &W.FDispBitmap; // effects changed what shows: zoom into that
    else if (FWorkHasEffects && !W.FWorkBitmap.Empty())
        FSource = &W.FWorkBitmap;
    else if (LoadFullPicture())
        FSource = &FFull;
    else if (!W.FWorkBitmap.Empty())
        FSource = &W.FWorkBitmap;
    else
        FSource = &W.FDispBitmap;
}

// Keeps the factor relative to the picture, not to a source that may be smaller: an 800x600 source
// of a 1600x1200 picture gives 1600x1200. A source of another shape counts at its own size.
QSize TZoom::BaseSize() const
{
    const QSize source = FSource ? QSize(FSource->Width(), FSource->Height()) : QSize();
    const QSize picture(W.FPicWidth, W.FPicHeight);
    if (sameShape(source, picture))
        return picture;
    if (sameShape(source, picture.transposed()))
        return picture.transposed();
    return source;
}

void TZoom::ApplyFactor(double factor, QPoint anchor)
{
    if (W.FDispBitmap.Empty() || W.FCurFilePath.isEmpty())
        return;
    TScrollBox* box = W.ScrollBox1;
    // Saved on entering only; a later step would save the zoomed layout over the one Leave has to
    // restore.
    if (!Active()) {
        FSaved.BoxSize = W.PaintBox1->size();
        FSaved.Alignment = box->alignment();
        FSaved.HPolicy = box->horizontalScrollBarPolicy();
        FSaved.VPolicy = box->verticalScrollBarPolicy();
        FSaved.HScroll = box->horizontalScrollBar()->value();
        FSaved.VScroll = box->verticalScrollBar()->value();
        FSaved.Viewport = box->viewport()->size();
        ChooseSource();
    }
    const QSize base = BaseSize();
    if (base.isEmpty())
        return;
    // The picture point under the anchor stays there.
    const QPoint inBox = W.PaintBox1->mapFrom(box->viewport(), anchor);
    // The anchor as a fraction of the paint box, which must be taken before the resize. An anchor
    // beside the picture counts as its nearest edge.
    const double fx = std::clamp(double(inBox.x()) / std::max(1, W.PaintBox1->width()), 0.0, 1.0);
    const double fy = std::clamp(double(inBox.y()) / std::max(1, W.PaintBox1->height()), 0.0, 1.0);
    const int zw = std::max(1, static_cast<int>(std::lround(base.width() * factor)));
    const int zh = std::max(1, static_cast<int>(std::lround(base.height() * factor)));
    FFactor = factor;
    // Measured against the viewport from before the zoom, since the current one shrinks when the
    // bars appear. Both bars come and go together.
    const bool scrolls = zw > FSaved.Viewport.width() || zh > FSaved.Viewport.height();
    box->setAlignment(Qt::AlignCenter);
    box->setHorizontalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    box->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    W.PaintBox1->resize(zw, zh);
    // Follows the resize, because a scroll bar cuts a value to its range. With fx 0.5, zw 1600 and
    // the anchor at 400, the value is 800 - 400 = 400.
    box->horizontalScrollBar()->setValue(static_cast<int>(std::lround(fx * zw)) - anchor.x());
    box->verticalScrollBar()->setValue(static_cast<int>(std::lround(fy * zh)) - anchor.y());
    W.PaintBox1->update();
    UpdatePanel();
    if (OnChanged)
        OnChanged();
}

void TZoom::Leave()
{
    if (!Active())
        return;
    // Still zoomed while the scroll bars go: the picture area's resizes
    // meanwhile are no new layout.
    TScrollBox* box = W.ScrollBox1;
    box->setAlignment(FSaved.Alignment);
    box->setHorizontalScrollBarPolicy(FSaved.HPolicy);
    box->setVerticalScrollBarPolicy(FSaved.VPolicy);
    W.PaintBox1->resize(FSaved.BoxSize);
    box->horizontalScrollBar()->setValue(FSaved.HScroll);
    box->verticalScrollBar()->setValue(FSaved.VScroll);
    FFactor = 0;
    // FFull is kept, so zooming the same picture again needs no new decoding.
    FSource = nullptr;
    W.PaintBox1->update();
    UpdatePanel();
    if (OnChanged)
        OnChanged();
    // The window was resized while zoomed: now it is laid out for its size.
    if (box->viewport()->size() != FSaved.Viewport)
        W.PictureView().ScrollBox1Resize();
}

// Updates neither the panel nor OnChanged's listener. The old FSaved does no harm, as the next
// ApplyFactor saves afresh.
void TZoom::Drop()
{
    FFactor = 0;
    FSource = nullptr;
}

// Must run once the display bitmap holds the new picture, since its hash becomes the baseline.
// Clearing the path makes a reload of the same file decode it again.
void TZoom::PictureLoaded()
{
    Drop();
    FFull = TBitmap();
    FFullPath.clear();
    FWorkHasEffects = false;
    FPristineHash = DisplayHash();
    UpdatePanel();
}

void TZoom::WorkBitmapChanged()
{
    // A rotation does not count as an effect, so the full picture stays eligible as source. The
    // hash is renewed either way, or ChooseSource would take the display bitmap for changed.
    if (!W.FRotating)
        FWorkHasEffects = true;
    FPristineHash = DisplayHash();
}

void TZoom::Paint(QPainter& canvas, const QRect& rect)
{
    if (!Active())
        return;
    // Effects run on the display bitmap while zoomed show at once.
    if (DisplayHash() != FSourceHash)
        ChooseSource();
    QRect part = rect.intersected(W.PaintBox1->rect());
    // Only what shows is made, whatever the widget asks for.
    const QSize view = W.ScrollBox1->viewport()->size();
    // With a 1000x700 viewport the limit is 2.8 million pixels; a request for a whole 4000x3000
    // paint box is cut to its visible part. The 64-bit product keeps large boxes from overflowing.
    if (static_cast<qint64>(part.width()) * part.height() > 4 * static_cast<qint64>(view.width()) * view.height())
        part = part.intersected(W.PaintBox1->visibleRegion().boundingRect());
    if (part.isEmpty() || !FSource || FSource->Empty())
        return;
    // Made at the screen's device pixels, so that a high-density screen
    // shows the zoomed picture sharp.
    const double ratio = W.PictureView().DeviceRatio();
    const QSize pixels = TPictureView::DeviceSize(part.size(), ratio);
    const QSize full = TPictureView::DeviceSize(W.PaintBox1->size(), ratio);
    // The same buffer serves every paint of the same size (scrolling, steps).
    if (FPart.Width() != pixels.width() || FPart.Height() != pixels.height())
        FPart = TBitmap(pixels.width(), pixels.height());
    // The offset is in device pixels of the whole zoomed picture: x 101 at ratio 1.5 becomes 152.
    ResampleBilinearPart(FPart, *FSource, full.width(), full.height(), static_cast<int>(std::lround(part.x() * ratio)),
                         static_cast<int>(std::lround(part.y() * ratio)));
    QImage shown = FPart.AsQImage();
    shown.setDevicePixelRatio(ratio);
    canvas.drawImage(part.topLeft(), shown);
}

QString TZoom::LevelText() const
{
    const double percent = ShownScale() * 100.0;
    if (percent <= 0)
        return QString();
    // One decimal shows only below 100 % and when it matters: 33.33 gives "33.3%", 25.02 gives
    // "25%", 150.4 gives "150%".
    const bool whole = std::fabs(percent - std::round(percent)) < 0.05 || percent >= 100.0;
    return QString::number(percent, 'f', whole ? 0 : 1) + QLatin1Char('%');
}

void TZoom::UpdatePanel()
{
    FPanel->setText(Active() ? LevelText() : QString());
    FPanel->setVisible(Active());
}
