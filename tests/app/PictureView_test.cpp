// The picture view of the real main window, offscreen: orientation in both
// modes, layout, scroll bars and dragging, rotation markers, undo, errors,
// status texts and the debug caption.
#include <cmath>
#include <cstdio>
#include <sys/stat.h>
#include <memory>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "app/MainCommands.h"
#include "app/PictureView.h"
#include "app/ScrollBox.h"
#include "app/StatusBar.h"
#include "app/fMain.h"
#include "browse/VornDirFileTree.h"
#include "browse/VornThumbView.h"
#include "common/DngWriter.h"
#include "common/TestSupport.h"
#include "effects/EffectTransforms.h"
#include "shell/FileNames.h"
#include "widgets/PaintBox.h"

namespace {

// Averages the absolute difference of every channel byte, so 0 means identical and 255 is the
// largest result. Bitmaps of unequal size, or an empty first one, count as 255 without reading any
// pixel. Such a pair therefore fails the "less than" checks below, but passes the "greater than"
// ones.
double meanDifference(const TBitmap& a, const TBitmap& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.Empty())
        return 255;
    double sum = 0;
    // Just 3 * Width bytes of each row are compared, so any padding at the end of a scanline has
    // no influence.
    for (int y = 0; y < a.Height(); ++y)
        for (int i = 0; i < 3 * a.Width(); ++i)
            sum += std::abs(int(a.Scanline(y)[i]) - int(b.Scanline(y)[i]));
    return sum / (3.0 * a.Width() * a.Height());
}

// Gives each test a fresh main window and an empty temporary folder of its own, so options
// switched and markers written by one test do not reach the next. The helpers drive the window
// through its actions and its thumbnail list, and the tests then read the window's fields
// directly.
class PictureViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        w = std::make_unique<TfMain>(false);
        w->resize(900, 700);
        w->show();
        // Many tests compute expected positions from the viewport's size, which has to be the
        // laid-out one. A failed assertion in SetUp keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        ASSERT_TRUE(dir.isValid());
    }

    void setQuick(bool on) { w->Commands->actQuickShow->setChecked(on); }

    // Lists Folder and selects the item named Name, as a click does.
    void select(const QString& folder, const QString& name)
    {
        // The tree gives its path with a closing slash, so one is added before comparing. A folder
        // that is already selected is not opened again, which is why tests put their files in
        // place before they first select from it.
        if (w->VornDirFileTree1->GetSelectedPath() != folder + QLatin1Char('/'))
            w->OpenFolder(folder);
        const int index = w->ThumbView->FileInfos().IndexOf(name);
        ASSERT_GE(index, 0) << name.toStdString();
        // Clearing the selection first makes the last call a real change even when the item is
        // already selected. The loops that show one picture again in the other mode count on that
        // to have it loaded anew.
        w->ThumbView->SetSelected(index, false);
        w->ThumbView->SetItemIndex(index);
        w->ThumbView->SetSelected(index, true);
    }

    // Hands the bitmap back by value, because callers go on comparing it after later selections
    // have replaced the contents of FDispBitmap.
    TBitmap shown(const QString& folder, const QString& name)
    {
        select(folder, name);
        return w->FDispBitmap;
    }

    // Puts a camera picture into the temporary folder, because the tests remove or rename it and
    // have marker files written beside it. The result is the full path, to which tests append
    // "~90" and the like.
    QString copyCamera(const QString& name)
    {
        const QString target = dir.filePath(name);
        QFile::copy(TestDataPath(QStringLiteral("camera/") + name), target);
        // QFile::copy carries over the permissions of the source, which may be read-only in a
        // checked-out tree.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        return target;
    }

    std::unique_ptr<TfMain> w;
    QTemporaryDir dir;
};

// Holds pictures named by kind and orientation number, such as Landscape_6.jpg, all compared with
// number 1 of their kind.
const QString kOrientation = TestDataPath(QStringLiteral("orientation"));

} // namespace

TEST_F(PictureViewTest, QuickModeShowsEveryOrientationUpright)
{
    setQuick(true);
    for (const char* kind : {"Landscape", "Portrait"}) {
        // Number 1 is stored upright, so it is the reference. The limit of 12 out of 255 leaves
        // room for the differences that lossy JPEG storage brings.
        const TBitmap upright = shown(kOrientation, QStringLiteral("%1_1.jpg").arg(QLatin1String(kind)));
        ASSERT_FALSE(upright.Empty());
        // Starts at 0, which is not one of the eight orientations EXIF defines, and expects such a
        // picture to be shown as stored.
        for (int o = 0; o <= 8; ++o) {
            const QString name = QStringLiteral("%1_%2.jpg").arg(QLatin1String(kind)).arg(o);
            EXPECT_LT(meanDifference(shown(kOrientation, name), upright), 12.0) << name.toStdString();
        }
    }
}

