// The command table of the real main window, offscreen: the actions of
// ActionList1 and the menus as built, effects and adjustments run through
// the menus, the colour and cover-rate dialogs, Debug Mode, Undo, and the
// guard that turns a failing command into an error box.
#include <map>
#include <memory>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "app/MainCommands.h"
#include "app/PictureView.h"
#include "app/StatusBar.h"
#include "app/dialogs/fCoverRate.h"
#include "app/fMain.h"
#include "browse/VornDirFileTree.h"
#include "browse/VornThumbView.h"
#include "common/TestSupport.h"
#include "effects/EffectTransforms.h"
#include "widgets/MessageBox.h"
#include "widgets/PaintBox.h"

namespace {

// One expected action. Captions and hints are read as UTF-8, since some captions are Chinese; the
// other strings are read as Latin-1 and must stay plain ASCII. The last two fields are compared
// with isCheckable and isChecked in a freshly made window, before a command has run.
struct TActionRow {
    const char* name;
    const char* category;
    const char* caption;
    const char* hint;
    const char* shortcuts; // as QKeySequence::listToString (PortableText)
    bool autoCheck;
    bool checked;
};

// The command table as the program's users know it.
const TActionRow kActions[] = {
    {"actOpenDir", "File", "&Browse...", "Open directory of pictures", "Ctrl+O", false, false},
    {"actSaveCurrPic", "File", "Save &Current Picture...", "Save current picture", "F11", false, false},
    {"actSaveAs", "File", "&Save As...", "Save as another name of current picture", "F12", false, false},
    {"actAutoBrowse", "File", "Auto B&rowse", "Auto Browse pictures", "Ctrl+B", true, false},
    {"actLastPicture", "File", "&Last Picture", "Show last picture", "F4", false, false},
    {"actNextPicture", "File", "&Next Picture", "Show next picture", "F5", false, false},
    {"actSetAutoBrowse", "View", "Auto &Browse Settings...", "Set auto browse options", "", false, false},
    {"actSearchSubDir", "View", "&Search Sub Folders", "Search sub folders", "", true, true},
    {"actSearchHiddenDir", "View", "Search Hi&dden Folders", "Search hidden folders", "", true, true},
    {"actShowRecentMenu", "View", "Remember &Opened Folders", "Show latest opened folders", "", true, true},
    {"actStatusBar", "View", "Stat&us Bar", "Show/Hide status bar", "", true, true},
    {"actQuickShow", "View", "&Quick Mode", "Use GDI+ to quick show picture", "Ctrl+T", true, true},
    {"actDebugMode", "View", "Debu&g Mode", "Enter debug mode", "Ctrl+D", true, false},
    {"actFitView", "View", "Fi&t Window", "Auto adjust size for fitting window when show picture", "", true, true},
    {"actMarkRotateInfo", "View", "&Remember Ratation", "Remember rotation (angle) when rotate the picture", "", true, true},
    {"actShowPicTip", "View", "Show P&icture Detail", "Show picture detail in thumbnail list", "", true, true},
    {"actUseThumbnailCache", "View", "Use S&hared Thumbnail Cache",
     "Use and fill the thumbnail cache shared with other programs", "", true, true},
    {"actShowArchives", "View", "Show &Archives as Folders", "Show archives as folders in the folder tree", "", true,
     false},
    {"actSortByName", "View", "&Name", "List pictures in the order of their names", "", true, true},
    {"actSortByDateTaken", "View", "Date &Taken",
     "List pictures by the date they were taken, else by the date they were modified", "", true, false},
    {"actSortByDateModified", "View", "Date &Modified", "List pictures by the date their files were modified", "", true,
     false},
    {"actSortBySize", "View", "&Size", "List pictures by the size of their files", "", true, false},
    {"actSortByType", "View", "T&ype", "List pictures by their file type", "", true, false},
    {"actSortDescending", "View", "&Descending", "List pictures in the reverse order", "", true, false},
    {"actNaturalNameOrder", "View", "Natura&l Name Order",
     "Compare numbers in names by their value (IMG_9 before IMG_10)", "", true, true},
    {"actFullScreen", "View", "&Full Screen", "Show the picture alone on the whole screen", "Return; Enter", true, false},
    {"actZoomIn", "View", "Zoom &In", "Enlarge the picture", "Ctrl+=; Ctrl++; Ctrl+Num++", false, false},
    {"actZoomOut", "View", "Zoom &Out", "Reduce the picture", "Ctrl+-; Ctrl+Num+-", false, false},
    {"actZoomFit", "View", "&Window Size", "Show the picture as the window lays it out, without zoom", "Ctrl+0", false,
     false},
    {"actZoomActual", "View", "&Actual Size", "Show the picture at its own size (100 %)", "Ctrl+1", false, false},
    {"actColourManage", "View", "&Colour Management",
     "Show pictures with an embedded colour profile in the display's colours", "", true, true},
    {"actShowInfoPanel", "View", "Picture I&nformation",
     "Show every metadata item of the picture and its histogram beside it", "Ctrl+I", true, false},
    {"actRevert", "Effect", "&Undo", "Revert picture", "Ctrl+Z", false, false},
    {"actBlurSoft", "Effect", "Blu&r/Soften", "", "", false, false},
    {"actSharpen", "Effect", "&Sharpen", "", "", false, false},
    {"actGrayScale", "Effect", "&Graying", "Graying picture", "", false, false},
    {"actReverseColor", "Effect", "In&verse Color/Negative", "", "", false, false},
    {"actExposure", "Effect", "&Exposure", "", "", false, false},
    {"actEmboss", "Effect", "E&mboss", "", "", false, false},
    {"actEngrave", "Effect", "En&grave", "", "", false, false},
    {"actWoodcut", "Effect", "Woodc&ut", "Woodcut in black and white", "", false, false},
    {"actWatercolor", "Effect", "&Watercolor", "", "", false, false},
    {"actCanvasOut", "Effect", "Oil &Painting", "", "", false, false},
    {"actLight", "Effect", "&Lamplight...", "", "", false, false},
    {"actMergeColor", "Effect", "&Merge Color", "", "", false, false},
    {"actCover", "Effect", "&Cover...", "F6 key may set the rate of cover picture", "", false, false},
    {"actCoverPercent", "Effect", "&Rate of Cover", "", "F6", false, false},
    {"actBrightDark", "Effect", "Bright &Dark", "", "", false, false},
    {"actAdjSize", "Adjust", "调整大小(&A)", "Adjust size", "Ctrl+J", false, false},
    {"actAdjRGB", "Adjust", "Tr&icolor...", "Adjust tricolor", "", false, false},
    {"actAdjHue", "Adjust", "&Hue...", "Adjust color hue", "", false, false},
    {"actAdjBrightness", "Adjust", "&Brightness...", "Adjust brightness", "", false, false},
    {"actAdjBrightness2", "Adjust", "亮度(&2)", "", "", false, false},
    {"actAdjSaturation", "Adjust", "Sa&turation...", "Adjust saturation", "", false, false},
    {"actEnhanceContrast", "Adjust", "&Enhance Contrast", "", "", false, false},
    {"actWeakenContrast", "Adjust", "&Weaken Contrast", "", "", false, false},
    {"actHorzMirror", "Adjust", "Mirror &Horizontally", "", "", false, false},
    {"actVertMirror", "Adjust", "Mirror &Vertically", "", "", false, false},
    {"actLevorotation90", "Adjust", "&Levorotation 90 Degrees",
     "Rotation to the left (counter clockwise direction) 90 degrees", "Ctrl+Left", false, false},
    {"actDextrorotation90", "Adjust", "&Dextrorotation 90 Degrees",
     "Rotation to the right (clockwise direction) 90 degrees", "Ctrl+Right", false, false},
    {"actRotate180", "Adjust", "R&atate 180 Degrees", "", "Ctrl+Down; Ctrl+Up", false, false},
    {"actApplyRotation", "Adjust", "A&pply Rotation to File",
     "Turn the selected JPEG pictures upright in their files, without loss", "", false, false},
    {"actQuickGif", "Extra", "Speed &Up", "Speed up GIF animation", "Ctrl+K", false, false},
    {"actSlowGif", "Extra", "Speed &Down", "Speed down GIF animation", "Ctrl+M", false, false},
    {"actOriginGif", "Extra", "&Origin Rate", "Show GIF animation at origin rate", "Ctrl+Y", false, false},
    {"actFileProp", "Other", "Current &File Property", "Show system properties of current file", "", false, false},
    {"actEditExif", "Other", "Edit &Exif Properties", "Edit exif properties", "F2", false, false},
    {"actRename", "Other", "Rena&me...", "Rename the selected picture", "Shift+F2", false, false},
    {"actCopyTo", "File", "Cop&y To Folder...", "Copy the selected pictures into another folder", "", false, false},
    {"actMoveTo", "File", "Mo&ve To Folder...", "Move the selected pictures into another folder", "", false, false},
    {"actUpdateDir", "DirTree", "&Update Current Folder", "", "F10", false, false},
    {"actAbout", "Help", "&About...", "", "", false, false},
};

// The entries of a menu by name, "-" for a separator.
QStringList entries(const QMenu* menu)
{
    // Takes hidden entries as well, because visibility is not asked; the tests check that
    // separately.
    QStringList names;
    for (const QAction* a : menu->actions())
        names << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    return names;
}

QStringList split(const char* text)
{
    // Skipping empty parts lets the lists be written as adjoining string literals with a blank at
    // the join, and makes "" an empty list.
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Gives each test the real main window with no picture shown and collects message boxes in a list
// in place of opening them. Tests then bring up a picture by showSmall or showLarge, run commands
// through item(), and compare the window's bitmaps with transforms they apply themselves.
class CommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed before the window is made, so that a box during its construction is caught too
        // and cannot block the test in a modal loop. Any kind other than an error fails the test
        // at once.
        TMessageBox::SetShower([this](QWidget*, const QString& text, const QString& caption, TMessageBox::TKind kind) {
            boxes.push_back({text, caption});
            EXPECT_EQ(kind, TMessageBox::mbError);
        });
        w = std::make_unique<TfMain>(false);
        w->resize(900, 700);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        // The window is destroyed while the shower is still in place. The shower has to be removed
        // afterwards: it holds a pointer to this fixture, while the place it is stored in lives on
        // for the next test.
        w.reset();
        TMessageBox::SetShower(nullptr);
    }

