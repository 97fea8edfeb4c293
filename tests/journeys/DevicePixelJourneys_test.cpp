// Journeys on the screen the tests run on, at its device pixel ratio: the
// program registers them a second time on a screen of ratio 2
// (QT_SCALE_FACTOR=2). A picture shown scaled and the thumbnails are made
// at the screen's device pixels and painted one to one, while every size a
// person reads (the status bar, the layout of the picture area and of the
// cells) stays in logical pixels; stepping with F5 still shows the picture
// decoded ahead, and effects, turns and Undo keep the density.
#include <map>

#include <QAction>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QScrollArea>
#include <QTest>

#include "app/MainCommands.h"
#include "app/PictureView.h"
#include "app/Zoom.h"
#include "browse/VornThumbDelegate.h"
#include "browse/VornThumbThread.h"
#include "browse/VornThumbView.h"
#include "imaging/JpegDecodeStore.h"
#include "imaging/ResampleBilinear.h"
#include "journeys/JourneyTest.h"
#include "widgets/PaintBox.h"

namespace {

QImage Rgb(const QImage& image)
{
    return image.convertToFormat(QImage::Format_RGB32);
}

// Whether Part shows one to one, pixel for pixel, somewhere inside Area of
// Screen (all in device pixels).
bool ShowsOneToOne(const QImage& screen, const QImage& part, const QRect& area)
{
    const QRect within = area.intersected(screen.rect());
    for (int y = within.top(); y + part.height() <= within.bottom() + 1; ++y)
        for (int x = within.left(); x + part.width() <= within.right() + 1; ++x) {
            bool same = true;
            for (int row = 0; row < part.height() && same; ++row) {
                const auto* a = reinterpret_cast<const QRgb*>(screen.constScanLine(y + row)) + x;
                const auto* b = reinterpret_cast<const QRgb*>(part.constScanLine(row));
                for (int col = 0; col < part.width(); ++col)
                    if (qRed(a[col]) != qRed(b[col]) || qGreen(a[col]) != qGreen(b[col]) || qBlue(a[col]) != qBlue(b[col])) {
                        same = false;
                        break;
                    }
            }
            if (same)
                return true;
        }
    return false;
}

class DevicePixelJourneys : public JourneyTest {
protected:
    QString MakePictures()
    {
        return MakeFolder(QStringLiteral("dense"),
            {QStringLiteral("a.jpg=orientation/Landscape_1.jpg"), QStringLiteral("b.jpg=camera/Reconyx_HC500_Hyperfire.jpg"),
             QStringLiteral("c.jpg=orientation/Portrait_6.jpg"), QStringLiteral("d.jpg=orientation/Landscape_3.jpg"),
             QStringLiteral("e.jpg=camera/Canon_40D.jpg")});
    }

    double Ratio() { return W().PaintBox1->devicePixelRatioF(); }

    // Quick mode switched on or off by its key (Ctrl+T), then Name shown by
    // a click on its thumbnail.
    void ShowInMode(const QString& name, bool quick)
    {
        if (W().Commands->actQuickShow->isChecked() != quick)
            User().Press(QKeySequence(Qt::CTRL | Qt::Key_T));
        User().ClickThumb(name);
        User().Settle();
    }

    // The screen's ratio is the one the run asked for.
    void ExpectAskedRatio()
    {
        if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) {
            EXPECT_DOUBLE_EQ(Ratio(), qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());
        }
    }