TEST_F(PictureViewTest, NormalModeTurnsButDoesNotMirror)
{
    setQuick(false);
    const TBitmap upright = shown(kOrientation, QStringLiteral("Landscape_1.jpg"));
    // The expected mirrored pictures are made from the shown upright one, so they have the same
    // size and scaling as the bitmaps they are compared with.
    TBitmap mirroredH = upright;
    HorzMirrorTransform(TEffectParams(), mirroredH);
    TBitmap mirroredV = upright;
    VertMirrorTransform(TEffectParams(), mirroredV);
    // 3, 6 and 8 are pure turns and must come out upright. 2 and 4 are pure mirrorings, which
    // normal mode leaves in the picture.
    const struct { int orientation; const TBitmap* expected; } cases[] = {
        {3, &upright}, {6, &upright}, {8, &upright}, {2, &mirroredH}, {4, &mirroredV}};
    for (const auto& c : cases) {
        const QString name = QStringLiteral("Landscape_%1.jpg").arg(c.orientation);
        EXPECT_LT(meanDifference(shown(kOrientation, name), *c.expected), 12.0) << name.toStdString();
    }
    // Proves that the test picture is not symmetrical. With a symmetrical one the comparisons
    // above would pass whether or not it had been mirrored.
    EXPECT_GT(meanDifference(shown(kOrientation, QStringLiteral("Landscape_2.jpg")), upright), 20.0)
        << "a mirrored picture stays mirrored in normal mode";
    // 5 and 7 combine mirroring with a quarter turn. Normal mode applies neither part, so the
    // landscape picture stays higher than wide.
    for (int o : {5, 7}) {
        const TBitmap turned = shown(kOrientation, QStringLiteral("Landscape_%1.jpg").arg(o));
        EXPECT_LT(turned.Width(), turned.Height()) << o << ": shown as stored, on its side";
    }
}

