/*
 * Switches the main window between its normal layout and the picture alone on black. Enter records
 * the window's state and the visibility of its panels before it changes them, and Leave puts them
 * back from those fields, so the two must stay mirror images of each other. FActive guards both
 * against running twice and tells the event filter and ShowOverlay whether to act. Two single-shot
 * timers hide the overlay and the mouse pointer, and starting one again restarts its wait.
 */
#include "app/FullScreen.h"

#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QSplitterHandle>
#include <QTimer>

#include "app/CommandGuard.h"
#include "app/InfoPanel.h"
#include "app/MainCommands.h"
#include "app/PictureNavigator.h"
#include "app/PictureView.h"
#include "app/ScrollBox.h"
#include "app/StatusBar.h"
#include "app/Zoom.h"
#include "app/fMain.h"
#include "browse/VornDirFileTree.h"
#include "browse/VornThumbView.h"
#include "support/VornTranslator.h"
#include "widgets/PaintBox.h"

namespace {

constexpr int OverlayMs = 2000;
constexpr int PointerMs = 2000;

} // namespace

TFullScreen::TFullScreen(TfMain& window)
    : W(window)
{
    // A child of the viewport, so it lies over the picture and Qt deletes it with its parent.
    FOverlay = new QLabel(W.ScrollBox1->viewport());
    FOverlay->setObjectName(QStringLiteral("lbFullScreenInfo"));
    FOverlay->setTextFormat(Qt::PlainText);
    FOverlay->setStyleSheet(QStringLiteral("QLabel { background: rgba(0, 0, 0, 170); color: white; padding: 6px 10px; "
                                           "border-radius: 4px; }"));
    // Clicks and movements pass through the label to the picture below it.
    FOverlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    FOverlay->hide();
    FOverlayTimer = new QTimer(this);
    FOverlayTimer->setSingleShot(true);
    FOverlayTimer->setInterval(OverlayMs);
    connect(FOverlayTimer, &QTimer::timeout, FOverlay, &QWidget::hide);
    FPointerTimer = new QTimer(this);
    FPointerTimer->setSingleShot(true);
    FPointerTimer->setInterval(PointerMs);
    connect(FPointerTimer, &QTimer::timeout, this, [this] { SetPointerHidden(true); });

    // Keys of their own only while full screen, beside the commands' F4/F5.
    FEscape = new QShortcut(QKeySequence(Qt::Key_Escape), &W);
    // Escape and the four keys below are enabled by Enter and disabled by Leave, so in the normal
    // window these keys keep their usual use.
    FEscape->setEnabled(false);
    connect(FEscape, &QShortcut::activated, this, [this] { RunGuarded(&W, [this] { Leave(); }); });
    const struct {
        Qt::Key Key;
        bool Next;
    } keys[4] = {{Qt::Key_Left, false}, {Qt::Key_Backspace, false}, {Qt::Key_Right, true}, {Qt::Key_Space, true}};
    // Left and Backspace go back, Right and Space go forward. The flag is copied into the lambda
    // because the table is gone when the constructor ends.
    for (int i = 0; i < 4; ++i) {
        FKeys[i] = new QShortcut(QKeySequence(keys[i].Key), &W);
        FKeys[i]->setEnabled(false);
        const bool next = keys[i].Next;
        connect(FKeys[i], &QShortcut::activated, this, [this, next] {
            RunGuarded(&W, [this, next] {
                if (next)
                    W.Navigator().actNextPictureExecute();
                else
                    W.Navigator().actLastPictureExecute();
            });
        });
    }
}

TFullScreen::~TFullScreen() = default;

void TFullScreen::actFullScreenExecute()
{
    if (FActive)
        Leave();
    else
        Enter();
}

void TFullScreen::Enter()
{
    if (FActive)
        return;
    // Set before the changes below, so that a nested call of Enter returns at once.
    FActive = true;
    W.Commands->actFullScreen->setChecked(true);
    W.PictureView().Zoom().Leave();
    // Everything from here to the frame shape must be read before the first panel is hidden; later
    // the fields would record the full-screen look and Leave would restore that.
    FWindowState = W.windowState();
    FGeometry = W.geometry();
    FTreeVisible = W.VornDirFileTree1->isVisible();
    FListVisible = W.ThumbView->isVisible();
    FStatusVisible = W.StatusBar1->isVisible();
    FMenuVisible = W.menuBar()->isVisible();
    FBoxPalette = W.ScrollBox1->palette();
    FBoxFrame = W.ScrollBox1->frameShape();

    W.PictureView().SetFullScreen(true);
    W.VornDirFileTree1->hide();
    W.ThumbView->hide();
    W.splLeft->hide();
    W.splRight->hide();
    W.StatusBar1->hide();
    W.menuBar()->hide();
    W.InfoPanel->hide();
    QPalette black = FBoxPalette;
    // Three roles are blackened so that the area is dark whichever of them a widget paints its
    // background with.
    for (QPalette::ColorRole role : {QPalette::Button, QPalette::Window, QPalette::Base})
        black.setColor(role, Qt::black);
    W.ScrollBox1->setPalette(black);
    W.ScrollBox1->setFrameShape(QFrame::NoFrame);
    FEscape->setEnabled(true);
    for (QShortcut* key : FKeys)
        key->setEnabled(true);
    // Without tracking, Qt reports movement only while a button is held, and a hidden pointer
    // would not come back. Both widgets are watched, as the pointer may be over the picture or
    // beside it.
    W.PaintBox1->setMouseTracking(true);
    W.ScrollBox1->viewport()->setMouseTracking(true);
    W.PaintBox1->installEventFilter(this);
    W.ScrollBox1->viewport()->installEventFilter(this);
    W.showFullScreen();
    // In fit mode the area's new size shows the picture anew; otherwise it
    // is laid out anew here, fitted.
    if (!W.Commands->actFitView->isChecked())
        W.PictureView().ReloadForNewArea();
    // The wait starts here too, so the pointer also hides when the mouse is never moved.
    SetPointerHidden(false);
    FPointerTimer->start();
    ShowOverlay();
}

