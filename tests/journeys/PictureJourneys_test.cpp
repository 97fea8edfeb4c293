// Journeys with the shown picture: Undo after another folder was clicked,
// the slide show, GIF playback keys, full screen and zoom, delete and trash,
// the save dialog.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "app/FullScreen.h"
#include "app/GifPlayer.h"
#include "app/MainCommands.h"
#include "app/PictureView.h"
#include "app/ScrollBox.h"
#include "app/Zoom.h"
#include "browse/VornThumbView.h"
#include "imaging/ImageEncoding.h"
#include "journeys/JourneyTest.h"
#include "widgets/PaintBox.h"

namespace {

class PictureJourneys : public JourneyTest {};

// A GIF whose frames are solid colours, each with its own delay.
QByteArray SolidGif(const std::vector<QRgb>& colours, int delay, int width = 60, int height = 40)
{
    std::vector<QImage> frames;
    for (QRgb colour : colours) {
        QImage frame(width, height, QImage::Format_RGB32);
        frame.fill(colour);
        frames.push_back(frame);
    }
    return EncodeGifAnimation(frames, std::vector<int>(colours.size(), delay));
}

} // namespace

// Undo reloads the picture that is shown, wherever the tree has gone since:
// not the tree's new folder joined with the picture's name.
TEST_F(PictureJourneys, UndoAfterAnotherFolderWasClickedShowsTheSamePicture)
{
    const QString alpha = MakeFolder(QStringLiteral("alpha"), {QStringLiteral("same.jpg=camera/Nikon_D70.jpg")});
    MakeFolder(QStringLiteral("beta"), {QStringLiteral("same.jpg=orientation/Landscape_1.jpg")});
    MakeFolder(QStringLiteral("gamma"), {QStringLiteral("other.jpg=camera/Canon_40D.jpg")});
    Start({alpha + QStringLiteral("/same.jpg")});
    const std::size_t original = PixelHash(W().FDispBitmap);
    for (const char* folder : {"beta", "gamma"}) {
        SCOPED_TRACE(folder);
        User().MenuByMouse(W().Commands->miEffect, MenuItemNamed(W().Commands->miEffect, "G1"));
        ASSERT_NE(PixelHash(W().FDispBitmap), original);
        User().ClickFolder(Path(QLatin1String(folder)));
        User().Settle();
        User().Press(QKeySequence(Qt::CTRL | Qt::Key_Z));
        EXPECT_EQ(ErrorText(), QString());
        EXPECT_EQ(ShownFile(), alpha + QStringLiteral("/same.jpg"));
        EXPECT_EQ(PixelHash(W().FDispBitmap), original) << "Undo showed another picture";
    }
}

// The slide show without cycling stops on the last picture, and the menu
// says so: its item is no longer ticked, and a click on it starts again.
TEST_F(PictureJourneys, AutoBrowseWithoutCyclingStopsAndUnticks)
{
    const QString folder = MakeFolder(QStringLiteral("show"),
                                      {QStringLiteral("1.jpg=camera/Canon_40D.jpg"), QStringLiteral("2.jpg=camera/Nikon_D70.jpg"),
                                       QStringLiteral("3.jpg=camera/Pentax_K10D.jpg")});
    WriteIni("[Config]\nCycleBrowse=0\n");
    Start({folder + QStringLiteral("/1.jpg")});
    // The fastest interval the settings dialog offers.
    User().WhenDialogShows([](QWidget* dialog) {
        auto* spin = dialog->findChild<QAbstractSpinBox*>();
        ASSERT_NE(spin, nullptr);
        TUser::ReplaceText(spin, QStringLiteral("500"));
        TUser::PressIn(dialog, Qt::Key_Return);
    });
    User().MenuByKeys(QLatin1Char('v'), QStringLiteral("b"));
    ASSERT_TRUE(User().DialogAnswered());
    EXPECT_EQ(W().tmAutoBrowse->interval(), 500);

    User().Press(QKeySequence(Qt::CTRL | Qt::Key_B));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Selected() == QLatin1String("3.jpg") && !W().tmAutoBrowse->isActive(); },
                                5000));
    QTest::qWait(700);
    EXPECT_EQ(Selected(), QStringLiteral("3.jpg"));
    EXPECT_FALSE(W().Commands->actAutoBrowse->isChecked());
    QAction* item = MenuItemNamed(W().Commands->miFile, "R7");
    EXPECT_FALSE(item->isChecked()) << "the File menu still ticks Auto Browse";
    EXPECT_FALSE(MenuItemNamed(W().Commands->pmPreview, "R8")->isChecked()) << "the thumbnail menu still ticks Auto Browse";
    // From the first picture a click on the unticked item runs the show
    // again, to the last picture, where it stops once more.
    User().ClickThumb(QStringLiteral("1.jpg"));
    User().MenuByMouse(W().Commands->miFile, item);
    EXPECT_TRUE(W().Commands->actAutoBrowse->isChecked());
    EXPECT_TRUE(item->isChecked());
    EXPECT_TRUE(W().tmAutoBrowse->isActive());
    EXPECT_TRUE(QTest::qWaitFor([&] { return Selected() == QLatin1String("3.jpg") && !W().tmAutoBrowse->isActive(); },
                                5000));
    EXPECT_FALSE(item->isChecked());
}

