// GIF playback in the real main window, offscreen: the interval rule, the
// frame sequence with its wrap, speed commands, rotation while playing, the
// "&Extra Process" sub-menu, and GIF files that break or hold many frames.
// Ticks are run by hand; no test waits for the timer.
#include <cmath>
#include <memory>
#include <vector>

#include <QAction>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/GifPlayer.h"
#include "app/MainCommands.h"
#include "app/PictureView.h"
#include "app/fMain.h"
#include "browse/VornThumbView.h"
#include "common/TestSupport.h"
#include "effects/EffectTransforms.h"
#include "imaging/ImageEncoding.h"
#include "widgets/MessageBox.h"
#include "widgets/PaintBox.h"

namespace {

// Frame i is a solid colour with a marker square whose place tells the frame.
QImage frameImage(int i, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((i * 47) % 360, 200, 220));
    // The marker is 3 pixels wide and 4 high and moves right by 3 per frame: columns 2 to 4 for
    // frame 0, 11 to 13 for frame 3. Columns are cut at the width but rows are not, so images need
    // a height of at least 6.
    for (int y = 2; y < 6; ++y)
        for (int x = 2 + 3 * i; x < 5 + 3 * i && x < width; ++x)
            image.setPixel(x, y, qRgb(0, 0, 0));
    return image;
}

// Delays are in hundredths of a second. The list may be shorter than the number of frames; the
// frames past its end are written without a control block and so have no delay.
QByteArray gifOf(int frames, const std::vector<int>& delays, int width = 40, int height = 20)
{
    std::vector<QImage> images;
    for (int i = 0; i < frames; ++i)
        images.push_back(frameImage(i, width, height));
    return EncodeGifAnimation(images, delays);
}

// Brings a Qt frame to 24-bit pixels as a TBitmap, so that SamePixels can compare it with what the
// window displays.
TBitmap bitmapOf(const QImage& image)
{
    return TBitmap::FromQImage(image.convertToFormat(QImage::Format_RGB888));
}

// Runs the real window but steps playback by calling the timer's handler directly. Tests then read
// the frame number, the displayed bitmap and the interval that the handler set on the timer,
// without depending on real time.
class GifPlaybackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TMessageBox::SetShower([this](QWidget*, const QString&, const QString&, TMessageBox::TKind) { ++boxes; });
        w = std::make_unique<TfMain>(false);
        w->resize(900, 700);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        ASSERT_TRUE(dir.isValid());
        w->Commands->actQuickShow->setChecked(false);
    }
    void TearDown() override
    {
        w.reset();
        TMessageBox::SetShower(nullptr);
    }

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    void select(const QString& name)
    {
        w->OpenFolder(dir.path());
        const int index = w->ThumbView->FileInfos().IndexOf(name);
        // A failed assertion here returns from this helper and not from the test, so the tests
        // check the player's state after the call.
        ASSERT_GE(index, 0) << name.toStdString();
        // Clearing the selection first makes the last call a real change, even if opening the
        // folder had already selected this item.
        w->ThumbView->SetSelected(index, false);
        w->ThumbView->SetItemIndex(index);
        w->ThumbView->SetSelected(index, true);
    }

    TGifPlayer& player() { return w->GifPlayer(); }
    int interval() const { return w->tmGifShow->interval(); }
    void tick() { player().tmGifShowTimer(); }
    bool extraShown() const { return w->Commands->pmiExtraProcess->menuAction()->isVisible(); }

    int boxes = 0;
    std::unique_ptr<TfMain> w;
    QTemporaryDir dir;
};

} // namespace

