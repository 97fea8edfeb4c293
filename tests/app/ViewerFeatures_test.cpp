// Zoom, full screen and colour management in the real main window,
// offscreen.
#include <cmath>
#include <memory>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QColorSpace>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QScrollBar>
#include <QSplitterHandle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "app/FullScreen.h"
#include "app/MainCommands.h"
#include "app/PictureCommands.h"
#include "app/PictureNavigator.h"
#include "app/PictureView.h"
#include "app/ScrollBox.h"
#include "app/StatusBar.h"
#include "app/Zoom.h"
#include "app/fMain.h"
#include "browse/VornDirFileTree.h"
#include "browse/VornThumbView.h"
#include "common/TestSupport.h"
#include "effects/EffectTransforms.h"
#include "imaging/ColourTransform.h"
#include "imaging/GdipImage.h"
#include "widgets/PaintBox.h"

namespace {

// A 1200 x 800 picture: a flat block at the left, a fine pattern elsewhere,
// so that exact pixels and smooth areas can both be checked.
QImage patternPicture()
{
    // Blue mixes both coordinates, so a picture drawn one pixel off shows up as wrong colours. At
    // (501, 301) the pixel is red 501 % 256 = 245, green 301 % 256 = 45 and blue (3507 + 903) %
    // 256 = 58.
    QImage image(1200, 800, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, x < 300 ? qRgb(200, 30, 30) : qRgb(x % 256, y % 256, (x * 7 + y * 3) % 256));
    return image;
}

// Drops the alpha byte and turns Qt's packed pixel into the type that PixelAt returns, so the two
// can be compared with ==.
Rgb rgbOf(QRgb pixel)
{
    return {static_cast<std::uint8_t>(qRed(pixel)), static_cast<std::uint8_t>(qGreen(pixel)),
            static_cast<std::uint8_t>(qBlue(pixel))};
}

class ViewerTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests may rely on an exposed
    // window with a loaded picture. The step to the next picture at the end lands on index 0;
    // tests that step again count from there.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        Picture = patternPicture();
        // The three files hold the same picture, so the sizes and colours a test expects stay
        // valid after it moves to another one.
        for (const char* name : {"a.png", "b.png", "c.png"})
            ASSERT_TRUE(Picture.save(dir.filePath(QString::fromLatin1(name)), "PNG"));
        w = std::make_unique<TfMain>(false);
        w->resize(900, 700);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        w->OpenFolder(dir.path());
        ASSERT_EQ(w->ThumbView->Count(), 3);
        w->Navigator().actNextPictureExecute();
        ASSERT_FALSE(w->FDispBitmap.Empty());
    }

    // Qt delivers shortcuts to the active window, so tests that send keys call this first.
    void activate()
    {
        w->activateWindow();
        QApplication::setActiveWindow(w.get());
    }

    // What the picture area shows at a point of the paint box.
    Rgb painted(QPoint at)
    {
        // The point is in paint box coordinates, which at 100% are also the picture's own pixel
        // coordinates. That is why tests can compare the result with Picture.pixel() at the same
        // point.
        const QImage image = w->PaintBox1->grab(QRect(at, QSize(1, 1))).toImage();
        return rgbOf(image.pixel(0, 0));
    }

    TZoom& zoom() { return w->PictureView().Zoom(); }

    // The widgets that full screen has to hide on entering and show again on leaving; one list
    // serves both checks.
    std::vector<QWidget*> panels()
    {
        return {w->VornDirFileTree1, w->ThumbView, w->StatusBar1, w->menuBar(), w->splLeft, w->splRight};
    }

    QTemporaryDir dir;
    QImage Picture;
    // Declared last and so destroyed first: the window is gone before the temporary folder it
    // browses is removed.
    std::unique_ptr<TfMain> w;
};

using ZoomTest = ViewerTest;