TEST_F(PictureViewTest, SmallPictureIsCentredWithoutScrollBars)
{
    const QString file = copyCamera(QStringLiteral("Canon_40D.jpg"));
    // Both modes must give the same layout and status texts for a picture smaller than the area:
    // it is not enlarged, although fitting is on.
    for (bool quick : {true, false}) {
        setQuick(quick);
        select(dir.path(), QStringLiteral("Canon_40D.jpg"));
        const QSize client = w->ScrollBox1->viewport()->size();
        EXPECT_EQ(w->PaintBox1->size(), QSize(100, 68));
        // Integer division, as in the layout itself: in an area 501 wide the picture starts at
        // (501 - 100) / 2 = 200.
        EXPECT_EQ(w->PaintBox1->pos(), QPoint((client.width() - 100) / 2, (client.height() - 68) / 2));
        EXPECT_EQ(w->ScrollBox1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_EQ(w->StatusBar1->PanelText(1), QStringLiteral("100X68 (100X68) 7.8K"));
        EXPECT_TRUE(w->StatusBar1->PanelText(3).startsWith(file + QStringLiteral(" (Modify:")));
    }
}

TEST_F(PictureViewTest, FitOffShowsScrollBarsAndDragsAndWheels)
{
    // Switched off before the picture is selected, so it is laid out at its own 1800 x 1200. That
    // exceeds the 900 x 700 window in both directions, and both bars have room to move.
    w->Commands->actFitView->setChecked(false);
    select(kOrientation, QStringLiteral("Landscape_1.jpg"));
    EXPECT_EQ(w->PaintBox1->size(), QSize(1800, 1200));
    EXPECT_EQ(w->ScrollBox1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QScrollBar* h = w->ScrollBox1->horizontalScrollBar();
    QScrollBar* v = w->ScrollBox1->verticalScrollBar();
    ASSERT_EQ(h->value(), 0);

    // Calls the handlers directly, with the local position fixed at (10, 10) and just the global
    // one changing. The drag distance must therefore come from global positions; local ones would
    // shift as the box scrolls under the mouse.
    const auto mouse = [&](QEvent::Type type, QPoint global, Qt::MouseButton button) {
        QMouseEvent e(type, QPointF(10, 10), QPointF(global), button, button, Qt::NoModifier);
        if (type == QEvent::MouseButtonPress)
            w->PictureView().PaintBox1MouseDown(&e);
        else if (type == QEvent::MouseMove)
            w->PictureView().PaintBox1MouseMove(&e);
        else
            w->PictureView().PaintBox1MouseUp(&e);
    };
    mouse(QEvent::MouseButtonPress, {300, 300}, Qt::RightButton);
    EXPECT_FALSE(w->FDragging) << "only the left button drags";
    mouse(QEvent::MouseButtonPress, {300, 300}, Qt::LeftButton);
    EXPECT_TRUE(w->FDragging);
    // The mouse goes 50 to the left and 30 up from (300, 300), and the picture follows it, so the
    // bars advance from 0 to 50 and 30.
    mouse(QEvent::MouseMove, {250, 270}, Qt::LeftButton);
    EXPECT_EQ(h->value(), 50);
    EXPECT_EQ(v->value(), 30);
    mouse(QEvent::MouseButtonRelease, {250, 270}, Qt::LeftButton);
    EXPECT_FALSE(w->FDragging);

    // The rows build on each other, starting from 50 and 30. A full step is 120 and moves a bar by
    // 8: 240 gives 30 + 2 * 8 = 46 on the vertical bar, and -120 with Shift gives 50 - 8 = 42 on
    // the horizontal one. Less than a full step moves nothing, and -119 must not be rounded down
    // to a whole step.
    const struct { int delta; bool shift; int h, v; } wheels[] = {{119, false, 50, 30}, {-119, false, 50, 30},
                                                                   {240, false, 50, 46}, {-120, true, 42, 46}};
    for (const auto& c : wheels) {
        QWheelEvent e(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, c.delta), Qt::NoButton,
                      c.shift ? Qt::ShiftModifier : Qt::NoModifier, Qt::NoScrollPhase, false);
        EXPECT_TRUE(w->PictureView().ScrollBox1MouseWheel(&e));
        EXPECT_EQ(h->value(), c.h) << c.delta;
        EXPECT_EQ(v->value(), c.v) << c.delta;
    }

    // Triggering the unchecked action checks it, and the picture already shown is laid out again
    // without a new selection.
    w->Commands->actFitView->trigger();
    EXPECT_EQ(w->ScrollBox1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    const QSize client = w->ScrollBox1->viewport()->size();
    // A fitted picture fills the area in at least one direction. Which one depends on the
    // proportions of the window, so either is accepted.
    EXPECT_TRUE(w->PaintBox1->width() == client.width() || w->PaintBox1->height() == client.height());
}

TEST_F(PictureViewTest, RotationMarkersFollowTheTurns)
{
    const QString file = copyCamera(QStringLiteral("Canon_40D.jpg"));
    select(dir.path(), QStringLiteral("Canon_40D.jpg"));
    // Four right turns go once round. The last one leads back to 0, for which no marker may
    // remain.
    const struct { int expected; } steps[] = {{90}, {180}, {270}, {0}};
    for (const auto& s : steps) {
        w->Commands->actDextrorotation90->trigger();
        EXPECT_EQ(w->FRotation, s.expected);
        // Looks at all three names after each turn, so a marker left over from the previous angle
        // is noticed as well as a missing new one.
        for (int angle : {90, 180, 270}) {
            const QString marker = file + QStringLiteral("~%1").arg(angle);
            EXPECT_EQ(QFileInfo::exists(marker), angle == s.expected) << marker.toStdString();
            if (angle == s.expected) {
                struct stat st {};
                // lstat looks at the marker itself and would not follow a link. The marker is
                // readable for everyone and writable for no one; it can still be removed at the
                // next turn, since that needs write access to the folder only.
                ASSERT_EQ(lstat(QFile::encodeName(marker).constData(), &st), 0);
                EXPECT_EQ(st.st_mode & 0777, 0444u);
            }
        }
    }
    // From 0 a left turn gives 270 rather than -90. The half turn that follows gives 270 + 180 =
    // 450, which wraps to 90.
    w->Commands->actLevorotation90->trigger();
    EXPECT_TRUE(QFileInfo::exists(file + QStringLiteral("~270")));
    w->Commands->actRotate180->trigger();
    EXPECT_TRUE(QFileInfo::exists(file + QStringLiteral("~90")));
}

TEST_F(PictureViewTest, NoMarkersWrittenOrReadWithTheOptionOff)
{
    const QString file = copyCamera(QStringLiteral("Canon_40D.jpg"));
    // Opening for writing creates the empty file, and the temporary object closes it at the end of
    // the statement. The angle is in the name, so no contents are needed.
    QFile(file + QStringLiteral("~90")).open(QIODevice::WriteOnly);
    w->Commands->actMarkRotateInfo->setChecked(false);
    select(dir.path(), QStringLiteral("Canon_40D.jpg"));
    EXPECT_EQ(w->FRotation, 0);
    EXPECT_EQ(w->PaintBox1->size(), QSize(100, 68)) << "the marker is not read";
    w->Commands->actDextrorotation90->trigger();
    // The option concerns the marker files alone; the picture on screen is still turned.
    EXPECT_EQ(w->PaintBox1->size(), QSize(68, 100));
    // Had the marker been read, this turn would have led from 90 to 180. Its absence, with the old
    // ~90 still in place, shows that files were neither written nor removed.
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("~180")));
    EXPECT_TRUE(QFileInfo::exists(file + QStringLiteral("~90")));
}

TEST_F(PictureViewTest, UndoReturnsTheFileWithItsRememberedRotation)
{
    copyCamera(QStringLiteral("Canon_40D.jpg"));
    for (bool quick : {true, false}) {
        setQuick(quick);
        select(dir.path(), QStringLiteral("Canon_40D.jpg"));
        w->Commands->actDextrorotation90->trigger();
        const TBitmap rotated = w->FDispBitmap;
        // The turned picture is 68 wide instead of 100. Without this check the comparison after
        // the undo could pass with a rotation that never took place.
        ASSERT_EQ(rotated.Width(), 68) << quick;
        // Two effects in a row, so that a single undo has to go back to the file and not just to
        // the state before the last effect.
        w->PictureView().ApplyToPicture(GrayScaleTransform, nullptr, false);
        w->PictureView().ApplyToPicture(ReverseColorTransform, nullptr, false);
        // Makes sure that the effects changed the picture visibly; otherwise the check after the
        // undo would prove nothing.
        EXPECT_GT(meanDifference(w->FDispBitmap, rotated), 20.0);
        EXPECT_TRUE(w->StatusBar1->PanelText(0).startsWith(QStringLiteral("Time Spent ")));
        w->Commands->actRevert->trigger();
        EXPECT_LT(meanDifference(w->FDispBitmap, rotated), 12.0) << quick;
        w->Commands->actLevorotation90->trigger(); // back to no marker
    }
}