TEST_F(PictureJourneys, AutoBrowseWithCyclingRunsOnToTheFirst)
{
    const QString folder = MakeFolder(QStringLiteral("show"),
                                      {QStringLiteral("1.jpg=camera/Canon_40D.jpg"), QStringLiteral("2.jpg=camera/Nikon_D70.jpg")});
    Start({folder + QStringLiteral("/2.jpg")});
    W().tmAutoBrowse->setInterval(500);
    User().MenuByMouse(W().Commands->miFile, MenuItemNamed(W().Commands->miFile, "R7"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Selected() == QLatin1String("1.jpg"); }, 3000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Selected() == QLatin1String("2.jpg"); }, 3000));
    EXPECT_TRUE(W().Commands->actAutoBrowse->isChecked());
    User().MenuByMouse(W().Commands->miFile, MenuItemNamed(W().Commands->miFile, "R7"));
    EXPECT_FALSE(W().tmAutoBrowse->isActive());
}

// F11 saves the picture as shown, although its menu items stay hidden.
TEST_F(PictureJourneys, F11SavesTheCurrentPicture)
{
    const QString folder = MakeFolder(QStringLiteral("p"), {QStringLiteral("a.jpg=orientation/Landscape_1.jpg")});
    Start({folder + QStringLiteral("/a.jpg")});
    EXPECT_FALSE(MenuItemNamed(W().Commands->miFile, "R5")->isVisible());
    const QString target = Path(QStringLiteral("shown.bmp"));
    User().WhenDialogShows([&](QWidget* dialog) {
        TUser::EnterFileName(dialog, target);
    });
    User().Press(Qt::Key_F11);
    ASSERT_TRUE(User().DialogAnswered()) << "F11 opened no save dialog";
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_EQ(QImage(target).size(), QSize(W().FDispBitmap.Width(), W().FDispBitmap.Height()));
}

// The save dialog refuses a name in a folder that does not exist, as a
// dialog whose path must exist does: it stays open and nothing is written.
TEST_F(PictureJourneys, SaveDialogRefusesAMissingFolder)
{
    const QString folder = MakeFolder(QStringLiteral("p"), {QStringLiteral("a.jpg=camera/Canon_40D.jpg")});
    Start({folder + QStringLiteral("/a.jpg")});
    const QString target = Path(QStringLiteral("no/such/folder/x.jpg"));
    bool stayedOpen = false;
    QString warning;
    User().WhenDialogShows([&](QWidget* dialog) {
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        TUser::ReplaceText(name, target);
        // What the dialog says about it is read and answered as a person does.
        User().WhenDialogShows([&](QWidget* box) {
            warning = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text();
            TUser::PressIn(box, Qt::Key_Return);
        });
        TUser::PressIn(dialog, Qt::Key_Return);
        stayedOpen = dialog->isVisible();
        TUser::PressIn(dialog, Qt::Key_Escape);
    });
    User().Press(Qt::Key_F12);
    ASSERT_TRUE(User().DialogAnswered());
    EXPECT_TRUE(stayedOpen) << "the dialog took a name in a folder that does not exist";
    EXPECT_EQ(warning, QStringLiteral("The folder %1 does not exist.").arg(Path(QStringLiteral("no/such/folder"))));
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_FALSE(QApplication::activeModalWidget());
}