    // Searches all descendants of the window, so items of the menu bar and of the pop-up menus are
    // found alike. It uses EXPECT and not ASSERT because a fatal assertion cannot stand in a
    // function that returns a value.
    QAction* item(const char* name) const
    {
        auto* found = w->findChild<QAction*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Copies a test picture into the temporary folder and shows it.
    QString show(const QString& source, const QString& name)
    {
        const QString target = dir.filePath(name);
        // QFile::copy refuses to overwrite, so a copy left by an earlier call with the same name
        // has to go first.
        QFile::remove(target);
        EXPECT_TRUE(QFile::copy(source, target));
        // The copy takes over the permissions of its source; test data that is read-only would
        // otherwise give a read-only picture.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        w->Commands->actQuickShow->setChecked(false);
        w->OpenFolder(dir.path());
        // Looked up by name, since the position depends on how the folder is sorted and on which
        // other pictures it holds.
        const int index = w->ThumbView->FileInfos().IndexOf(name);
        EXPECT_GE(index, 0);
        // Deselected first, so that selecting it two lines down is a change even if opening the
        // folder had already selected it.
        w->ThumbView->SetSelected(index, false);
        w->ThumbView->SetItemIndex(index);
        w->ThumbView->SetSelected(index, true);
        return target;
    }

    // Small enough to be shown unscaled, so effects can be compared pixel by pixel on the display
    // bitmap. Its counterpart showLarge gives a picture for which FScaled is set; the tests assert
    // either state before relying on it.
    QString showSmall() { return show(TestDataPath(QStringLiteral("camera/Canon_40D.jpg")), QStringLiteral("small.jpg")); }
    QString showLarge()
    {
        return show(TestDataPath(QStringLiteral("orientation/Landscape_1.jpg")), QStringLiteral("large.jpg"));
    }

    struct TBox {
        QString text, caption;
    };
    // Filled by the shower set in SetUp; tests that expect no error check that it is still empty.
    std::vector<TBox> boxes;
    std::unique_ptr<TfMain> w;
    // Declared after the window and so destroyed before it would be, which does no harm because
    // TearDown has already reset the window.
    QTemporaryDir dir;
};

} // namespace