// The interval is the delay times 10 ms times the speed factor, so a larger factor plays slower.
// Halves round to the even number: 12.5 gives 12, 2.5 gives 2 and 7.5 gives 8. A delay of 0 gives
// 100 ms at factor 1 or above and 1 ms below it. Results stay between 1 and INT_MAX: 0xFFFFFFFF
// times 10 would not fit in an int.
TEST(GifInterval, DelaySpeedRule)
{
    const struct {
        std::uint32_t delay;
        double speed;
        int ms;
    } cases[] = {
        {0, 1, 100},  {0, 0.5, 1},    {0, 0.25, 1},  {5, 1, 50},     {5, 0.5, 25}, {5, 0.25, 12},
        {10, 1, 100}, {10, 0.5, 50},  {10, 0.25, 25}, {1, 0.25, 2},   {3, 0.25, 8}, {0, 2, 100},
        {1, 1.0 / 1024, 1}, {0xFFFFFFFFu, 1, INT_MAX}, {7, TGifPlayer::MaxSpeed, INT_MAX},
        {0, TGifPlayer::MaxSpeed, 100}, {65535, TGifPlayer::MinSpeed, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TGifPlayer::FrameInterval(c.delay, c.speed), c.ms) << c.delay << " at " << c.speed;
}

TEST_F(GifPlaybackTest, FramesFollowTheirDelaysAtEachSpeedAndWrap)
{
    // Delays 0, 5 and 10, and a last frame without a control block.
    write(QStringLiteral("a.gif"), gifOf(4, {0, 5, 10}));
    select(QStringLiteral("a.gif"));
    ASSERT_TRUE(player().Playing());
    EXPECT_TRUE(extraShown());
    EXPECT_EQ(player().FGifFrameCount, 4u);
    EXPECT_EQ(player().FrameDelay(3), 0u);
    EXPECT_EQ(player().FrameDelay(9), 0u) << "a frame past the delay list has none";
    EXPECT_EQ(interval(), 100);

    // The rows build on each other, as the commands halve or double the current factor: 1, 0.5,
    // 0.25, back to 1, then 2. At 0.5 the delays 5, 10, 0 and 0 of frames 1, 2, 3 and 0 give 25,
    // 50, 1 and 1 ms.
    const struct {
        const char* command; // run before the frames
        double speed;
        std::vector<int> intervals; // after ticks to frames 1, 2, 3, 0
    } speeds[] = {
        {nullptr, 1, {50, 100, 100, 100}},
        {"actQuickGif", 0.5, {25, 50, 1, 1}},
        {"actQuickGif", 0.25, {12, 25, 1, 1}},
        {"actOriginGif", 1, {50, 100, 100, 100}},
        {"actSlowGif", 2, {100, 200, 100, 100}},
    };
    for (const auto& s : speeds) {
        if (s.command)
            w->findChild<QAction*>(QString::fromLatin1(s.command))->trigger();
        EXPECT_EQ(player().FGifSpeed, s.speed);
        // Four ticks are one full round, so each row starts and ends on frame 0.
        for (std::size_t i = 0; i < 4; ++i) {
            tick();
            EXPECT_EQ(player().FGifFrame, (i + 1) % 4);
            EXPECT_EQ(interval(), s.intervals[i]) << "speed " << s.speed << " frame " << (i + 1) % 4;
            EXPECT_TRUE(w->tmGifShow->isActive());
        }
    }

    // Each tick shows its frame, the first one after the last.
    QImageReader reader(dir.filePath(QStringLiteral("a.gif")));
    // The file is decoded a second time by Qt, apart from the player, to get the expected pixels.
    // Reads on the same reader move on by one frame.
    const TBitmap first = bitmapOf(reader.read());
    EXPECT_EQ(player().FGifFrame, 0u);
    EXPECT_TRUE(SamePixels(w->FDispBitmap, first));
    const TBitmap second = bitmapOf(reader.read());
    tick();
    EXPECT_TRUE(SamePixels(w->FDispBitmap, second));
    EXPECT_EQ(boxes, 0);
}

TEST_F(GifPlaybackTest, SpeedCommandsOnAStillPictureDoNothing)
{
    write(QStringLiteral("a.gif"), gifOf(3, {5, 5, 5}));
    QImage still(30, 20, QImage::Format_RGB32);
    still.fill(Qt::red);
    still.save(dir.filePath(QStringLiteral("b.png")));
    // A GIF with one frame must be treated as a still picture, just like the PNG.
    write(QStringLiteral("one.gif"), gifOf(1, {5}));

    select(QStringLiteral("a.gif"));
    w->Commands->actSlowGif->trigger();
    EXPECT_EQ(player().FGifSpeed, 2.0);
    for (const char* name : {"b.png", "one.gif"}) {
        select(QString::fromLatin1(name));
        EXPECT_FALSE(player().Playing()) << name;
        EXPECT_FALSE(extraShown()) << name;
        // Taken after the load, so the loop checks that the commands change nothing, whatever
        // factor the load left behind.
        const double speed = player().FGifSpeed;
        for (QAction* a : {w->Commands->actQuickGif, w->Commands->actSlowGif, w->Commands->actOriginGif}) {
            a->trigger();
            EXPECT_EQ(player().FGifSpeed, speed) << name;
        }
    }
    select(QStringLiteral("a.gif"));
    EXPECT_EQ(player().FGifSpeed, 1.0) << "a new animation starts at its own rate";
}

TEST_F(GifPlaybackTest, RemembersRotationWhilePlaying)
{
    const QString path = write(QStringLiteral("r.gif"), gifOf(3, {5, 5, 5}, 40, 20));
    // An empty file named after the picture with "~90" added is what stores the rotation. It must
    // exist before select, as the load reads it.
    QFile marker(path + QStringLiteral("~90"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    select(QStringLiteral("r.gif"));
    ASSERT_TRUE(player().Playing());
    EXPECT_EQ(w->FRotation, 90);
    QImageReader reader(path);
    reader.read();
    for (int frame = 1; frame <= 3; ++frame) {
        TBitmap expected = bitmapOf(reader.read());
        // The third tick wraps round to frame 0. The first reader is past its last frame by then,
        // so a fresh one supplies the picture.
        if (frame == 3) {
            QImageReader again(path);
            expected = bitmapOf(again.read());
        }
        // The expected frame gets the same quarter turn, which makes the 40 by 20 picture 20 by
        // 40.
        Dextrorotation90Transform(TEffectParams(), expected);
        tick();
        EXPECT_EQ(w->FDispBitmap.Width(), 20);
        EXPECT_EQ(w->FDispBitmap.Height(), 40);
        EXPECT_TRUE(SamePixels(w->FDispBitmap, expected)) << frame;
    }

    // A turn while playing holds for the frames after it.
    w->Commands->actDextrorotation90->trigger();
    // The new turn adds to the remembered one, 90 + 90 = 180, so the next frame is 40 by 20 again.
    EXPECT_EQ(w->FRotation, 180);
    tick();
    EXPECT_EQ(w->FDispBitmap.Width(), 40);
    EXPECT_EQ(w->FDispBitmap.Height(), 20);
    EXPECT_TRUE(player().Playing());
    EXPECT_EQ(boxes, 0);
}

TEST_F(GifPlaybackTest, StopsOnEveryLoadAndAtTheEnd)
{
    write(QStringLiteral("a.gif"), gifOf(3, {5, 5, 5}));
    QImage still(30, 20, QImage::Format_RGB32);
    still.fill(Qt::blue);
    still.save(dir.filePath(QStringLiteral("b.png")));
    select(QStringLiteral("a.gif"));
    ASSERT_TRUE(player().Playing());
    select(QStringLiteral("b.png"));
    EXPECT_FALSE(player().Playing());
    EXPECT_EQ(player().FGifImage, nullptr);
    EXPECT_FALSE(extraShown());
    select(QStringLiteral("a.gif"));
    ASSERT_TRUE(player().Playing());
    w->StopGifAnimation();
    EXPECT_FALSE(player().Playing());
    EXPECT_FALSE(extraShown());
    // A timer event may still arrive after a stop, when the image is gone; the handler has to
    // ignore it.
    tick();
    EXPECT_FALSE(player().Playing()) << "a tick after the stop does nothing";
}

TEST_F(GifPlaybackTest, BrokenGifStopsOnTheLastGoodFrame)
{
    QByteArray bytes = gifOf(6, {5, 5, 5, 5, 5, 5}, 64, 48);
    // Cut into the fourth frame's picture data.
    qsizetype at = 0;
    // Looks for the bytes that open a graphic control block. Each search starts one past the last
    // hit, so the fourth hit belongs to frame index 3.
    for (int n = 0; n < 4; ++n)
        at = bytes.indexOf("\x21\xF9\x04", at + 1);
    bytes.truncate(at + 40);
    write(QStringLiteral("broken.gif"), bytes);
    select(QStringLiteral("broken.gif"));
    ASSERT_FALSE(w->FDispBitmap.Empty());
    // The limit of 10 ticks keeps the test from running on if playback fails to stop.
    for (int i = 0; i < 10 && player().Playing(); ++i)
        tick();
    EXPECT_FALSE(player().Playing());
    // Frames 0 to 2 are whole, and index 3 is the one cut short, so the counter must not get past
    // it.
    EXPECT_LE(player().FGifFrame, 3u);
    EXPECT_FALSE(w->FDispBitmap.Empty()) << "the last good frame stays";
    EXPECT_EQ(boxes, 0);
}

TEST_F(GifPlaybackTest, ThousandsOfFramesPlayOneFrameAtATime)
{
    std::vector<QImage> frames;
    QImage a(8, 8, QImage::Format_RGB32), b(8, 8, QImage::Format_RGB32);
    a.fill(Qt::red);
    b.fill(Qt::green);
    // Red on even frames and green on odd ones. The copies share the pixel data of a and b, so the
    // long vector stays small.
    for (int i = 0; i < 3000; ++i)
        frames.push_back(i % 2 ? b : a);
    write(QStringLiteral("many.gif"), EncodeGifAnimation(frames, std::vector<int>(frames.size(), 1)));
    select(QStringLiteral("many.gif"));
    ASSERT_TRUE(player().Playing());
    EXPECT_EQ(player().FGifFrameCount, 3000u);
    // 3000 ticks are exactly one round and end on frame 0, which is red. The tick after that shows
    // frame 1, which is green.
    for (int i = 0; i < 3000; ++i)
        tick();
    EXPECT_EQ(player().FGifFrame, 0u);
    EXPECT_EQ(PixelAt(w->FDispBitmap, 0, 0), (Rgb{255, 0, 0}));
    tick();
    EXPECT_EQ(PixelAt(w->FDispBitmap, 0, 0), (Rgb{0, 255, 0}));
}