// Speed keys act while a GIF plays; a GIF cut off inside a frame plays its
// complete frames and never shows the torn one.
TEST_F(PictureJourneys, GifSpeedKeysAndATornGif)
{
    const QString folder = MakeFolder(QStringLiteral("gif"));
    const QByteArray whole = SolidGif({qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)}, 5);
    QFile whole1(folder + QStringLiteral("/a.gif"));
    ASSERT_TRUE(whole1.open(QIODevice::WriteOnly));
    whole1.write(whole);
    whole1.close();
    // The last frame's data ends half-way.
    const QByteArray noisy = [] {
        std::vector<QImage> frames;
        for (int i = 0; i < 3; ++i) {
            QImage frame(60, 40, QImage::Format_RGB32);
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 60; ++x)
                    frame.setPixel(x, y, qRgb((x * 37 + y * 11 + i * 90) % 256, (x * 7 + i * 50) % 256, (y * 13) % 256));
            frames.push_back(frame);
        }
        return EncodeGifAnimation(frames, {5, 5, 5});
    }();
    QFile torn(folder + QStringLiteral("/b.gif"));
    ASSERT_TRUE(torn.open(QIODevice::WriteOnly));
    torn.write(noisy.left(noisy.size() - noisy.size() / 8));
    torn.close();

    Start({folder + QStringLiteral("/a.gif")});
    TGifPlayer& gif = W().GifPlayer();
    ASSERT_TRUE(gif.Playing());
    const struct {
        int Key;
        double Speed;
    } keys[] = {{Qt::Key_K, 0.5}, {Qt::Key_K, 0.25}, {Qt::Key_Y, 1.0}, {Qt::Key_M, 2.0}};
    for (const auto& k : keys) {
        User().Press(k.Key, Qt::ControlModifier);
        EXPECT_EQ(gif.FGifSpeed, k.Speed);
    }
    // The picture menu offers the speed sub-menu while it plays.
    User().RightClickPicture();
    ASSERT_NE(TUser::OpenMenu(), nullptr);
    EXPECT_TRUE(W().Commands->pmiExtraProcess->menuAction()->isVisible());
    User().ClickOpenMenuItem(MenuItemNamed(W().Commands->pmiExtraProcess, "K1"));
    EXPECT_EQ(gif.FGifSpeed, 1.0);

    User().ClickThumb(QStringLiteral("b.gif"));
    EXPECT_EQ(ErrorText(), QString());
    std::set<std::size_t> seen;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 1500) {
        seen.insert(PixelHash(W().FDispBitmap));
        QTest::qWait(10);
    }
    EXPECT_LE(seen.size(), 2u) << "the torn frame was shown";
    EXPECT_FALSE(gif.Playing()) << "playback goes on past the torn frame";
    EXPECT_EQ(ErrorText(), QString());
}

