/*
 * Checks the frame of the main window, then the screenshot taker and the command line parser. The
 * windows are built with false and without a settings file, so the expected sizes and texts are
 * the built-in ones. Tests that measure the layout first show the window and wait until it is
 * exposed, because child widgets get their final geometry only then. The parser tests need no
 * window: they turn a list of arguments into a TCommandLine and compare its fields.
 */
#include <QApplication>
#include <QLabel>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "app/CommandLine.h"
#include "common/TestSupport.h"
#include "app/ScreenshotTaker.h"
#include "app/ScrollBox.h"
#include "app/StatusBar.h"
#include "app/fMain.h"
#include "browse/VornDirFileTree.h"
#include "browse/VornThumbView.h"
#include "widgets/PaintBox.h"

TEST(MainWindowFrame, TitleGeometryAndComponents)
{
    TfMain window(false);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Mirel"));
    EXPECT_EQ(window.FOrgCaption, QStringLiteral("Mirel"));
    // Read before the window is shown, so no window manager has had a chance to move or resize it.
    EXPECT_EQ(window.geometry(), QRect(192, 104, 696, 480));
    // findChild() searches by object name through all levels, so renaming one of these objects
    // breaks the lookup even if the member keeps its name.
    for (const char* name : {"ScrollBox1", "PaintBox1", "lbErrMsg", "StatusBar1", "splLeft", "splRight", "VornDirFileTree1", "ThumbView"})
        EXPECT_NE(window.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_FALSE(window.lbErrMsg->isVisible());
    EXPECT_EQ(window.PaintBox1->size(), QSize(0, 0));
    EXPECT_TRUE(window.FDispBitmap.Empty());
}

TEST(MainWindowFrame, StatusPanelsHaveTheirWidthsAndAlignments)
{
    TfMain window(false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const struct { int width; Qt::Alignment align; } panels[] = {
        {360, Qt::AlignLeft}, {214, Qt::AlignHCenter}, {66, Qt::AlignHCenter}, {50, Qt::AlignLeft}};
    ASSERT_EQ(window.StatusBar1->PanelCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(window.StatusBar1->PanelWidth(i), panels[i].width) << i;
        // The alignment also carries vertical flags, so the horizontal one is tested as a bit and
        // not by equality.
        EXPECT_TRUE(window.StatusBar1->Panel(i)->alignment() & panels[i].align) << i;
    }
    EXPECT_EQ(window.StatusBar1->Panel(0)->width(), 360);
    window.resize(1000, 480);
    // The resize reaches the panels through the layout, which needs the event loop to run.
    QApplication::processEvents();
    EXPECT_EQ(window.StatusBar1->Panel(2)->width(), 66);
    // The three fixed panels take 360 + 214 + 66 = 640 of 1000 pixels, which leaves 360 for the
    // last. The bound of 300 allows for margins and spacing. PanelWidth(3) stays at its nominal
    // 50.
    EXPECT_GE(window.StatusBar1->Panel(3)->width(), 300) << "the last panel takes the rest";
    // Long texts are cut, never widening the fixed panels.
    window.StatusBar1->SetPanelText(1, QString(500, QLatin1Char('x')));
    QApplication::processEvents();
    EXPECT_EQ(window.StatusBar1->Panel(1)->width(), 214);
}

TEST(MainWindowFrame, LayoutPutsPictureAreaBetweenTreeAndList)
{
    TfMain window(false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const int treeRight = window.VornDirFileTree1->geometry().right();
    const int boxLeft = window.ScrollBox1->geometry().left();
    const int boxRight = window.ScrollBox1->geometry().right();
    const int listLeft = window.ThumbView->geometry().left();
    EXPECT_EQ(window.VornDirFileTree1->width(), 161);
    EXPECT_LT(treeRight, boxLeft);
    EXPECT_LT(boxRight, listLeft);
    EXPECT_LT(window.splRight->geometry().left(), listLeft);
    // QRect::right() is left + width - 1, one less than the true edge: a splitter at 10 with width
    // 3 reports 12, and the list beside it starts at 13. The + 1 makes touching edges count.
    EXPECT_GE(window.splRight->geometry().right() + 1, listLeft) << "splitter docks to the list's left";
    // rect() starts at 0,0, so the message label has to cover the whole viewport from its origin.
    EXPECT_EQ(window.lbErrMsg->geometry(), window.ScrollBox1->viewport()->rect());
}

TEST(MainWindowFrame, StatusTipsGoToFirstPanel)
{
    TfMain window(false);
    QStatusTipEvent tip(QStringLiteral("Revert picture"));
    // sendEvent() delivers at once, so the window needs neither to be shown nor to have its events
    // processed.
    QApplication::sendEvent(&window, &tip);
    EXPECT_EQ(window.StatusBar1->PanelText(0), QStringLiteral("Revert picture"));
}

TEST(ScreenshotTakerTest, SavesThePngOnceStartupEnds)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("shot.png"));
    TfMain window(false);
    window.show();
    TScreenshotTaker taker(&window, file);
    taker.Start();
    // exec() returns only when the application is told to quit, so the picture must have been
    // dealt with by then. The exit code 0 stands for success.
    EXPECT_EQ(QApplication::exec(), 0);
    QImage shot(file);
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size() / shot.devicePixelRatio(), window.size());
}