TEST_F(ZoomTest, StepsRunFromAnEighthToSixteenTimesAboutAQuarterApart)
{
    // Checked fatally because the code below reads the first and last steps and compares
    // neighbours.
    ASSERT_GE(TZoom::StepCount, 2);
    EXPECT_DOUBLE_EQ(TZoom::Steps[0], 0.125);
    EXPECT_DOUBLE_EQ(TZoom::Steps[TZoom::StepCount - 1], 16.0);
    bool hasOne = false;
    for (int i = 1; i < TZoom::StepCount; ++i) {
        // Neighbouring steps must differ by a factor between 1.15 and 1.36; going from 100% to
        // 125%, for instance, gives 1.25.
        const double ratio = TZoom::Steps[i] / TZoom::Steps[i - 1];
        EXPECT_GT(ratio, 1.15) << i;
        EXPECT_LT(ratio, 1.36) << i;
        hasOne = hasOne || TZoom::Steps[i] == 1.0;
    }
    EXPECT_TRUE(hasOne);
    // Factors beyond either end are clamped to the outermost step, not refused: 100 becomes 16 and
    // 0.001 becomes 0.125.
    zoom().ZoomTo(100.0, QPoint(0, 0));
    EXPECT_DOUBLE_EQ(zoom().Factor(), 16.0);
    zoom().ZoomTo(0.001, QPoint(0, 0));
    EXPECT_DOUBLE_EQ(zoom().Factor(), 0.125);
}