void TFullScreen::Leave()
{
    if (!FActive)
        return;
    FActive = false;
    W.Commands->actFullScreen->setChecked(false);
    W.PictureView().Zoom().Leave();
    FEscape->setEnabled(false);
    for (QShortcut* key : FKeys)
        key->setEnabled(false);
    // The filters go before the pointer is reset, so no further mouse event can start its timer.
    W.PaintBox1->removeEventFilter(this);
    W.ScrollBox1->viewport()->removeEventFilter(this);
    W.PaintBox1->setMouseTracking(false);
    W.ScrollBox1->viewport()->setMouseTracking(false);
    // Stopped before the pointer is shown; a late timeout would hide it in the normal window.
    FPointerTimer->stop();
    SetPointerHidden(false);
    FOverlayTimer->stop();
    FOverlay->hide();

    W.PictureView().SetFullScreen(false);
    W.ScrollBox1->setPalette(FBoxPalette);
    W.ScrollBox1->setFrameShape(static_cast<QFrame::Shape>(FBoxFrame));
    // Panels return to their recorded visibility, so one that was hidden before full screen stays
    // hidden.
    W.menuBar()->setVisible(FMenuVisible);
    W.StatusBar1->setVisible(FStatusVisible);
    W.VornDirFileTree1->setVisible(FTreeVisible);
    W.ThumbView->setVisible(FListVisible);
    // Switched on or off meanwhile (Ctrl+I), the panel follows its command.
    W.InfoPanel->setVisible(W.Commands->actShowInfoPanel->isChecked());
    W.splLeft->show();
    W.splRight->show();
    W.setWindowState(FWindowState);
    // Only a normal window gets its rectangle back; a maximised one takes its size from its state.
    if (!(FWindowState & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        W.setGeometry(FGeometry);
    if (!W.Commands->actFitView->isChecked())
        W.PictureView().ReloadForNewArea();
    // The hidden list lost its place; it shows the picture's cell again
    // once it is laid out anew (now, and after the window's new size).
    TVornThumbView* view = W.ThumbView;
    // Captures the list rather than this object. The list is also the timer's context, so the
    // delayed call is dropped if it is destroyed first.
    const auto keepInView = [view] { view->MakeVisible(view->ItemIndex()); };
    keepInView();
    QTimer::singleShot(0, view, keepInView);
}

QString TFullScreen::OverlayText() const
{
    QStringList lines;
    if (!W.FCurFilePath.isEmpty())
        lines << QFileInfo(W.FCurFilePath).fileName();
    const int count = W.ThumbView->Count();
    QString place;
    // Counted from 1 for the reader: index 2 in a list of 12 gives "3 / 12". With no selection the
    // place stays empty.
    if (count > 0 && W.ThumbView->ItemIndex() >= 0)
        place = QStringLiteral("%1 / %2").arg(W.ThumbView->ItemIndex() + 1).arg(count);
    const QString zoom = W.PictureView().Zoom().LevelText();
    // Trimming removes the three separating blanks when the place or the zoom text is empty, and
    // the line is left out when both are.
    const QString second = QStringList({place, zoom}).join(QStringLiteral("   ")).trimmed();
    if (!second.isEmpty())
        lines << second;
    // A visible error message takes the place of the status text; the two never appear together.
    if (W.lbErrMsg->isVisible())
        lines << W.lbErrMsg->text();
    else if (!W.StatusBar1->PanelText(1).isEmpty())
        lines << W.StatusBar1->PanelText(1);
    return lines.join(QLatin1Char('\n'));
}

void TFullScreen::ShowOverlay()
{
    if (!FActive)
        return;
    FOverlay->setText(OverlayText());
    // Sized after the text is set, as the label has no layout to fit it to its contents.
    FOverlay->adjustSize();
    PlaceOverlay();
    FOverlay->show();
    FOverlay->raise();
    FOverlayTimer->start();
}

void TFullScreen::PlaceOverlay()
{
    FOverlay->move(16, 16);
}

void TFullScreen::SetPointerHidden(bool hidden)
{
    // Mouse moves arrive in quick succession; the cursors are touched only when the state really
    // changes.
    if (hidden == FPointerHidden)
        return;
    FPointerHidden = hidden;
    if (hidden) {
        W.PaintBox1->setCursor(Qt::BlankCursor);
        W.ScrollBox1->viewport()->setCursor(Qt::BlankCursor);
    } else {
        W.PaintBox1->unsetCursor();
        W.ScrollBox1->viewport()->unsetCursor();
    }
}

bool TFullScreen::eventFilter(QObject* watched, QEvent* event)
{
    // A press counts as well as a movement. The event is only observed: it goes on to the base
    // class, so clicks and drags still reach the picture.
    if (FActive && (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonPress)) {
        SetPointerHidden(false);
        FPointerTimer->start();
    }
    return QObject::eventFilter(watched, event);
}