TEST_F(PictureViewTest, MissingFileShowsTheErrorLabel)
{
    copyCamera(QStringLiteral("Canon_40D.jpg"));
    select(dir.path(), QStringLiteral("Canon_40D.jpg"));
    // Removed only after it has been shown, so the window holds a bitmap and status texts that the
    // failed load has to clear.
    QFile::remove(dir.filePath(QStringLiteral("Canon_40D.jpg")));
    w->PictureView().ShowPicture(dir.path() + QLatin1Char('/'), QStringLiteral("Canon_40D.jpg"));
    EXPECT_TRUE(w->lbErrMsg->isVisible());
    EXPECT_EQ(w->lbErrMsg->text(), QStringLiteral("Load Picture Error\uFF1APicture not Found."));
    EXPECT_TRUE(w->FDispBitmap.Empty());
    EXPECT_TRUE(w->StatusBar1->PanelText(1).isEmpty());
    EXPECT_TRUE(w->StatusBar1->PanelText(3).isEmpty());
}

TEST_F(PictureViewTest, BrokenPicturesShowAnErrorInBothModes)
{
    const QString broken = dir.filePath(QStringLiteral("broken.jpg"));
    QFile::copy(TestDataPath(QStringLiteral("invalid/corrupted.jpg")), broken);
    QFile truncated(dir.filePath(QStringLiteral("cut.png")));
    truncated.open(QIODevice::WriteOnly);
    // The length is passed because the data contains zero bytes, at which a plain string would
    // end. The 16 bytes are the 8 of the PNG signature, 4 of the chunk length (13) and 4 of the
    // chunk name; the header's data is cut off.
    truncated.write("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    truncated.close();
    for (bool quick : {true, false})
        for (const char* name : {"broken.jpg", "cut.png"}) {
            setQuick(quick);
            w->PictureView().ShowPicture(dir.path() + QLatin1Char('/'), QString::fromLatin1(name));
            // How much of a damaged file can be read depends on the decoder, so both outcomes are
            // accepted: an error text, or a picture. An empty view without a message is not.
            if (w->lbErrMsg->isVisible())
                EXPECT_TRUE(w->lbErrMsg->text().startsWith(QStringLiteral("Load Picture Error\uFF1A"))) << name;
            else
                EXPECT_FALSE(w->FDispBitmap.Empty()) << name << ": a partly readable picture is shown";
        }
}

TEST_F(PictureViewTest, TurningAPictureOverTheDecodeBoundShowsAnErrorInsteadOfSizingItsBitmap)
{
    // A JPEG declaring 20000 x 20000, with bytes enough behind it to be
    // believed: its full-size bitmap would take 1.2 GB and could never be
    // filled.
    QFile source(TestDataPath(QStringLiteral("camera/Canon_40D.jpg")));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QByteArray bytes = source.readAll();
    // The frame header, found by walking the segments (the EXIF block holds
    // a thumbnail with a frame header of its own).
    for (int i = 2; i + 9 < bytes.size();) {
        const auto marker = static_cast<std::uint8_t>(bytes[i + 1]);
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            // The frame header holds marker (2 bytes), length (2) and precision (1), then height
            // at i + 5 and width at i + 7, high byte first. 20000 is 0x4E20, so each becomes 0x4E,
            // 0x20.
            bytes[i + 5] = bytes[i + 7] = static_cast<char>(20000 >> 8);
            bytes[i + 6] = bytes[i + 8] = static_cast<char>(20000 & 0xFF);
            break;
        }
        // A segment's length is stored high byte first and counts its own two bytes but not the
        // marker, hence the extra 2: a stored length of 16 moves on by 18.
        i += 2 + (static_cast<std::uint8_t>(bytes[i + 2]) << 8 | static_cast<std::uint8_t>(bytes[i + 3]));
    }
    // Adds 4 MiB of zeros, the bytes that make the declared size believable.
    bytes += QByteArray(4 << 20, '\0');
    QFile huge(dir.filePath(QStringLiteral("huge.jpe")));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    huge.write(bytes);
    huge.close();
    // The marker asks for a quarter turn on loading, which is the step that would need the
    // full-size work bitmap.
    QFile(huge.fileName() + QStringLiteral("~90")).open(QIODevice::WriteOnly);
    setQuick(false);
    w->Commands->actMarkRotateInfo->setChecked(true);
    w->PictureView().ShowPicture(dir.path() + QLatin1Char('/'), QStringLiteral("huge.jpe"));
    EXPECT_TRUE(w->lbErrMsg->isVisible());
    EXPECT_TRUE(w->lbErrMsg->text().startsWith(QStringLiteral("Load Picture Error\uFF1A")));
    EXPECT_TRUE(w->FWorkBitmap.Empty());
}