TEST_F(CommandsTest, ActionListHoldsTheCommandTable)
{
    QObject* list = w->findChild<QObject*>(QStringLiteral("ActionList1"));
    ASSERT_NE(list, nullptr);
    std::map<QString, QAction*> live;
    // Only direct children count, so actions that belong to menus or other objects do not get into
    // the comparison.
    for (QAction* a : list->findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly))
        live[a->objectName()] = a;
    // Compared before the loop, because the lookup by [] there adds an empty entry for a missing
    // name and would change the size. This check finds actions that the table lacks; the loop
    // finds rows without an action.
    EXPECT_EQ(live.size(), std::size(kActions));
    for (const TActionRow& row : kActions) {
        SCOPED_TRACE(row.name);
        // For an unknown name the map yields a null pointer, which the next line turns into a
        // failure under the row's name.
        QAction* a = live[QString::fromLatin1(row.name)];
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->property("category").toString(), QString::fromLatin1(row.category));
        EXPECT_EQ(a->text(), QString::fromUtf8(row.caption));
        EXPECT_EQ(a->statusTip(), QString::fromUtf8(row.hint));
        // Several shortcuts are compared as one string, in order: full screen must give "Return;
        // Enter", and an action without a shortcut the empty string.
        EXPECT_EQ(QKeySequence::listToString(a->shortcuts(), QKeySequence::PortableText), QString::fromLatin1(row.shortcuts));
        EXPECT_EQ(a->isCheckable(), row.autoCheck);
        EXPECT_EQ(a->isChecked(), row.checked);
        // These two stay in the list and in the table although the user does not see them; all
        // others must be visible.
        const bool hidden = QByteArray(row.name) == "actSaveCurrPic" || QByteArray(row.name) == "actAdjBrightness2";
        EXPECT_EQ(a->isVisible(), !hidden);
        EXPECT_TRUE(w->actions().contains(a)) << "its shortcut works without a menu";
    }
}