TEST_F(ZoomTest, KeysShowActualSizeStepAndReturnToTheFittedPicture)
{
    const QSize fitted = w->PaintBox1->size();
    const TBitmap display = w->FDispBitmap;
    // The fitted picture has to be smaller than the file's 1200 pixels, or actual size and fitted
    // size could not be told apart below.
    ASSERT_LT(fitted.width(), 1200);
    QLabel* panel = zoom().Panel();
    EXPECT_FALSE(panel->isVisible()) << "no zoom panel while the picture is laid out as always";
    activate();

    QTest::keyClick(w.get(), Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(w->PaintBox1->size(), QSize(1200, 800));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->text(), QStringLiteral("100%"));
    // Drawn from the full-size picture: every pixel of the file, not the
    // fitted display bitmap enlarged.
    w->ScrollBox1->horizontalScrollBar()->setValue(500);
    // The sample points start one pixel right of and below this scroll position, and they lie
    // beyond x = 300, in the pattern, where neighbouring pixels differ.
    w->ScrollBox1->verticalScrollBar()->setValue(300);
    for (const QPoint at : {QPoint(501, 301), QPoint(640, 333), QPoint(777, 402)})
        EXPECT_EQ(painted(at), rgbOf(Picture.pixel(at))) << at.x() << "," << at.y();

    // Equal is the plus key without Shift. One step up from 100% is 125%, so the box grows to 1200
    // * 1.25 = 1500 by 800 * 1.25 = 1000.
    QTest::keyClick(w.get(), Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(w->PaintBox1->size(), QSize(1500, 1000));
    EXPECT_EQ(panel->text(), QStringLiteral("125%"));
    // Two steps down from 125% pass 100% and end at 80%: 1200 * 0.8 = 960 by 800 * 0.8 = 640.
    QTest::keyClick(w.get(), Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(w.get(), Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(w->PaintBox1->size(), QSize(960, 640));
    EXPECT_EQ(panel->text(), QStringLiteral("80%"));

    QTest::keyClick(w.get(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_FALSE(zoom().Active());
    EXPECT_EQ(w->PaintBox1->size(), fitted);
    EXPECT_TRUE(SamePixels(w->FDispBitmap, display)) << "the display bitmap is left as it was";
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(ZoomTest, InFromTheFittedSizeTakesTheNextVisibleStep)
{
    const double fitted = zoom().ShownScale();
    ASSERT_GT(fitted, 0.0);
    ASSERT_LT(fitted, 1.0);
    w->Commands->actZoomIn->trigger();
    // Works out the step independently of the zoom code: the first one at least MinStepRatio times
    // the fitted scale. A step closer than that would hardly change what is seen. Zero stands for
    // "not found yet" and also ends the loop.
    double expected = 0;
    for (int i = 0; i < TZoom::StepCount && expected == 0; ++i)
        if (TZoom::Steps[i] >= fitted * TZoom::MinStepRatio)
            expected = TZoom::Steps[i];
    EXPECT_DOUBLE_EQ(zoom().Factor(), expected);
    EXPECT_EQ(w->PaintBox1->width(), static_cast<int>(std::lround(1200 * expected)));
}

TEST_F(ZoomTest, CtrlWheelZoomsAboutThePointerAndThePlainWheelStillScrolls)
{
    w->Commands->actZoomActual->trigger();
    w->ScrollBox1->horizontalScrollBar()->setValue(200);
    w->ScrollBox1->verticalScrollBar()->setValue(100);
    QWidget* viewport = w->ScrollBox1->viewport();
    const QPoint pointer(120, 90);
    // The pointer's place on the picture at 100%. With the box scrolled by 200 and 100 it is about
    // (320, 190), so after the step to 125% the same spot should lie near (400, 237.5).
    const QPoint before = w->PaintBox1->mapFrom(viewport, pointer);
    // Sends one wheel event straight to the viewport. An angle delta of 120 is one notch of an
    // ordinary wheel, and sendEvent handles it before returning, so the checks can follow at once.
    const auto wheel = [&](Qt::KeyboardModifiers modifiers, int delta) {
        QWheelEvent event(pointer, viewport->mapToGlobal(pointer), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
    };
    wheel(Qt::ControlModifier, 120);
    EXPECT_DOUBLE_EQ(zoom().Factor(), 1.25);
    const QPoint after = w->PaintBox1->mapFrom(viewport, pointer);
    // Two pixels of tolerance, since scroll positions are whole numbers and the scaled point need
    // not be.
    EXPECT_NEAR(after.x(), before.x() * 1.25, 2.0) << "the point under the pointer stays under it";
    EXPECT_NEAR(after.y(), before.y() * 1.25, 2.0);
    wheel(Qt::ControlModifier, -120);
    EXPECT_DOUBLE_EQ(zoom().Factor(), 1.0);

    const QSize size = w->PaintBox1->size();
    const int v = w->ScrollBox1->verticalScrollBar()->value();
    wheel(Qt::NoModifier, -120);
    EXPECT_EQ(w->PaintBox1->size(), size) << "the plain wheel does not zoom";
    EXPECT_EQ(w->ScrollBox1->verticalScrollBar()->value(), v - 8);
}

TEST_F(ZoomTest, EffectsAppliedToThePictureShowZoomed)
{
    // A direct effect changes the display bitmap only: the zoom shows it.
    w->PictureCommands().Direct(ReverseColorTransform);
    w->Commands->actZoomActual->trigger();
    // The middle of the flat block, well away from the pattern, so scaling mixes in no other
    // colour. Reversing (200, 30, 30) gives (55, 225, 225); the tolerance allows for the resampled
    // display bitmap.
    const Rgb flat = painted(QPoint(150, 400));
    EXPECT_NEAR(flat.r, 55, 3);
    EXPECT_NEAR(flat.g, 225, 3);
    EXPECT_NEAR(flat.b, 225, 3);
    w->Commands->actZoomFit->trigger();

    // A timed effect in normal mode works on the full-size picture, which
    // the zoom then shows pixel for pixel.
    w->Commands->actQuickShow->setChecked(false);
    // Shows the picture anew in normal mode, without the direct effect, so the values below are
    // one reversal of the file and not two.
    w->Commands->actRevert->trigger();
    w->PictureView().ApplyToPicture(ReverseColorTransform, nullptr, false);
    w->Commands->actZoomActual->trigger();
    w->ScrollBox1->horizontalScrollBar()->setValue(400);
    w->ScrollBox1->verticalScrollBar()->setValue(200);
    // Compared exactly, as nothing is resampled at 100%. The file's pixel at (401, 201) is (145,
    // 201, 82), so (110, 54, 173) is expected.
    for (const QPoint at : {QPoint(401, 201), QPoint(555, 333)}) {
        const Rgb source = rgbOf(Picture.pixel(at));
        EXPECT_EQ(painted(at), (Rgb{std::uint8_t(255 - source.r), std::uint8_t(255 - source.g),
                                    std::uint8_t(255 - source.b)}));
    }
    // An effect run while zoomed keeps the zoom and shows at once.
    w->PictureView().ApplyToPicture(ReverseColorTransform, nullptr, false);
    // The second reversal cancels the first, 255 - (255 - v) = v, so the file's own values are
    // expected again. Note that PixelAt takes the row before the column, while QPoint and
    // QImage::pixel take x first.
    EXPECT_DOUBLE_EQ(zoom().Factor(), 1.0);
    EXPECT_EQ(zoom().Source(), &w->FWorkBitmap);
    EXPECT_EQ(PixelAt(w->FWorkBitmap, 333, 555), rgbOf(Picture.pixel(555, 333)));
    EXPECT_EQ(painted(QPoint(555, 333)), rgbOf(Picture.pixel(555, 333)));
}

TEST_F(ZoomTest, TheNextPictureShowsFittedAgain)
{
    // The next file has the same dimensions, so its fitted size must equal this one.
    const QSize fitted = w->PaintBox1->size();
    w->Commands->actZoomActual->trigger();
    ASSERT_TRUE(zoom().Active());
    w->Navigator().actNextPictureExecute();
    EXPECT_FALSE(zoom().Active());
    EXPECT_EQ(w->PaintBox1->size(), fitted);
    EXPECT_EQ(w->FDispBitmap.Width(), fitted.width());
}

using FullScreenTest = ViewerTest;

TEST_F(FullScreenTest, EnterAndLeaveRestoreTheWindowAndItsPanels)
{
    const QRect geometry = w->geometry();
    const QPalette palette = w->ScrollBox1->palette();
    TFullScreen& full = w->FullScreen();
    full.Enter();
    // The change of window state and the new layout arrive through events, so the event loop has
    // to run before anything is measured.
    QTest::qWait(50);
    EXPECT_TRUE(w->isFullScreen());
    EXPECT_TRUE(w->Commands->actFullScreen->isChecked());
    for (QWidget* panel : panels())
        EXPECT_FALSE(panel->isVisible()) << panel->objectName().toStdString();
    EXPECT_EQ(w->ScrollBox1->palette().color(QPalette::Button), QColor(Qt::black));
    // Fitted to the whole area, as in fit mode.
    const QSize area = w->ScrollBox1->viewport()->size();
    const QSize box = w->PaintBox1->size();
    // Fitting keeps the 3:2 shape, so in general just one side fills the area: in 900 x 700 the
    // picture would be 900 x 600.
    EXPECT_TRUE(box.width() == area.width() || box.height() == area.height()) << box.width() << "x" << box.height();
    // The display bitmap must have been made again at the new size, not merely stretched by the
    // box.
    EXPECT_EQ(w->FDispBitmap.Width(), box.width());

    full.Leave();
    QTest::qWait(50);
    EXPECT_FALSE(w->isFullScreen());
    EXPECT_FALSE(w->Commands->actFullScreen->isChecked());
    EXPECT_EQ(w->geometry(), geometry);
    for (QWidget* panel : panels())
        EXPECT_TRUE(panel->isVisible()) << panel->objectName().toStdString();
    EXPECT_EQ(w->ScrollBox1->palette().color(QPalette::Button), palette.color(QPalette::Button));
    EXPECT_EQ(w->FDispBitmap.Width(), w->PaintBox1->width());
    EXPECT_LE(w->PaintBox1->width(), w->ScrollBox1->viewport()->width());
}

TEST_F(FullScreenTest, KeysStepThroughThePicturesAndEscapeLeaves)
{
    activate();
    QTest::keyClick(w.get(), Qt::Key_Return);
    ASSERT_TRUE(w->FullScreen().Active());
    // Each entry gives a key and the index expected after it, starting from index 0. The last one
    // steps back from the first picture and wraps round to the last, index 2.
    const struct {
        Qt::Key key;
        int index;
    } steps[] = {{Qt::Key_Right, 1}, {Qt::Key_Space, 2}, {Qt::Key_Left, 1}, {Qt::Key_Backspace, 0},
                 {Qt::Key_F5, 1},    {Qt::Key_F4, 0},    {Qt::Key_Left, 2}};
    for (const auto& step : steps) {
        QTest::keyClick(w.get(), step.key);
        EXPECT_EQ(w->ThumbView->ItemIndex(), step.index) << QKeySequence(step.key).toString().toStdString();
        // Also checks that the file was really opened, as the list's index alone could move
        // without it.
        EXPECT_TRUE(w->FCurFilePath.endsWith(w->ThumbView->ItemCaption(step.index)));
    }
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_FALSE(w->FullScreen().Active());
    // Outside full screen the arrows are the list's again.
    const int index = w->ThumbView->ItemIndex();
    QTest::keyClick(w.get(), Qt::Key_Space);
    EXPECT_EQ(w->ThumbView->ItemIndex(), index);
}

TEST_F(FullScreenTest, OverlayShowsNameIndexAndStatusForAWhile)
{
    TFullScreen& full = w->FullScreen();
    full.Enter();
    QTest::qWait(50);
    // Moves from index 0 to 1, which the overlay counts from one: "2 / 3".
    w->Navigator().actNextPictureExecute();
    EXPECT_TRUE(full.Overlay()->isVisible());
    const QString text = full.Overlay()->text();
    EXPECT_TRUE(text.contains(QStringLiteral("b.png"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("2 / 3"))) << text.toStdString();
    EXPECT_TRUE(text.contains(w->StatusBar1->PanelText(1))) << text.toStdString();
    EXPECT_EQ(full.OverlayTimer()->interval(), 2000);
    EXPECT_TRUE(full.OverlayTimer()->isActive());
    // Changing the interval of a running timer restarts it, so the overlay's two seconds need not
    // be waited out.
    full.OverlayTimer()->setInterval(1);
    QTest::qWait(30);
    EXPECT_FALSE(full.Overlay()->isVisible());
    // Put back so that the overlay shown by the zoom step further down is still there when it is
    // checked.
    full.OverlayTimer()->setInterval(2000);

    EXPECT_EQ(full.PointerTimer()->interval(), 2000);
    EXPECT_FALSE(full.PointerHidden());
    full.PointerTimer()->setInterval(1);
    QTest::qWait(30);
    EXPECT_TRUE(full.PointerHidden());
    EXPECT_EQ(w->PaintBox1->cursor().shape(), Qt::BlankCursor);
    QTest::mouseMove(w->PaintBox1, QPoint(5, 5));
    EXPECT_FALSE(full.PointerHidden());
    EXPECT_NE(w->PaintBox1->cursor().shape(), Qt::BlankCursor);
    // A zoom step is a change too.
    w->Commands->actZoomActual->trigger();
    EXPECT_TRUE(full.Overlay()->isVisible());
    EXPECT_TRUE(full.Overlay()->text().contains(QStringLiteral("100%"))) << full.Overlay()->text().toStdString();
    // Leaving has to hide the overlay itself, without waiting for its timer.
    full.Leave();
    EXPECT_FALSE(full.Overlay()->isVisible());
}

TEST_F(FullScreenTest, SlideShowAndDoubleClickWorkThere)
{
    QTest::mouseDClick(w->PaintBox1, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    ASSERT_TRUE(w->FullScreen().Active());
    w->Commands->actAutoBrowse->trigger();
    ASSERT_TRUE(w->tmAutoBrowse->isActive());
    // Calls the slide show's timer handler directly, so the test does not depend on the real
    // interval.
    w->Navigator().tmAutoBrowseTimer();
    EXPECT_EQ(w->ThumbView->ItemIndex(), 1);
    EXPECT_TRUE(w->FullScreen().Active());
    // The same action stops the slide show, so that no automatic step comes between here and the
    // double click.
    w->Commands->actAutoBrowse->trigger();
    QTest::mouseDClick(w->PaintBox1, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_FALSE(w->FullScreen().Active());
}

// A flat Adobe RGB patch shown small (at its own size, not resampled).
TEST(ColourManagementView, TheViewShowsDisplayColoursAndTheFileValuesWithTheOptionOff)
{
    QTemporaryDir dir;
    QImage patch(64, 48, QImage::Format_RGB32);
    patch.fill(qRgb(200, 60, 40));
    // Only tags the pixels with a colour space; their values stay (200, 60, 40), which is what the
    // view must show with the option off.
    patch.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    ASSERT_TRUE(patch.save(dir.filePath(QStringLiteral("adobe.png")), "PNG"));
    TColourTransform::SetEnabled(true);
    const TBitmap managed = TGdipImage::FromFile(dir.filePath(QStringLiteral("adobe.png"))).ToBitmap(0xFF000000);
    // The switch is shared by the whole program. It is turned off again so that converted colours
    // seen later come from the window enabling it.
    TColourTransform::SetEnabled(false);
    const Rgb converted = PixelAt(managed, 10, 10);
    // The conversion must change red clearly, or the checks with the option on and off could not
    // tell the two apart.
    ASSERT_GT(std::abs(converted.r - 200), 10);

    TfMain w(false);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_TRUE(w.Commands->actColourManage->isChecked()) << "on by default";
    w.OpenFolder(dir.path());
    ASSERT_EQ(w.ThumbView->Count(), 1);
    w.ThumbView->SetItemIndex(0);
    w.ThumbView->SetSelected(0, true);
    for (bool quick : {true, false}) {
        SCOPED_TRACE(quick ? "quick" : "normal");
        w.Commands->actQuickShow->setChecked(quick);
        w.Commands->actRevert->trigger();
        ASSERT_EQ(w.FDispBitmap.Width(), 64);
        EXPECT_EQ(PixelAt(w.FDispBitmap, 20, 20), converted);
        // Triggered twice in each pass, so the next one starts with the option on again.
        w.Commands->actColourManage->trigger();
        ASSERT_FALSE(w.Commands->actColourManage->isChecked());
        EXPECT_EQ(PixelAt(w.FDispBitmap, 20, 20), (Rgb{200, 60, 40})) << "shown anew with the file's values";
        w.Commands->actColourManage->trigger();
        EXPECT_EQ(PixelAt(w.FDispBitmap, 20, 20), converted);
    }
}

} // namespace