TEST_F(PictureViewTest, PictureNamedInLatin1IsShownByItsBytes)
{
    const QString plain = copyCamera(QStringLiteral("Canon_40D.jpg"));
    const TByteNamesCleaner cleaner(dir.path());
    // A lone 0xE9 followed by a dot is not valid UTF-8. The path is therefore put together as
    // bytes and the file renamed with the system call, without passing through a QString.
    const QByteArray raw = QFile::encodeName(dir.path()) + "/lat\xe9.jpg";
    ASSERT_EQ(::rename(QFile::encodeName(plain).constData(), raw.constData()), 0);
    // The name in the form the file list uses; select looks it up by this and not by the raw
    // bytes.
    const QString name = DecodeFileName(QByteArray("lat\xe9.jpg"));
    for (bool quick : {true, false}) {
        setQuick(quick);
        const TBitmap picture = shown(dir.path(), name);
        EXPECT_FALSE(w->lbErrMsg->isVisible()) << quick << w->lbErrMsg->text().toStdString();
        EXPECT_FALSE(picture.Empty()) << quick;
        EXPECT_TRUE(w->StatusBar1->PanelText(1).startsWith(QStringLiteral("100X68 "))) << quick;
        // The status bar shows the replacement character U+FFFD, written here as its three UTF-8
        // bytes, where the byte could not be decoded.
        EXPECT_TRUE(w->StatusBar1->PanelText(3).contains(QString::fromUtf8("lat\xEF\xBF\xBD.jpg"))) << quick;
    }
    w->Commands->actMarkRotateInfo->setChecked(true);
    w->Commands->actDextrorotation90->trigger();
    EXPECT_EQ(w->FRotation, 90);
    struct stat st {};
    // The marker must carry the original byte 0xE9. A name built from the displayed text would
    // hold the replacement character and not be found here.
    EXPECT_EQ(::lstat((raw + "~90").constData(), &st), 0) << "the marker is named by the picture's bytes";
}

// Halves of two colours, side by side or one above the other.
QImage halves(int w, int h, bool sideBySide, QColor first, QColor second)
{
    QImage image(w, h, QImage::Format_RGB32);
    // Fills everything with the first colour, then paints over the second part. With an odd size
    // the second part is the larger: of 5 columns, 2 keep the first colour and 3 get the second.
    image.fill(first);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (sideBySide ? x >= w / 2 : y >= h / 2)
                image.setPixelColor(x, y, second);
    return image;
}

// Allows each channel to be off by up to 39, for scaling and rounding. The colours used with it
// stay distinct: green and yellow, the closest pair, differ by 255 in red.
bool near(Rgb pixel, QColor colour)
{
    return std::abs(pixel.r - colour.red()) < 40 && std::abs(pixel.g - colour.green()) < 40 &&
           std::abs(pixel.b - colour.blue()) < 40;
}

TEST_F(PictureViewTest, PaintBoxPlacesPicturesLargerInOneDirectionAndThinOnes)
{
    const QSize client = w->ScrollBox1->viewport()->size();
    // Twice the real viewport, so these pictures exceed the area in exactly one direction,
    // whatever size the window's layout gives it.
    const int wide = 2 * client.width(), tall = 2 * client.height();
    ASSERT_TRUE(halves(wide, 40, true, Qt::red, Qt::blue).save(dir.filePath(QStringLiteral("wide.png"))));
    ASSERT_TRUE(halves(40, tall, true, Qt::red, Qt::blue).save(dir.filePath(QStringLiteral("tall.png"))));
    // At 40000 x 50 the fitted height is the area's width divided by 800. An area 400 wide would
    // give 0.5, which could round to no height at all.
    ASSERT_TRUE(halves(40000, 50, true, Qt::red, Qt::blue).save(dir.filePath(QStringLiteral("panorama.png"))));
    // A -1 in pos or size means that the value is not checked, as it depends on the area's width.
    const struct {
        const char* name;
        bool fit;
        QPoint pos;
        QSize size;
    } cases[] = {
        {"wide.png", false, {0, 0}, {wide, 40}},         // from the top-left corner, not centred
        {"tall.png", false, {0, 0}, {40, tall}},         //
        {"panorama.png", true, {-1, -1}, {-1, 1}},       // at least one pixel high
    };
    for (bool quick : {true, false}) {
        setQuick(quick);
        for (const auto& c : cases) {
            w->Commands->actFitView->setChecked(c.fit);
            select(dir.path(), QString::fromLatin1(c.name));
            // Lets pending layout and scroll events run before positions are read.
            QCoreApplication::processEvents();
            if (c.pos.x() >= 0) {
                EXPECT_EQ(w->PaintBox1->pos(), c.pos) << c.name << " quick " << quick;
            }
            if (c.size.width() >= 0) {
                EXPECT_EQ(w->PaintBox1->width(), c.size.width()) << c.name << " quick " << quick;
            }
            EXPECT_EQ(w->PaintBox1->height(), c.size.height()) << c.name << " quick " << quick;
            EXPECT_FALSE(w->FDispBitmap.Empty()) << c.name << " quick " << quick;
        }
    }
}