    // The picture as the picture area shows it: a scaled picture at the
    // box's device pixels with the screen's ratio, one at its own size with
    // its own pixels; the status bar names the logical box; and what the
    // paint box paints are the display bitmap's pixels, one to one.
    void ExpectShownAtDevicePixels()
    {
        const QSize box = W().PaintBox1->size();
        const bool scaled = W().FPicWidth != box.width() || W().FPicHeight != box.height();
        const double ratio = scaled ? Ratio() : 1.0;
        EXPECT_DOUBLE_EQ(W().FDispRatio, ratio);
        EXPECT_EQ(QSize(W().FDispBitmap.Width(), W().FDispBitmap.Height()), TPictureView::DeviceSize(box, ratio));
        EXPECT_TRUE(Panel(1).startsWith(QStringLiteral("%1X%2 (%3X%4) ")
                                            .arg(W().FPicWidth)
                                            .arg(W().FPicHeight)
                                            .arg(box.width())
                                            .arg(box.height())))
            << Panel(1).toStdString();
        if (ratio != 1.0) {
            const QImage painted = Rgb(W().PaintBox1->grab().toImage());
            ASSERT_EQ(painted.size(), TPictureView::DeviceSize(box, ratio));
            EXPECT_TRUE(painted == Rgb(W().FDispBitmap.AsQImage())) << "the picture was not painted one to one";
        }
    }
};

} // namespace

TEST_F(DevicePixelJourneys, PicturesShowAtDevicePixelsWithLogicalStatus)
{
    Start({MakePictures()});
    ExpectAskedRatio();
    for (const bool quick : {true, false}) {
        SCOPED_TRACE(quick ? "quick mode" : "normal mode");
        if (W().Commands->actQuickShow->isChecked() != quick)
            User().Press(QKeySequence(Qt::CTRL | Qt::Key_T));
        for (const QString& name : Listed()) {
            SCOPED_TRACE(name.toStdString());
            User().ClickThumb(name);
            User().Settle();
            ASSERT_EQ(ShownFile(), Path(QStringLiteral("dense/")) + name);
            ExpectShownAtDevicePixels();
        }
    }
    // The large pictures are shown scaled, at device pixels; the small one
    // at its own size.
    User().ClickThumb(QStringLiteral("a.jpg"));
    User().Settle();
    EXPECT_EQ(W().FDispBitmap.Width(), static_cast<int>(W().PaintBox1->width() * Ratio()));
    EXPECT_EQ(W().FDispBitmap.Height(), static_cast<int>(W().PaintBox1->height() * Ratio()));

    // Zoomed in one step, the picture is painted from the full-size one at
    // the zoomed box's device pixels.
    User().WheelPicture(120, Qt::ControlModifier);
    User().Settle();
    ASSERT_TRUE(W().PictureView().Zoom().Active());
    ASSERT_NE(W().PictureView().Zoom().Source(), nullptr);
    const QSize zoomed = TPictureView::DeviceSize(W().PaintBox1->size(), Ratio());
    TBitmap expected(zoomed.width(), zoomed.height());
    ResampleBilinear(expected, *W().PictureView().Zoom().Source());
    const QImage painted = Rgb(W().PaintBox1->grab().toImage());
    ASSERT_EQ(painted.size(), zoomed);
    EXPECT_TRUE(painted == Rgb(expected.AsQImage())) << "the zoomed picture was not painted at device pixels";
}

// F5 shows the picture decoded ahead for the device pixels, the same pixels
// a click shows.
TEST_F(DevicePixelJourneys, StepsTakeTheDecodeMadeAheadForTheDevicePixels)
{
    Start({MakePictures()});
    ExpectAskedRatio();
    for (const bool quick : {true, false}) {
        SCOPED_TRACE(quick ? "quick mode" : "normal mode");
        if (W().Commands->actQuickShow->isChecked() != quick)
            User().Press(QKeySequence(Qt::CTRL | Qt::Key_T));
        // Normal mode turns c.jpg and d.jpg on the full-size picture:
        // nothing is decoded ahead for them.
        const QStringList taken = quick ? QStringList {"b.jpg", "c.jpg", "d.jpg"} : QStringList {"b.jpg"};
        std::map<QString, std::size_t> clicked;
        for (const QString& name : Listed()) {
            TJpegDecodeStore::Clear();
            User().ClickThumb(name);
            User().Settle();
            TJpegDecodeStore::Clear();
            clicked[name] = PixelHash(W().FDispBitmap);
        }
        User().ClickThumb(QStringLiteral("a.jpg"));
        User().Settle();
        for (const QString& name : taken) {
            const int before = TJpegDecodeStore::Taken();
            User().Press(Qt::Key_F5);
            User().Settle();
            ASSERT_EQ(Selected(), name);
            SCOPED_TRACE(name.toStdString());
            EXPECT_GT(TJpegDecodeStore::Taken(), before) << "not shown from its decode made ahead";
            EXPECT_EQ(PixelHash(W().FDispBitmap), clicked.at(name)) << "a step showed other pixels than a click";
            ExpectShownAtDevicePixels();
        }
    }
}