TEST(CommandLineTest, OptionsAndPaths)
{
    // The list holds the arguments alone, without the program's name in front.
    const auto parse = [](std::initializer_list<const char*> args) {
        QStringList list;
        for (const char* a : args)
            list << QString::fromUtf8(a);
        return TCommandLine::Parse(list);
    };
    // A value may follow as the next word or after an equals sign. The word after "s.png" is a
    // path again, so an option takes just one value.
    TCommandLine a = parse({"--screenshot", "s.png", "/pics", "--settings=x.ini"});
    EXPECT_EQ(a.ScreenshotFile, QStringLiteral("s.png"));
    EXPECT_EQ(a.SettingsFile, QStringLiteral("x.ini"));
    EXPECT_EQ(a.Paths, QStringList{QStringLiteral("/pics")});
    EXPECT_TRUE(a.Error.isEmpty());
    EXPECT_TRUE(parse({"--help"}).Help);
    EXPECT_TRUE(parse({"--version"}).Version);
    // An unknown option, an option at the end without its value and an empty value after the
    // equals sign are all reported through Error.
    EXPECT_FALSE(parse({"--bogus"}).Error.isEmpty());
    EXPECT_FALSE(parse({"--screenshot"}).Error.isEmpty());
    EXPECT_FALSE(parse({"--settings="}).Error.isEmpty());
    EXPECT_EQ(parse({"-x"}).Paths, QStringList{QStringLiteral("-x")}) << "only -- starts an option";
}

TEST(CommandLineTest, DesktopArgumentsBecomeLocalPaths)
{
    struct Case {
        const char* Argument;
        const char* Path;
    };
    // Only file URLs are converted. %20 becomes a space, and the three escaped bytes E6 97 85
    // become one UTF-8 character. The scheme is matched without regard to case, a colon inside a
    // relative path does not make it a URL, and an http address is passed through unchanged.
    const Case cases[] = {
        {"file:///home/u/Pics/a%20b.jpg", "/home/u/Pics/a b.jpg"},
        {"file:///tmp/%E6%97%85.png", "/tmp/\xe6\x97\x85.png"},
        {"FILE:///x/y.gif", "/x/y.gif"},
        {"/plain/path.jpg", "/plain/path.jpg"},
        {"relative/file:name.jpg", "relative/file:name.jpg"},
        {"http://host/a.jpg", "http://host/a.jpg"},
    };
    for (const Case& c : cases) {
        const TCommandLine line = TCommandLine::Parse({QString::fromUtf8(c.Argument)});
        EXPECT_EQ(line.Paths, QStringList{QString::fromUtf8(c.Path)}) << c.Argument;
    }
    const TCommandLine several = TCommandLine::Parse({QStringLiteral("file:///a/1.jpg"), QStringLiteral("/b/2.jpg")});
    EXPECT_EQ(several.Paths.value(0), QStringLiteral("/a/1.jpg")) << "the first of several files counts";
}