TEST_F(PictureViewTest, TurnedPictureIsFittedToItsBox)
{
    // A wide, low window, so that a landscape picture which fits as stored becomes too high once
    // it is turned.
    w->resize(1500, 520);
    QCoreApplication::processEvents();
    const QSize client = w->ScrollBox1->viewport()->size();
    // The margin of 20 on each side guarantees this for own.bmp: turned, it is client.width() - 20
    // high, which is more than client.height() + 20, so it has to be scaled down.
    ASSERT_GT(client.width() - 20, client.height() + 20) << "a landscape picture area";
    const QSize large(2 * client.width(), client.height());
    const QSize own(client.width() - 20, client.height() / 2);
    ASSERT_TRUE(halves(large.width(), large.height(), true, Qt::red, Qt::blue).save(dir.filePath("large.png")));
    ASSERT_TRUE(halves(own.width(), own.height(), true, Qt::red, Qt::blue).save(dir.filePath("own.bmp")));
    // Each case starts from the picture as stored.
    w->Commands->actMarkRotateInfo->setChecked(false);
    const struct {
        const char* name;
        bool quick;
    } cases[] = {
        {"large.png", true}, // quick mode, fitted
        {"own.bmp", true},   // shown at its own size
        {"own.bmp", false},  //
    };
    for (const auto& c : cases) {
        setQuick(c.quick);
        select(dir.path(), QString::fromLatin1(c.name));
        ASSERT_FALSE(w->FDispBitmap.Empty());
        w->Commands->actDextrorotation90->trigger();
        const TBitmap& shown = w->FDispBitmap;
        // The bitmap must have been made for the new box. If it kept the size from before the
        // turn, painting would have to stretch it.
        ASSERT_EQ(QSize(shown.Width(), shown.Height()), w->PaintBox1->size()) << c.name << " quick " << c.quick;
        EXPECT_LE(shown.Height(), client.height()) << c.name;
        // Turned right: the left (red) half on top, the right (blue) below.
        EXPECT_TRUE(near(PixelAt(shown, shown.Height() / 4, shown.Width() / 2), Qt::red)) << c.name;
        // PixelAt takes the row first, then the column. The samples at a quarter and three
        // quarters of the height stay clear of the blurred border between the colours.
        EXPECT_TRUE(near(PixelAt(shown, 3 * shown.Height() / 4, shown.Width() / 2), Qt::blue)) << c.name;
    }
}

TEST_F(PictureViewTest, HalfTurnMarkerLaysOutForTheLoadedPicture)
{
    const QSize client = w->ScrollBox1->viewport()->size();
    // The picture shown first is wide and the second one tall, so a layout that still used the
    // first one's proportions would give a clearly different box.
    ASSERT_TRUE(halves(3 * client.width(), client.height(), true, Qt::red, Qt::blue).save(dir.filePath("first.png")));
    const QSize tall(client.width() / 4, 2 * client.height());
    ASSERT_TRUE(halves(tall.width(), tall.height(), false, Qt::green, Qt::yellow).save(dir.filePath("turned.png")));
    // The marker must exist before the picture is selected, because it is read on loading.
    QFile marker(dir.filePath(QStringLiteral("turned.png~180")));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    setQuick(false);
    w->Commands->actMarkRotateInfo->setChecked(true);
    select(dir.path(), QStringLiteral("first.png"));
    select(dir.path(), QStringLiteral("turned.png"));
    ASSERT_EQ(w->FRotation, 180);
    // The smaller ratio wins, so that both directions fit. Here it is the height's: 2 *
    // client.height() gives 0.5, while the width would allow about 4. A half turn leaves width and
    // height as they are, so nothing is swapped.
    const double r = std::min(double(client.height()) / tall.height(), double(client.width()) / tall.width());
    // Rounds as std::nearbyint does, by default with halves going to the even number: 12.5 becomes
    // 12.
    const QSize expected(int(std::nearbyint(tall.width() * r)), int(std::nearbyint(tall.height() * r)));
    EXPECT_EQ(w->PaintBox1->size(), expected);
    const TBitmap& shown = w->FDispBitmap;
    ASSERT_EQ(QSize(shown.Width(), shown.Height()), expected);
    // Upside down: the lower (yellow) half on top.
    EXPECT_TRUE(near(PixelAt(shown, shown.Height() / 4, shown.Width() / 2), Qt::yellow));
    EXPECT_TRUE(near(PixelAt(shown, 3 * shown.Height() / 4, shown.Width() / 2), Qt::green));
}

TEST_F(PictureViewTest, ShowPictureDetailSwitchesTheTipsOfBothViews)
{
    w->PaintBox1->setToolTip(QStringLiteral("Shoot:2008:05:30 15:56"));
    // Sends the tool tip event straight to the paint box, so the test depends neither on the mouse
    // position nor on the hover delay.
    const auto hover = [&] {
        QHelpEvent help(QEvent::ToolTip, QPoint(1, 1), w->PaintBox1->mapToGlobal(QPoint(1, 1)));
        QApplication::sendEvent(w->PaintBox1, &help);
    };
    ASSERT_TRUE(w->Commands->actShowPicTip->isChecked());
    hover();
    ASSERT_TRUE(QToolTip::isVisible());

    w->Commands->actShowPicTip->trigger();
    EXPECT_FALSE(w->ThumbView->ShowHint());
    EXPECT_FALSE(w->PaintBox1->ShowHint());
    // Qt may take a tip down after a short delay, so this polls for up to 3 seconds instead of
    // checking once.
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000)) << "the tip showing goes";
    // Sets the text again, so that a missing tip is due to the option and not to an empty text.
    w->PaintBox1->setToolTip(QStringLiteral("Shoot:2008:05:30 15:56"));
    hover();
    EXPECT_FALSE(QToolTip::isVisible());

    w->Commands->actShowPicTip->trigger();
    EXPECT_TRUE(w->ThumbView->ShowHint());
    EXPECT_TRUE(w->PaintBox1->ShowHint());
    hover();
    EXPECT_TRUE(QToolTip::isVisible());
    // The tip belongs to the whole process and would otherwise still be up when the next test
    // starts.
    QToolTip::hideText();
}