TEST_F(CommandsTest, MenusHoldTheirItemsInOrder)
{
    QStringList recent;
    // The sixteen entries for recent folders are numbered by one upper-case hexadecimal digit: 9
    // gives miRecent_9, 10 gives miRecent_A and 15 gives miRecent_F.
    for (int i = 0; i < 16; ++i)
        recent << QStringLiteral("miRecent_%1").arg(QString::number(i, 16).toUpper());
    // The expected names in order, sub menus included under their own names. In miFile the recent
    // entries stand between two separators, the one that ends the first list and the one that
    // begins the last.
    const struct {
        const char* menu;
        QStringList items;
    } menus[] = {
        {"miFile", split("B1 R5 A2 R7 - Rename2 CopyTo1 MoveTo1 - L1 N30 -") + recent + split("- miExit")},
        {"miEffect", split("R1 - S3 P1 G1 V1 X1 - B2 N9 W3 N16 N17 N18 - M1 C1 N19")},
        {"miAdjust", split("R3 - A4 - C3 H1 B5 N210 S5 E1 W1 - N14 N15 N90L1 N90D1 N1801 ApplyRotation1")},
        {"miView", split("B7 - S1 D1 O1 - L2 - Q1 G4 T1 R4 - I1 InfoPanel1 UseThumbnailCache1 ShowArchives1 miSortBy "
                         "NaturalNameOrder1 - FullScreen1 miZoom ColourManage1")},
        {"miSortBy", split("SortByName1 SortByDateTaken1 SortByDateModified1 SortBySize1 SortByType1 - SortDescending1")},
        {"miZoom", split("ZoomIn1 ZoomOut1 - ZoomFit1 ZoomActual1")},
        {"miHelp", split("A1")},
        {"pmDirTree", split("U1 pmiShellOpenDir - S2 D2 - pmiDirTreeColor - pmiDirProp")},
        {"pmPreview", split("pmiShellOpen pmiShellEdit pmiOpenAs R8 - pmiDelFile - I2 G3 Rename1 CopyTo2 MoveTo2 ApplyRotation2 - "
                                   "pmiMultiProps pmiFileProp")},
        {"pmGraphic", split("R2 A5 pmiExtraProcess - R6 A3 - S4 P2 G2 V2 B3 - B4 N10 W4 N21 N22 N23 - M2 C2 N20 - "
                            "C4 H2 B6 N211 S6 E2 W2 - pmiGraphicProp")},
        {"pmiExtraProcess", split("K1 M3 - U2")},
    };
    for (const auto& m : menus) {
        auto* menu = w->findChild<QMenu*>(QString::fromLatin1(m.menu));
        ASSERT_NE(menu, nullptr) << m.menu;
        EXPECT_EQ(entries(menu), m.items) << m.menu;
    }
    QStringList bar;
    // Each entry of the bar is the action of a menu, so the name is taken from the menu behind it.
    for (QAction* a : w->menuBar()->actions())
        bar << a->menu()->objectName();
    EXPECT_EQ(bar, split("miFile miEffect miAdjust miView miHelp"));
    EXPECT_EQ(w->menuBar()->objectName(), QStringLiteral("MainMenu1"));

    // Own captions, the hidden items and the default item.
    EXPECT_EQ(item("M1")->text(), QStringLiteral("&Merge Color..."));
    // Qt shows what follows the tab in the shortcut column. The text is the menu item's own: the
    // action actAdjSize it belongs to has a different caption.
    EXPECT_EQ(item("A4")->text(), QStringLiteral("&Resize...\tCtrl+J"));
    EXPECT_EQ(item("N210")->text(), QStringLiteral("Brightness...(2)"));
    EXPECT_EQ(item("N211")->text(), QStringLiteral("Brightness(&2)"));
    EXPECT_EQ(item("N211")->statusTip(), QStringLiteral("Another brightness"));
    EXPECT_EQ(item("C1")->text(), QStringLiteral("&Cover..."));
    // All four are listed in the menus above, since a hidden item keeps its place there.
    for (const char* hidden : {"R5", "R6", "N210", "N211"})
        EXPECT_FALSE(item(hidden)->isVisible()) << hidden;
    EXPECT_EQ(w->Commands->pmPreview->defaultAction(), w->Commands->pmiShellOpen);
    // A sub menu is hidden through its menu action; the items inside it are not touched.
    EXPECT_FALSE(w->Commands->pmiExtraProcess->menuAction()->isVisible());
    EXPECT_EQ(item("pmiDirTreeColor")->statusTip(), QStringLiteral("Set background color of folder tree"));
}