// Full screen: Return enters, Right and Space step, Escape leaves, and the
// list then still shows the picture's cell; the zoom keys step visibly.
TEST_F(PictureJourneys, FullScreenAndZoomKeys)
{
    QStringList pictures;
    for (int i = 0; i < 40; ++i)
        pictures << QStringLiteral("p%1.jpg=camera/Canon_40D.jpg").arg(i, 2, 10, QLatin1Char('0'));
    pictures << QStringLiteral("zz.jpg=orientation/Landscape_1.jpg");
    const QString folder = MakeFolder(QStringLiteral("many"), pictures);
    Start({folder + QStringLiteral("/p30.jpg")});
    TVornThumbView& view = *W().ThumbView;
    const auto selectedCellShows = [&] {
        const QRect cell = view.visualRect(view.model()->index(view.ItemIndex(), 0));
        return view.viewport()->rect().intersects(cell);
    };
    ASSERT_TRUE(selectedCellShows());

    User().DoubleClickPicture();
    EXPECT_TRUE(W().FullScreen().Active());
    User().Press(Qt::Key_Right);
    EXPECT_EQ(Selected(), QStringLiteral("p31.jpg"));
    User().Press(Qt::Key_Space);
    EXPECT_EQ(Selected(), QStringLiteral("p32.jpg"));
    User().Press(Qt::Key_Left);
    EXPECT_EQ(Selected(), QStringLiteral("p31.jpg"));
    User().Press(Qt::Key_Escape);
    EXPECT_FALSE(W().FullScreen().Active());
    QApplication::processEvents();
    EXPECT_TRUE(selectedCellShows()) << "after full screen the list lost sight of the shown picture";

    User().Press(Qt::Key_Return);
    EXPECT_TRUE(W().FullScreen().Active());
    User().Press(Qt::Key_Escape);
    EXPECT_TRUE(selectedCellShows());

    // The first zoom step from the fitted size is one a person can see.
    User().ClickThumb(QStringLiteral("zz.jpg"));
    TZoom& zoom = W().PictureView().Zoom();
    const double fitted = zoom.ShownScale();
    ASSERT_LT(fitted, 1.0);
    User().Press(QKeySequence(Qt::CTRL | Qt::Key_Equal));
    EXPECT_GE(zoom.Factor() / fitted, 1.15) << "from " << fitted << " to " << zoom.Factor();
    User().Press(QKeySequence(Qt::CTRL | Qt::Key_0));
    User().Press(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    EXPECT_LE(zoom.Factor() / fitted, 1 / 1.15) << "from " << fitted << " to " << zoom.Factor();
    User().Press(QKeySequence(Qt::CTRL | Qt::Key_1));
    EXPECT_EQ(zoom.Factor(), 1.0);
    const std::size_t actual = PixelHash(W().FDispBitmap);
    User().WheelPicture(120, Qt::ControlModifier);
    EXPECT_GT(zoom.Factor(), 1.0);
    User().Press(QKeySequence(Qt::CTRL | Qt::Key_0));
    EXPECT_FALSE(zoom.Active());
    (void)actual;
}

// Delete asks, then moves the picture to the trash and shows its neighbour;
// Shift with Delete asks the other question and deletes for good.
TEST_F(PictureJourneys, DeleteToTheTrashAndForGood)
{
    const QString folder = MakeFolder(QStringLiteral("del"),
                                      {QStringLiteral("1.jpg=camera/Canon_40D.jpg"), QStringLiteral("2.jpg=camera/Nikon_D70.jpg"),
                                       QStringLiteral("3.jpg=camera/Pentax_K10D.jpg")});
    Start({folder + QStringLiteral("/2.jpg")});
    QString question;
    User().WhenDialogShows([&](QWidget* box) {
        question = box->windowTitle();
        TUser::PressIn(box, Qt::Key_Return);
    });
    User().RightClickThumb(QStringLiteral("2.jpg"));
    User().ClickOpenMenuItem(W().Commands->pmiDelFile);
    ASSERT_TRUE(User().DialogAnswered());
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/2.jpg")));
    const QString trash = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Trash/files/2.jpg");
    EXPECT_TRUE(QFile::exists(trash)) << trash.toStdString();
    EXPECT_EQ(Listed(), (QStringList {QStringLiteral("1.jpg"), QStringLiteral("3.jpg")}));
    EXPECT_EQ(Panel(2), QStringLiteral("2 Pieces")) << "the count kept the deleted picture";
    EXPECT_EQ(Selected(), QStringLiteral("3.jpg"));
    EXPECT_EQ(ShownFile(), folder + QStringLiteral("/3.jpg"));

    // Escape keeps the file.
    User().WhenDialogShows([](QWidget* box) { TUser::PressIn(box, Qt::Key_Escape); });
    User().RightClickThumb(QStringLiteral("3.jpg"));
    User().ClickOpenMenuItem(W().Commands->pmiDelFile);
    ASSERT_TRUE(User().DialogAnswered());
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/3.jpg")));
    EXPECT_EQ(Listed().size(), 2);

    // Shift held while the item is clicked: deleted for good.
    User().WhenDialogShows([&](QWidget* box) {
        question = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text();
        TUser::PressIn(box, Qt::Key_Return);
    });
    User().RightClickThumb(QStringLiteral("3.jpg"));
    QMenu* menu = TUser::OpenMenu();
    ASSERT_NE(menu, nullptr);
    const QPoint at = menu->actionGeometry(W().Commands->pmiDelFile).center();
    QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, Qt::ShiftModifier, at);
    ASSERT_TRUE(User().DialogAnswered());
    EXPECT_EQ(question, QStringLiteral("Are you sure to delete the selected picture?"));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/3.jpg")));
    EXPECT_EQ(Listed(), QStringList {QStringLiteral("1.jpg")});
}

// Dragging a large picture moves it; the wheel scrolls it.
TEST_F(PictureJourneys, DragAndWheelOnALargePicture)
{
    const QString folder = MakeFolder(QStringLiteral("big"), {QStringLiteral("a.jpg=orientation/Landscape_1.jpg")});
    WriteIni("[View]\nFitView=0\n");
    Start({folder + QStringLiteral("/a.jpg")});
    QScrollBar* h = W().ScrollBox1->horizontalScrollBar();
    QScrollBar* v = W().ScrollBox1->verticalScrollBar();
    ASSERT_GT(v->maximum(), 0);
    const int h0 = h->value();
    const int v0 = v->value();
    User().DragPicture(W().PaintBox1->mapFrom(W().ScrollBox1->viewport(), QPoint(100, 100)),
                       W().PaintBox1->mapFrom(W().ScrollBox1->viewport(), QPoint(60, 70)));
    EXPECT_EQ(h->value(), h0 + 40);
    EXPECT_EQ(v->value(), v0 + 30);
    User().WheelPicture(-240);
    EXPECT_EQ(v->value(), v0 + 30 - 16);
    User().WheelPicture(60);
    EXPECT_EQ(v->value(), v0 + 30 - 16) << "a wheel step below 120 scrolled";
}