TEST_F(PictureViewTest, TitlesAreTheTextsThemselves)
{
    // A display name of the application would be appended to every title
    // ("Error - Mirel") by the window system's platform layer.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    // Switched on before the selection, because the title takes the time measured while the
    // picture is drawn.
    w->Commands->actDebugMode->setChecked(true);
    select(kOrientation, QStringLiteral("Landscape_1.jpg"));
    EXPECT_TRUE(w->windowTitle().startsWith(QStringLiteral("Debug Mode - Draw Time: ")));
    EXPECT_TRUE(w->windowTitle().endsWith(QLatin1Char('s')));
}

TEST(PictureViewTexts, FileSizes)
{
    QTemporaryDir dir;
    // K has one decimal, M three, and closing zeros are dropped: 500 / 1024 = 0.488 gives 0.5K,
    // 1049600 / 1048576 = 1.00098 gives 1.001M. Exactly 1 MiB still counts as K; the change to M
    // comes above it.
    const struct { qint64 size; const char* text; } cases[] = {
        {500, "0.5K"}, {1048576, "1024K"}, {1049600, "1.001M"}, {2000000, "1.907M"}, {3221225472LL, "3G"}, {0, "0K"}};
    for (const auto& c : cases) {
        const QString path = dir.filePath(QStringLiteral("f%1").arg(c.size));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(c.size)); // sparse
        file.close();
        EXPECT_EQ(TPictureView::FileSizeText(path), QString::fromLatin1(c.text)) << c.size;
    }
    // A file that does not exist gives an empty text rather than some default date.
    EXPECT_EQ(TPictureView::ModifyTimeText(dir.filePath(QStringLiteral("none"))), QString());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                    .match(TPictureView::ModifyTimeText(dir.filePath(QStringLiteral("f500"))))
                    .hasMatch());
}

TEST(PictureViewTexts, QuickAndImagingTypes)
{
    // Both answers follow from the name's ending alone, in either case of letters; the files need
    // not exist. The two groups overlap without one containing the other: .jpe is in both, .jpg
    // only in the first, .exif only in the second.
    const struct { const char* name; bool quick, gdip; } cases[] = {
        {"a.JPG", true, false}, {"a.jpeg", true, false}, {"a.jpe", true, true}, {"a.jfif", true, true},
        {"a.png", true, true},  {"a.tif", true, true},    {"a.bmp", true, false}, {"a.gif", false, false},
        {"a.exif", false, true}, {"a.ico", false, false}, {"noext", false, false}, {"a.dng", true, false},
        {"a.NEF", true, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(TPictureView::IsQuickType(QString::fromLatin1(c.name)), c.quick) << c.name;
        EXPECT_EQ(TPictureView::IsGdipType(QString::fromLatin1(c.name)), c.gdip) << c.name;
    }
}

namespace {

// Mean colour of a part of a bitmap.
Rgb meanIn(const TBitmap& b, QRect area)
{
    double sum[3] = {0, 0, 0};
    // QRect's bottom() and right() are the last row and column inside the area, hence <=. The area
    // must not be empty, as the sums are divided by its size.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const Rgb p = PixelAt(b, y, x);
            sum[0] += p.r;
            sum[1] += p.g;
            sum[2] += p.b;
        }
    const double n = double(area.width()) * area.height();
    // The conversion cuts off fractions, so a mean can come out up to one too low, which the wide
    // margins of the caller absorb.
    return {static_cast<std::uint8_t>(sum[0] / n), static_cast<std::uint8_t>(sum[1] / n),
            static_cast<std::uint8_t>(sum[2] / n)};
}

// A preview of its own colours: green where the scene is red, grey where
// it is blue.
TBitmap greenGreyPreview(int width, int height)
{
    TBitmap preview(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            SetPixel(preview, y, x, y < height / 2 ? Rgb {30, 200, 40} : Rgb {128, 128, 128});
    return preview;
}

} // namespace

// Quick mode shows a RAW file's embedded preview, which covers the picture
// area; normal mode decodes its sensor data. Both turn it upright by the
// RAW's own orientation: the stored top lands on the right for 6.
TEST_F(PictureViewTest, RawShowsItsPreviewInQuickModeAndItsSensorDataInNormalMode)
{
    for (int orientation : {1, 6}) {
        TDngOptions o;
        o.Scene = SplitScene(1200, 800);
        // The preview has the scene's 3:2 proportions but other colours, so the colour on screen
        // tells which of the two was shown.
        o.PreviewPicture = greenGreyPreview(900, 600);
        o.Orientation = orientation;
        ASSERT_TRUE(WriteDngFile(dir.filePath(QStringLiteral("shot%1.dng").arg(orientation)), o));
    }
    // A second loop, because both files must be there before the folder is first listed.
    for (int orientation : {1, 6}) {
        const QString name = QStringLiteral("shot%1.dng").arg(orientation);
        for (bool quick : {true, false}) {
            SCOPED_TRACE(testing::Message() << "orientation " << orientation << (quick ? " quick" : " normal"));
            setQuick(quick);
            const TBitmap shownBitmap = shown(dir.path(), name);
            ASSERT_FALSE(shownBitmap.Empty()) << w->lbErrMsg->text().toStdString();
            // The status gives the size as shown in quick mode, as stored in
            // normal mode (as for a JPEG).
            const bool turned = orientation == 6 && quick;
            // Orientation 6 swaps the sides, and only quick mode reports them swapped: 800 x 1200
            // there, 1200 x 800 in normal mode.
            EXPECT_EQ(w->FPicWidth, turned ? 800 : 1200);
            EXPECT_EQ(w->FPicHeight, turned ? 1200 : 800);
            const int W = shownBitmap.Width(), H = shownBitmap.Height();
            // The bitmap on screen is upright in both modes, whatever size the status reports.
            EXPECT_EQ(W < H, orientation == 6);
            // The quarter where the stored top ends up. For 6 that is the right one: with W = 400,
            // columns 300 to 399.
            const QRect top = orientation == 6 ? QRect(W * 3 / 4, 0, W / 4, H) : QRect(0, 0, W, H / 4);
            const Rgb c = meanIn(shownBitmap, top);
            if (quick)
                EXPECT_TRUE(c.g > c.r + 80 && c.g > c.b + 80) << Describe(c);
            else
                EXPECT_TRUE(c.r > c.g + 80 && c.r > c.b + 80) << Describe(c);
        }
    }
}

TEST_F(PictureViewTest, DebugCaptionAndItsReset)
{
    copyCamera(QStringLiteral("Canon_40D.jpg"));
    w->Commands->actDebugMode->trigger();
    select(dir.path(), QStringLiteral("Canon_40D.jpg"));
    // The time is given in seconds with exactly three decimals, and nothing may follow the s.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Debug Mode - Draw Time: \\d+\\.\\d{3}s$"))
                    .match(w->windowTitle())
                    .hasMatch())
        << w->windowTitle().toStdString();
    // Switching the mode off must restore the plain title at once, without another picture being
    // drawn.
    w->Commands->actDebugMode->trigger();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Mirel"));
}