TEST_F(CommandsTest, MenuItemsFollowTheirActions)
{
    // An auto-checking item shows the option and switches it.
    QAction* i1 = item("I1");
    // The item has to be checkable itself, or its own check mark could not follow the action.
    ASSERT_TRUE(i1->isCheckable());
    EXPECT_TRUE(i1->isChecked());
    // Triggered at the item: the change has to reach the action, and from there the second item I2
    // in another menu.
    i1->trigger();
    EXPECT_FALSE(w->Commands->actShowPicTip->isChecked());
    EXPECT_FALSE(i1->isChecked());
    EXPECT_FALSE(item("I2")->isChecked());
    // Now the other way round, from the action to the item.
    w->Commands->actShowPicTip->trigger();
    EXPECT_TRUE(i1->isChecked());

    // No picture has been opened in this test, and these items must be enabled all the same. What
    // some of them do without a picture is tested by CommandsWithoutAPictureDoNothing.
    for (const char* name : {"R1", "S3", "M1", "C1", "N19", "E1", "N14", "N90L1", "U1", "A1", "pmiDirTreeColor", "K1",
                             "G3", "A4", "C3", "H1", "B5", "S5", "N18", "B1", "A2", "A3", "pmiShellOpen",
                             "pmiShellEdit", "pmiOpenAs", "pmiDelFile", "pmiMultiProps", "pmiFileProp",
                             "pmiGraphicProp", "pmiShellOpenDir", "pmiDirProp"})
        EXPECT_TRUE(item(name)->isEnabled()) << name;
}