// An effect, Undo and quarter turns keep the picture at device pixels and
// its box and status in logical ones.
TEST_F(DevicePixelJourneys, EffectsTurnsAndUndoKeepTheDensity)
{
    Start({MakePictures()});
    for (const bool quick : {true, false}) {
        SCOPED_TRACE(quick ? "quick mode" : "normal mode");
        ShowInMode(QStringLiteral("a.jpg"), quick);
        const std::size_t shown = PixelHash(W().FDispBitmap);
        const QSize box = W().PaintBox1->size();
        ExpectShownAtDevicePixels();

        User().MenuByMouse(W().Commands->miEffect, MenuItemNamed(W().Commands->miEffect, "G1"));
        User().Settle();
        EXPECT_NE(PixelHash(W().FDispBitmap), shown);
        EXPECT_EQ(W().PaintBox1->size(), box);
        ExpectShownAtDevicePixels();

        User().Press(QKeySequence(Qt::CTRL | Qt::Key_Z));
        User().Settle();
        EXPECT_EQ(PixelHash(W().FDispBitmap), shown);
        EXPECT_EQ(W().PaintBox1->size(), box);
        ExpectShownAtDevicePixels();

        // A quarter turn lays the box out turned, the picture still at
        // device pixels; the turn back brings the box back.
        User().Press(QKeySequence(Qt::CTRL | Qt::Key_Right));
        User().Settle();
        EXPECT_EQ(W().PaintBox1->width() > W().PaintBox1->height(), box.width() < box.height())
            << "the box did not turn with the picture";
        EXPECT_DOUBLE_EQ(W().FDispRatio, Ratio());
        EXPECT_EQ(QSize(W().FDispBitmap.Width(), W().FDispBitmap.Height()),
                  TPictureView::DeviceSize(W().PaintBox1->size(), Ratio()));
        EXPECT_TRUE(Panel(1).contains(
            QStringLiteral(" (%1X%2) ").arg(W().PaintBox1->width()).arg(W().PaintBox1->height())))
            << Panel(1).toStdString();
        User().Press(QKeySequence(Qt::CTRL | Qt::Key_Left));
        User().Settle();
        EXPECT_EQ(W().PaintBox1->size(), box);
        EXPECT_DOUBLE_EQ(W().FDispRatio, Ratio());
    }
}

// The lamplight's centre and radius are numbers a person reads against the
// picture on screen: the lit disc lands there, in logical pixels, whatever
// the screen's density and in either mode.
TEST_F(DevicePixelJourneys, LamplightLandsWhereItsNumbersSay)
{
    Start({MakePictures()});
    for (const bool quick : {true, false}) {
        SCOPED_TRACE(quick ? "quick mode" : "normal mode");
        ShowInMode(QStringLiteral("a.jpg"), quick);
        const QImage before = Rgb(W().FDispBitmap.AsQImage());
        const QSize box = W().PaintBox1->size();
        const int x = box.width() / 2;
        const int y = box.height() / 3;
        User().WhenDialogShows([&](QWidget* dialog) {
            TUser::ReplaceText(dialog->findChild<QWidget*>(QStringLiteral("udX")), QString::number(x));
            TUser::ReplaceText(dialog->findChild<QWidget*>(QStringLiteral("udY")), QString::number(y));
            TUser::PressIn(dialog, Qt::Key_Return);
        });
        User().MenuByMouse(W().Commands->miEffect, MenuItemNamed(W().Commands->miEffect, "N18"));
        ASSERT_TRUE(User().DialogAnswered()) << "the lamplight opened no dialog";
        User().Settle();
        const QImage after = Rgb(W().FDispBitmap.AsQImage());
        ASSERT_EQ(after.size(), before.size());
        // The pixels the light changed, in the logical pixels of the box.
        QRect lit;
        for (int row = 0; row < after.height(); ++row)
            for (int col = 0; col < after.width(); ++col)
                if (after.pixel(col, row) != before.pixel(col, row))
                    lit |= QRect(col, row, 1, 1);
        ASSERT_FALSE(lit.isEmpty()) << "the light changed nothing";
        const double ratio = W().FDispRatio;
        const QRectF logical(lit.left() / ratio, lit.top() / ratio, lit.width() / ratio, lit.height() / ratio);
        EXPECT_NEAR(logical.center().x(), x, 4) << "the light's centre is not where its X says";
        EXPECT_NEAR(logical.top(), 0, 4);
        // The lit disc reaches out to nearly its radius on either side.
        EXPECT_GT(logical.width(), 1.5 * y) << "the light is smaller than its Y says";
        EXPECT_LE(logical.width(), 2 * y + 2);
        User().Press(QKeySequence(Qt::CTRL | Qt::Key_Z));
        User().Settle();
    }
}

