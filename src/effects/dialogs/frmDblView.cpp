/*
 * Shows a picture before and after an adjustment, side by side. SetImage prepares the two bitmaps,
 * the Refresh methods fit the paint boxes to them and request a repaint, and the paint handlers
 * draw from the members when the paint event comes. SetImage requests no repaint itself, so both
 * Refresh calls have to follow it.
 */
#include "effects/dialogs/frmDblView.h"

#include <algorithm>

#include <QLabel>
#include <QPainter>

#include "effects/PixelMath.h"
#include "imaging/ResampleBilinear.h"
#include "widgets/PaintBox.h"

namespace {

// The outer side of a panel, bevel included; the one-pixel line on each edge leaves 201 pixels
// inside.
constexpr int PanelSize = 203;

QFrame* makePanel(QWidget* parent, const char* name, int left, int top)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setLineWidth(1);
    panel->setGeometry(left, top, PanelSize, PanelSize);
    return panel;
}

// A truncated scaled side that never vanishes: a long, thin picture still
// keeps a one-pixel line in the preview.
int scaledSide(int side, double scale)
{
    // A 3000 x 4 picture scaled by 203/3000 would get a height of 0.27, truncated to 0; the lower
    // bound makes it 1.
    return std::max<int>(1, static_cast<int>(Trunc(side * scale)));
}

} // namespace

TfrmDblView::TfrmDblView(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("frmAdjView"));
    setFixedSize(430, 236);

    pnView = new QFrame(this);
    pnView->setObjectName(QStringLiteral("pnView"));
    pnView->setFrameStyle(QFrame::Panel | QFrame::Raised);
    pnView->setGeometry(0, 0, width(), height());

    pnBeforeAdj = makePanel(pnView, "pnBeforeAdj", 6, 6);
    pnAfterAdj = makePanel(pnView, "pnAfterAdj", 221, 6);

    pbBeforeAdj = new TPaintBox(pnBeforeAdj);
    pbBeforeAdj->setObjectName(QStringLiteral("pbBeforeAdj"));
    pbBeforeAdj->OnPaint = [this](QPainter& canvas) { pbBeforeAdjPaint(canvas); };
    pbAfterAdj = new TPaintBox(pnAfterAdj);
    pbAfterAdj->setObjectName(QStringLiteral("pbAfterAdj"));
    pbAfterAdj->OnPaint = [this](QPainter& canvas) { pbAfterAdjPaint(canvas); };
    // No bitmap exists yet, so both boxes start with zero size at the panel's centre.
    FitPaintBox(pbBeforeAdj, 0, 0);
    FitPaintBox(pbAfterAdj, 0, 0);

    lbBeforeAdj = new QLabel(QStringLiteral("Before adjustment "), pnView);
    lbBeforeAdj->setObjectName(QStringLiteral("lbBeforeAdj"));
    lbBeforeAdj->setAlignment(Qt::AlignCenter);
    lbBeforeAdj->setGeometry(6, 212, PanelSize, 20);
    lbAfterAdj = new QLabel(QStringLiteral("After adjustment"), pnView);
    lbAfterAdj->setObjectName(QStringLiteral("lbAfterAdj"));
    lbAfterAdj->setAlignment(Qt::AlignCenter);
    lbAfterAdj->setGeometry(221, 212, PanelSize, 20);
}

void TfrmDblView::SetImage(const TBitmap& Bitmap)
{
    const int cw = pnBeforeAdj->width();
    const int ch = pnBeforeAdj->height();
    const int w = Bitmap.Width();
    const int h = Bitmap.Height();
    TBitmap before;
    if (h <= ch && w <= cw) {
        before = Bitmap;
    } else {
        // The smaller ratio makes both sides fit: 1600 x 1200 takes 203/1600, about 0.127, and its
        // height becomes 152.
        const double scale = std::min(static_cast<double>(ch) / h, static_cast<double>(cw) / w);
        before = TBitmap(std::min(w, scaledSide(w, scale)), std::min(h, scaledSide(h, scale)));
        ResampleBilinear(before, Bitmap);
    }
    // Both bitmaps are finished as locals first, so an exception on the way leaves the previous
    // pair in place.
    TBitmap after = before;
    BeforeBmp = std::move(before);
    AfterBmp = std::move(after);
}

void TfrmDblView::FitPaintBox(QWidget* Box, int Width, int Height)
{
    const QWidget* panel = Box->parentWidget();
    const int cw = panel->width();
    const int ch = panel->height();
    int boxWidth = Width;
    int boxHeight = Height;
    // The 2 is the bevel, one pixel on each side. SetImage allows for the full 203, so a 203 x 152
    // bitmap is shrunk here by 201/203 to a box 150 high, which clips the unscaled drawing.
    if (Height > ch - 2 || Width > cw - 2) {
        const double scale = std::min(static_cast<double>(ch - 2) / Height, static_cast<double>(cw - 2) / Width);
        boxWidth = scaledSide(Width, scale);
        boxHeight = scaledSide(Height, scale);
    }
    Box->setGeometry((cw - boxWidth) / 2, (ch - boxHeight) / 2, boxWidth, boxHeight);
}

void TfrmDblView::RefreshBefore()
{
    // Fitted on each refresh because the bitmap may have changed size; update() only queues the
    // paint.
    FitPaintBox(pbBeforeAdj, BeforeBmp.Width(), BeforeBmp.Height());
    pbBeforeAdj->update();
}

void TfrmDblView::RefreshAfter()
{
    FitPaintBox(pbAfterAdj, AfterBmp.Width(), AfterBmp.Height());
    pbAfterAdj->update();
}

void TfrmDblView::pbBeforeAdjPaint(QPainter& canvas)
{
    canvas.fillRect(pbBeforeAdj->rect(), palette().window());
    if (!BeforeBmp.Empty())
        canvas.drawImage(0, 0, BeforeBmp.AsQImage());
}

void TfrmDblView::pbAfterAdjPaint(QPainter& canvas)
{
    canvas.fillRect(pbAfterAdj->rect(), palette().window());
    if (!AfterBmp.Empty())
        canvas.drawImage(0, 0, AfterBmp.AsQImage());
}