TEST_F(CommandsTest, EffectsThroughTheMenusChangeThePictureAsTheTransformsDo)
{
    showSmall();
    ASSERT_FALSE(w->FDispBitmap.Empty());
    ASSERT_FALSE(w->FScaled) << "the picture fits: every effect works on the display bitmap";
    // Pairs of a menu item and the transform it must run. Some transforms come up twice, under the
    // item of the menu bar and that of the picture's pop-up menu: S3 and S4 both soften.
    const struct {
        const char* item;
        TEffectTransform transform;
    } cases[] = {
        {"S3", BlurSoftTransform},        {"P1", SharpenTransform},        {"G1", GrayScaleTransform},
        {"V1", ReverseColorTransform},    {"X1", ExposureTransform},       {"B2", EmbossTransform},
        {"N9", EngraveTransform},         {"W3", WoodcutTransform},
        {"N19", BrightDarkTransform},    {"E1", EnhanceContrastTransform},
        {"W1", WeakenContrastTransform},  {"N14", HorzMirrorTransform},    {"N15", VertMirrorTransform},
        {"S4", BlurSoftTransform},        {"N20", BrightDarkTransform},    {"W2", WeakenContrastTransform},
        {"N90L1", Levorotation90Transform}, {"N90D1", Dextrorotation90Transform}, {"N1801", Rotate180Transform},
    };
    // With the option on, a rotation is remembered and Undo shows the file with that turn again.
    // After N90L1 the next round would then start from a turned picture and no longer match the
    // original.
    w->Commands->actMarkRotateInfo->setChecked(false);
    const TBitmap original = w->FDispBitmap;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        // Every case starts from the file as it is, so the effects do not add up and a failure in
        // one does not carry over to the next.
        item("R1")->trigger();
        ASSERT_TRUE(SamePixels(w->FDispBitmap, original)) << "Undo shows the file again";
        TBitmap expected = original;
        // The parameters come from the window itself, so the test checks which transform is run
        // with them, not what their values are.
        c.transform(w->EffectParams(), expected);
        item(c.item)->trigger();
        EXPECT_TRUE(SamePixels(w->FDispBitmap, expected));
    }
    // Watercolour and oil painting draw random offsets: they change the
    // picture, keeping its size.
    for (const char* name : {"N16", "N17", "N21", "N22"}) {
        // N16 and N17 belong to the Effect menu, N21 and N22 to the pop-up menu of the picture. As
        // the result differs from run to run, there is no expected bitmap to compare with.
        SCOPED_TRACE(name);
        item("R1")->trigger();
        item(name)->trigger();
        EXPECT_EQ(w->FDispBitmap.Width(), original.Width());
        EXPECT_EQ(w->FDispBitmap.Height(), original.Height());
        EXPECT_FALSE(SamePixels(w->FDispBitmap, original));
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CommandsTest, TimedEffectOnAScaledPictureWorksOnTheFullSizeOne)
{
    showLarge();
    ASSERT_TRUE(w->FScaled);
    // Kept for its size: the shown picture must come out as large as before, although the effect
    // works on FWorkBitmap.
    const TBitmap before = w->FDispBitmap;
    item("G1")->trigger();
    EXPECT_GT(w->FWorkBitmap.Width(), before.Width()) << "the effect ran on the larger picture";
    EXPECT_EQ(w->FDispBitmap.Width(), before.Width());
    EXPECT_EQ(w->FDispBitmap.Height(), before.Height());
    EXPECT_TRUE(w->StatusBar1->PanelText(0).startsWith(QStringLiteral("Time Spent "))) << "a timed effect";
    // Looks at a grid of points, every 37th row and 41st column, since checking each pixel would
    // cost time and add little. Equal red, green and blue show that the graying reached the
    // display bitmap too.
    for (int y = 0; y < w->FDispBitmap.Height(); y += 37)
        for (int x = 0; x < w->FDispBitmap.Width(); x += 41) {
            const Rgb p = PixelAt(w->FDispBitmap, y, x);
            EXPECT_TRUE(p.r == p.g && p.g == p.b) << y << "," << x;
        }
}