// F11 saves the picture at the size the picture area shows it, the one
// the status bar names, whatever the screen's pixel density: the file is
// the same on any screen.
TEST_F(DevicePixelJourneys, SavedAsShownAtTheLogicalSize)
{
    Start({MakePictures() + QStringLiteral("/a.jpg")});
    User().Settle();
    ASSERT_EQ(ShownFile(), Path(QStringLiteral("dense/a.jpg")));
    const QSize box = W().PaintBox1->size();
    const QString target = Path(QStringLiteral("shown.bmp"));
    User().WhenDialogShows([&](QWidget* dialog) {
        TUser::EnterFileName(dialog, target);
    });
    User().Press(Qt::Key_F11);
    ASSERT_TRUE(User().DialogAnswered()) << "F11 opened no save dialog";
    ASSERT_TRUE(QFile::exists(target));
    EXPECT_EQ(QImage(target).size(), box);
    EXPECT_TRUE(Panel(1).contains(QStringLiteral(" (%1X%2) ").arg(box.width()).arg(box.height())));
}

// The thumbnails are made at the cells' device pixels and painted one to
// one, laid out at their logical size.
TEST_F(DevicePixelJourneys, ThumbnailsPaintAtDevicePixels)
{
    Start({MakePictures()});
    ExpectAskedRatio();
    TVornThumbView& view = *W().ThumbView;
    const double ratio = view.viewport()->devicePixelRatioF();
    const QImage painted = Rgb(view.viewport()->grab().toImage());
    const QStringList names = Listed();
    ASSERT_EQ(names.size(), 5);
    for (int i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].toStdString());
        const TVornFileInfo& info = *view.FileInfos().Items(i);
        ASSERT_TRUE(info.Thumbnail.has_value());
        const QImage& thumb = *info.Thumbnail;
        const QSize logical = TVornThumbDelegate::LogicalSize(thumb);
        // Each of these pictures is larger than the box: reduced, and made
        // at the device pixels of its logical size.
        EXPECT_DOUBLE_EQ(thumb.devicePixelRatio(), ratio);
        EXPECT_EQ(thumb.size(), TPictureView::DeviceSize(logical, ratio));
        EXPECT_LE(logical.width(), view.ThumbThread()->ThumbWidth());
        EXPECT_LE(std::min(logical.width(), logical.height()), view.ThumbThread()->ThumbHeight());
        const QRect cell = view.ItemIconRect(i);
        ASSERT_TRUE(view.ItemIconVisible(i));
        const QRect area(QPoint(static_cast<int>(cell.left() * ratio), static_cast<int>(cell.top() * ratio)),
                         TPictureView::DeviceSize(cell.size(), ratio));
        EXPECT_TRUE(ShowsOneToOne(painted, Rgb(thumb), area)) << "the thumbnail was not painted one to one";
    }
}