TEST_F(PictureViewTest, PictureHintFromExifFields)
{
    // The date is cut to minutes, and the line break appears only when a date and a turn are both
    // there. Orientation 1 needs no advice, so without a date the hint is empty.
    const struct { const char* date; int orientation; const char* hint; } cases[] = {
        {"2008:05:30 15:56:01", 1, "Shoot:2008:05:30 15:56"},
        {"2008:05:30 15:56:01", 6, "Shoot:2008:05:30 15:56\nLevorotation 90 Degrees"},
        {"", 7, "Mirror Horizontally+Levorotation 90 Degrees"},
        {"", 1, ""},
    };
    for (const auto& c : cases) {
        w->PictureView().ThumbViewGetExifInfo(true, {}, {}, {}, {}, QString::fromLatin1(c.date), c.orientation);
        EXPECT_EQ(w->PaintBox1->toolTip(), QString::fromLatin1(c.hint)) << c.orientation;
    }
    w->Commands->actShowPicTip->setChecked(false);
    // These values gave a two-line hint above, so the empty result here is due to the option.
    w->PictureView().ThumbViewGetExifInfo(true, {}, {}, {}, {}, QStringLiteral("2008:05:30 15:56:01"), 6);
    EXPECT_TRUE(w->PaintBox1->toolTip().isEmpty());
}

TEST_F(PictureViewTest, NormalModeDecodesLargeJpegsAtTheBoxScale)
{
    // Chosen so that the boxes below are exactly 1/8 and 1/4 of the picture, scales at which a
    // JPEG can be decoded directly.
    QImage big(6000, 4000, QImage::Format_RGB32);
    big.fill(QColor(90, 140, 200));
    const QString file = dir.filePath(QStringLiteral("big.jpg"));
    ASSERT_TRUE(big.save(file, "JPEG", 50));
    setQuick(false);
    // Without a frame the viewport is as large as the scroll box, so the sizes in the table apply
    // exactly.
    w->ScrollBox1->setFrameShape(QFrame::NoFrame);
    const struct { int boxW, boxH, workW, workH; } cases[] = {{750, 500, 750, 500}, {1500, 1000, 1500, 1000}};
    for (const auto& c : cases) {
        w->ScrollBox1->setFixedSize(c.boxW, c.boxH);
        QTest::qWait(10);
        w->PictureView().ShowPicture(dir.path() + QLatin1Char('/'), QStringLiteral("big.jpg"));
        ASSERT_EQ(w->PaintBox1->size(), QSize(c.boxW, c.boxH));
        // FWorkBitmap is looked at after an effect has run on it. Its size shows that the effect
        // worked at the box's scale and not on all 6000 x 4000 pixels.
        w->PictureView().ApplyToPicture(GrayScaleTransform, nullptr, false);
        EXPECT_EQ(w->FWorkBitmap.Width(), c.workW) << c.boxW;
        EXPECT_EQ(w->FWorkBitmap.Height(), c.workH) << c.boxW;
    }
}