TEST_F(CommandsTest, RateOfCoverIsUsedByTheNextCover)
{
    showSmall();
    const TBitmap original = w->FDispBitmap;
    int rates = 0;
    // Stands in for running a dialog: it gets the dialog the command has prepared, and its return
    // value counts as the user's answer. One handler serves both commands here and tells the
    // dialogs apart by their type.
    w->OnExecDialog = [&](QDialog& dialog) {
        if (auto* rate = qobject_cast<TfCoverRate*>(&dialog)) {
            ++rates;
            EXPECT_EQ(rate->windowTitle(), QStringLiteral("Set Picture Cover Rate"));
            EXPECT_EQ(rate->size(), QSize(250, 80));
            EXPECT_EQ(rate->tkbCoverRate->minimum(), 1);
            EXPECT_EQ(rate->tkbCoverRate->maximum(), 100);
            EXPECT_EQ(rate->tkbCoverRate->tickInterval(), 10);
            // The rate the window starts with. The handler moves it to 30, a different value, so
            // that the check after the key press proves the new rate was taken over.
            EXPECT_EQ(rate->tkbCoverRate->value(), 50);
            EXPECT_EQ(rate->tkbCoverRate->geometry(), QRect(10, 6, 230, 28));
            EXPECT_EQ(rate->btOK->geometry(), QRect(30, 46, 75, 26));
            EXPECT_EQ(rate->btCancel->geometry(), QRect(145, 46, 75, 26));
            rate->tkbCoverRate->setValue(30);
            return int(QDialog::Accepted);
        }
        auto* colours = qobject_cast<QColorDialog*>(&dialog);
        EXPECT_NE(colours, nullptr);
        // The title is read while the dialog is showing, so that it is the one a user would see.
        colours->show();
        EXPECT_EQ(colours->windowTitle(), QStringLiteral("Set Cover Color"));
        colours->hide();
        colours->setCurrentColor(QColor(10, 200, 30));
        return int(QDialog::Accepted);
    };
    // F6 reaches the command although no menu holds it.
    w->activateWindow();
    // A shortcut fires only in the active window, so the window is made active before the key is
    // sent.
    QApplication::setActiveWindow(w.get());
    QTest::keyClick(w.get(), Qt::Key_F6);
    // Exactly one dialog: the key must reach the command once, not once for each place that knows
    // the shortcut.
    EXPECT_EQ(rates, 1);
    EXPECT_EQ(w->FCoverPercent, 30);
    EXPECT_TRUE(SamePixels(w->FDispBitmap, original)) << "the rate alone changes no picture";

    item("C1")->trigger();
    EXPECT_EQ(w->FCoverColor, RGB(10, 200, 30));
    // Read after the command has run, so the parameters hold both the colour just chosen and the
    // rate of 30 set before it.
    TEffectParams params = w->EffectParams();
    EXPECT_EQ(params.CoverPercent, 30);
    // Starts from the bitmap saved at the beginning; the display bitmap has the cover on it by now
    // and would be covered twice.
    TBitmap expected = original;
    CoverTransform(params, expected);
    EXPECT_TRUE(SamePixels(w->FDispBitmap, expected));
}

TEST_F(CommandsTest, CancelledDialogsChangeNothing)
{
    showSmall();
    const TBitmap original = w->FDispBitmap;
    const TColor merge = w->FMergeColor, cover = w->FCoverColor;
    const int percent = w->FCoverPercent;
    const QVariant treeColour = w->VornDirFileTree1->property("Color");
    // Each dialog is given a new value, yellow or 99, before it is rejected. A command that took
    // over the values without looking at the result would be found out this way.
    w->OnExecDialog = [](QDialog& dialog) {
        if (auto* colours = qobject_cast<QColorDialog*>(&dialog))
            colours->setCurrentColor(Qt::yellow);
        if (auto* rate = qobject_cast<TfCoverRate*>(&dialog))
            rate->tkbCoverRate->setValue(99);
        return int(QDialog::Rejected);
    };
    // The merge and cover commands are run from the menu bar and from the pop-up menu, each
    // through its own item.
    for (const char* name : {"M1", "C1", "M2", "C2", "pmiDirTreeColor"})
        item(name)->trigger();
    // Triggered directly, because this command has no item in a menu.
    w->Commands->actCoverPercent->trigger();
    EXPECT_EQ(w->FMergeColor, merge);
    EXPECT_EQ(w->FCoverColor, cover);
    EXPECT_EQ(w->FCoverPercent, percent);
    EXPECT_EQ(w->VornDirFileTree1->property("Color"), treeColour);
    EXPECT_TRUE(SamePixels(w->FDispBitmap, original));
}

TEST_F(CommandsTest, MergeColourAndTreeColourOnOk)
{
    showSmall();
    const TBitmap original = w->FDispBitmap;
    // Written by the handler and checked after each command, since the same handler answers both
    // colour dialogs.
    QString title;
    w->OnExecDialog = [&](QDialog& dialog) {
        auto* colours = qobject_cast<QColorDialog*>(&dialog);
        colours->show();
        title = colours->windowTitle();
        colours->hide();
        // Three different channel values, so that red and blue in the wrong order would not go
        // unnoticed.
        colours->setCurrentColor(QColor(0x12, 0x34, 0x56));
        return int(QDialog::Accepted);
    };
    item("M1")->trigger();
    EXPECT_EQ(title, QStringLiteral("Set Merge Color"));
    EXPECT_EQ(w->FMergeColor, RGB(0x12, 0x34, 0x56));
    TBitmap expected = original;
    MergeTransform(w->EffectParams(), expected);
    EXPECT_TRUE(SamePixels(w->FDispBitmap, expected));

    item("pmiDirTreeColor")->trigger();
    EXPECT_EQ(title, QStringLiteral("Set Background Color of Folder Tree"));
    // The tree keeps the colour twice, as a number in its property and in its palette; both have
    // to follow the dialog.
    EXPECT_EQ(w->VornDirFileTree1->property("Color").toInt(), RGB(0x12, 0x34, 0x56));
    EXPECT_EQ(w->VornDirFileTree1->palette().color(QPalette::Base), QColor(0x12, 0x34, 0x56));
}

TEST_F(CommandsTest, DebugModeOffRestoresTheCaption)
{
    // Taken before Debug Mode is on, as the caption to come back to. Showing a picture in that
    // mode must change it, or the last check would prove nothing.
    const QString original = w->windowTitle();
    w->Commands->actDebugMode->trigger();
    showSmall();
    EXPECT_NE(w->windowTitle(), original);
    // The item in the View menu, so the mode is left by another way than it was entered.
    item("G4")->trigger();
    EXPECT_FALSE(w->Commands->actDebugMode->isChecked());
    EXPECT_EQ(w->windowTitle(), original);
}

TEST_F(CommandsTest, UndoAfterEffectsAndRotationsShowsTheFileWithItsRememberedTurn)
{
    const QString file = showLarge();
    item("N90D1")->trigger();
    // The turn is remembered by a marker file beside the picture, named after it with the angle
    // added: "large.jpg~90".
    ASSERT_TRUE(QFileInfo::exists(file + QStringLiteral("~90")));
    item("G1")->trigger();
    item("N14")->trigger();
    // Turns add up: 90 from the first command and 180 from this one make the 270 expected in the
    // marker and in FRotation. The graying and the mirroring in between leave that sum alone.
    item("N1801")->trigger();
    ASSERT_TRUE(QFileInfo::exists(file + QStringLiteral("~270")));
    item("W3")->trigger();
    // Undo from the pop-up menu. It must drop the effects and the mirroring but keep the
    // remembered turn of 270 degrees.
    item("R2")->trigger();
    const TBitmap undone = w->FDispBitmap;
    EXPECT_EQ(w->FRotation, 270);

    // The same file shown afresh, with its marker.
    w->PictureView().ShowPicture(QString(), file);
    EXPECT_TRUE(SamePixels(undone, w->FDispBitmap));
    // Guards against both pictures being equally wrong: if neither had been turned, the comparison
    // above would still hold.
    EXPECT_LT(undone.Width(), undone.Height()) << "a landscape turned a quarter";
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CommandsTest, FailingCommandShowsAnErrorBoxAndKeepsThePicture)
{
    const QString file = showLarge();
    // Needed for the failure to come about: a scaled picture is turned from its full-size file,
    // and that file is removed two lines down.
    ASSERT_TRUE(w->FScaled);
    const TBitmap before = w->FDispBitmap;
    ASSERT_TRUE(QFile::remove(file));
    item("N90D1")->trigger();
    // One box, not several, and the size is asserted first because the lines after it read the
    // first entry.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(boxes[0].text.isEmpty());
    EXPECT_EQ(boxes[0].caption, QApplication::applicationDisplayName());
    EXPECT_TRUE(SamePixels(w->FDispBitmap, before));
    // A failed turn must leave no trace, neither in the window's angle nor as a marker file that a
    // later showing would apply.
    EXPECT_EQ(w->FRotation, 0);
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("~90")));

    // The window goes on working.
    w->Commands->actHorzMirror->trigger();
    TBitmap mirrored = before;
    HorzMirrorTransform(TEffectParams(), mirrored);
    EXPECT_TRUE(SamePixels(w->FDispBitmap, mirrored));
}

TEST_F(CommandsTest, CommandsWithoutAPictureDoNothing)
{
    // An effect, a pop-up-free adjustment, a rotation and Undo, all run with no folder opened:
    // each must return quietly, without an error box.
    for (const char* name : {"G1", "N19", "N90D1", "E1", "R1"})
        item(name)->trigger();
    EXPECT_TRUE(w->FDispBitmap.Empty());
    EXPECT_TRUE(boxes.empty());
}
