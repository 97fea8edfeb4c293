/*
 * Builds the main window's command table in two passes: first the actions with their captions,
 * hints, shortcuts and check states, then the menu bar and three popup menus whose entries refer
 * to those actions. One action can stand behind entries in several menus, so its state is kept in
 * one place and the entries follow it. Entries without an action are plain click items, whose
 * pointers are kept in members so that handlers can be attached to them. The objects belong to the
 * window, so the pointers held here are valid only while the window lives.
 */
#include "app/MainCommands.h"

#include <QAction>
#include <QActionGroup>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "app/ActionList.h"
#include "support/VornTranslator.h"

namespace {

// A Qt::Key enumerator converts to int implicitly, so callers pass it as it is. The sequence is
// that one key without a modifier.
QKeySequence key(int k)
{
    return QKeySequence(k);
}

// In Qt 6 the | of a modifier and a key gives a QKeyCombination, which QKeySequence takes
// directly. On macOS Qt::CTRL stands for the Command key.
QKeySequence ctrl(Qt::Key k)
{
    return QKeySequence(Qt::CTRL | k);
}

// Makes a menu that belongs to the window but hangs in no menu bar, so it stays unseen until it is
// popped up explicitly. The name is read as Latin-1, so keep it plain ASCII.
QMenu* popupMenu(QMainWindow* window, const char* name)
{
    auto* menu = new QMenu(window);
    menu->setObjectName(QString::fromLatin1(name));
    return menu;
}

} // namespace

// The order of the two calls matters: CreateMenus hands the action pointers to its entries, and
// they are null until CreateActions has run. The window must not be null, as its menu bar is used
// without a check.
TMainCommands::TMainCommands(QMainWindow* window)
{
    CreateActions(window);
    CreateMenus(window);
}

// Each action is described by one spec and stored in the member of the same name. Keep the
// shortcuts distinct over the whole table: when two enabled actions of a window share one, Qt
// reports it as ambiguous and triggers neither. The Alt+F4 set in CreateMenus counts as well.
void TMainCommands::CreateActions(QMainWindow* window)
{
    ActionList1 = new QObject(window);
    ActionList1->setObjectName(QStringLiteral("ActionList1"));
    // The lambda captures this, not the list, so ActionList1 is read at each call and has to be
    // set before the first one.
    const auto make = [this, window](const TActionSpec& spec) { return CreateAction(ActionList1, window, spec); };

    // A spec gives name, category, caption, hint and shortcuts in that order; an empty {} means no
    // shortcut. The & in a caption marks the letter that picks the entry in an open menu, so
    // "&Browse..." answers to B.
    actOpenDir = make({"actOpenDir", "File", "&Browse...", "Open directory of pictures", {ctrl(Qt::Key_O)}});
    actSaveCurrPic = make({"actSaveCurrPic", "File", "Save &Current Picture...", "Save current picture", {key(Qt::Key_F11)}});
    HideKeepingShortcuts(actSaveCurrPic, window);
    actSaveAs = make({"actSaveAs", "File", "&Save As...", "Save as another name of current picture", {key(Qt::Key_F12)}});
    // The two trailing flags are given for actions with a check state; the second is the state at
    // the start. So true, false begins unchecked, as here, and true, true begins checked, as for
    // actSearchSubDir below.
    actAutoBrowse = make({"actAutoBrowse", "File", "Auto B&rowse", "Auto Browse pictures", {ctrl(Qt::Key_B)}, true, false});
    actLastPicture = make({"actLastPicture", "File", "&Last Picture", "Show last picture", {key(Qt::Key_F4)}});
    actNextPicture = make({"actNextPicture", "File", "&Next Picture", "Show next picture", {key(Qt::Key_F5)}});

    actSetAutoBrowse = make({"actSetAutoBrowse", "View", "Auto &Browse Settings...", "Set auto browse options", {}});
    actSearchSubDir = make({"actSearchSubDir", "View", "&Search Sub Folders", "Search sub folders", {}, true, true});
    actSearchHiddenDir =
        make({"actSearchHiddenDir", "View", "Search Hi&dden Folders", "Search hidden folders", {}, true, true});
    actShowRecentMenu =
        make({"actShowRecentMenu", "View", "Remember &Opened Folders", "Show latest opened folders", {}, true, true});
    actStatusBar = make({"actStatusBar", "View", "Stat&us Bar", "Show/Hide status bar", {}, true, true});
    actQuickShow =
        make({"actQuickShow", "View", "&Quick Mode", "Use GDI+ to quick show picture", {ctrl(Qt::Key_T)}, true, true});
    actDebugMode = make({"actDebugMode", "View", "Debu&g Mode", "Enter debug mode", {ctrl(Qt::Key_D)}, true, false});
    actFitView = make({"actFitView", "View", "Fi&t Window", "Auto adjust size for fitting window when show picture", {},
                       true, true});
    actMarkRotateInfo = make({"actMarkRotateInfo", "View", "&Remember Ratation",
                              "Remember rotation (angle) when rotate the picture", {}, true, true});
    actShowPicTip = make({"actShowPicTip", "View", "Show P&icture Detail", "Show picture detail in thumbnail list", {},
                          true, true});
    actUseThumbnailCache = make({"actUseThumbnailCache", "View", "Use S&hared Thumbnail Cache",
                                 "Use and fill the thumbnail cache shared with other programs", {}, true, true});
    // Qt tells the two keys apart: Key_Return is the one on the main keyboard, Key_Enter the one
    // on the keypad. Leaving one out would make it dead for full screen.
    actFullScreen = make({"actFullScreen", "View", "&Full Screen", "Show the picture alone on the whole screen",
                          {key(Qt::Key_Return), key(Qt::Key_Enter)}, true, false});
    // Three sequences for one command. On layouts where plus is typed as Shift and the equals key,
    // Ctrl+Equal lets the user zoom without Shift; Ctrl+Plus serves a plus key of its own; the
    // last one names the keypad key, which Qt marks with KeypadModifier.
    actZoomIn = make({"actZoomIn", "View", "Zoom &In", "Enlarge the picture",
                      {ctrl(Qt::Key_Equal), ctrl(Qt::Key_Plus), QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus))}});
    // Minus needs no shifted variant, so only the main key and the keypad key are listed.
    actZoomOut = make({"actZoomOut", "View", "Zoom &Out", "Reduce the picture",
                       {ctrl(Qt::Key_Minus), QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Minus))}});
    actZoomFit = make({"actZoomFit", "View", "&Window Size", "Show the picture as the window lays it out, without zoom",
                       {ctrl(Qt::Key_0)}});
    actZoomActual = make({"actZoomActual", "View", "&Actual Size", "Show the picture at its own size (100 %)",
                          {ctrl(Qt::Key_1)}});
    actColourManage = make({"actColourManage", "View", "&Colour Management",
                            "Show pictures with an embedded colour profile in the display's colours", {}, true, true});
    actShowInfoPanel = make({"actShowInfoPanel", "View", "Picture I&nformation",
                             "Show every metadata item of the picture and its histogram beside it",
                             {ctrl(Qt::Key_I)}, true, false});
    // Off by default, so that archives stay files unless asked for.
    actShowArchives = make({"actShowArchives", "View", "Show &Archives as Folders",
                            "Show archives as folders in the folder tree", {}, true, false});
    // Of the five sort keys exactly one, the name, starts checked. Keep it so when changing a
    // default, because the group below is exclusive and stands for a single choice.
    actSortByName = make({"actSortByName", "View", "&Name", "List pictures in the order of their names", {}, true, true});
    actSortByDateTaken = make({"actSortByDateTaken", "View", "Date &Taken",
                               "List pictures by the date they were taken, else by the date they were modified", {},
                               true, false});
    actSortByDateModified = make({"actSortByDateModified", "View", "Date &Modified",
                                  "List pictures by the date their files were modified", {}, true, false});
    actSortBySize = make({"actSortBySize", "View", "&Size", "List pictures by the size of their files", {}, true, false});
    actSortByType = make({"actSortByType", "View", "T&ype", "List pictures by their file type", {}, true, false});
    // The group belongs to the window, while the actions stay children of ActionList1: adding an
    // action to a group does not change its owner. Checking one of them unchecks the one checked
    // before.
    SortKeyGroup = new QActionGroup(window);
    SortKeyGroup->setExclusive(true);
    int sortKey = 0;
    // The position in this list becomes the action's data, which is its TSortKey number: name 0,
    // date taken 1, date modified 2, size 3, type 4. Moving or inserting an entry renumbers those
    // after it, so the list must keep the order of that enumeration.
    for (QAction* action : {actSortByName, actSortByDateTaken, actSortByDateModified, actSortBySize, actSortByType}) {
        action->setData(sortKey++);
        SortKeyGroup->addAction(action);
    }
    // Kept out of SortKeyGroup on purpose of its own state: the direction combines with whichever
    // key is checked. Inside the exclusive group, checking it would uncheck the key.
    actSortDescending = make({"actSortDescending", "View", "&Descending", "List pictures in the reverse order", {}, true,
                              false});
    actNaturalNameOrder = make({"actNaturalNameOrder", "View", "Natura&l Name Order",
                                "Compare numbers in names by their value (IMG_9 before IMG_10)", {}, true, true});

    // One action behind three entries: R1 in miEffect, R3 in miAdjust and R2 in pmGraphic.
    // Enabling or disabling it here therefore changes all three.
    actRevert = make({"actRevert", "Effect", "&Undo", "Revert picture", {ctrl(Qt::Key_Z)}});
    actBlurSoft = make({"actBlurSoft", "Effect", "Blu&r/Soften", "", {}});
    actSharpen = make({"actSharpen", "Effect", "&Sharpen", "", {}});
    actGrayScale = make({"actGrayScale", "Effect", "&Graying", "Graying picture", {}});
    actReverseColor = make({"actReverseColor", "Effect", "In&verse Color/Negative", "", {}});
    actExposure = make({"actExposure", "Effect", "&Exposure", "", {}});
    actEmboss = make({"actEmboss", "Effect", "E&mboss", "", {}});
    actEngrave = make({"actEngrave", "Effect", "En&grave", "", {}});
    actWoodcut = make({"actWoodcut", "Effect", "Woodc&ut", "Woodcut in black and white", {}});
    actWatercolor = make({"actWatercolor", "Effect", "&Watercolor", "", {}});
    actCanvasOut = make({"actCanvasOut", "Effect", "Oil &Painting", "", {}});
    actLight = make({"actLight", "Effect", "&Lamplight...", "", {}});
    actMergeColor = make({"actMergeColor", "Effect", "&Merge Color", "", {}});
    actCover = make({"actCover", "Effect", "&Cover...", "F6 key may set the rate of cover picture", {}});
    // CreateMenus gives this action no entry, so F6 is the access to it set up here. The hint of
    // actCover above tells the user about that key; change both together.
    actCoverPercent = make({"actCoverPercent", "Effect", "&Rate of Cover", "", {key(Qt::Key_F6)}});
    actBrightDark = make({"actBrightDark", "Effect", "Bright &Dark", "", {}});

    // The caption is Chinese text, so this source has to stay in UTF-8. Both menu entries of the
    // action, A4 and A5, pass "&Resize..." as a caption of their own instead.
    actAdjSize = make({"actAdjSize", "Adjust", "调整大小(&A)", "Adjust size", {ctrl(Qt::Key_J)}});
    actAdjRGB = make({"actAdjRGB", "Adjust", "Tr&icolor...", "Adjust tricolor", {}});
    actAdjHue = make({"actAdjHue", "Adjust", "&Hue...", "Adjust color hue", {}});
    actAdjBrightness = make({"actAdjBrightness", "Adjust", "&Brightness...", "Adjust brightness", {}});
    // This action has a Chinese caption and an empty hint; its entries N210 and N211 each supply
    // an English caption and a hint.
    actAdjBrightness2 = make({"actAdjBrightness2", "Adjust", "亮度(&2)", "", {}});
    HideKeepingShortcuts(actAdjBrightness2, window);
    actAdjSaturation = make({"actAdjSaturation", "Adjust", "Sa&turation...", "Adjust saturation", {}});
    actEnhanceContrast = make({"actEnhanceContrast", "Adjust", "&Enhance Contrast", "", {}});
    actWeakenContrast = make({"actWeakenContrast", "Adjust", "&Weaken Contrast", "", {}});
    actHorzMirror = make({"actHorzMirror", "Adjust", "Mirror &Horizontally", "", {}});
    actVertMirror = make({"actVertMirror", "Adjust", "Mirror &Vertically", "", {}});
    actLevorotation90 = make({"actLevorotation90", "Adjust", "&Levorotation 90 Degrees",
                              "Rotation to the left (counter clockwise direction) 90 degrees", {ctrl(Qt::Key_Left)}});
    actDextrorotation90 = make({"actDextrorotation90", "Adjust", "&Dextrorotation 90 Degrees",
                                "Rotation to the right (clockwise direction) 90 degrees", {ctrl(Qt::Key_Right)}});
    // Half a turn ends in the same position whichever way it goes, so one action serves both
    // Ctrl+Down and Ctrl+Up, next to Ctrl+Left and Ctrl+Right for the quarter turns.
    actRotate180 = make({"actRotate180", "Adjust", "R&atate 180 Degrees", "", {ctrl(Qt::Key_Down), ctrl(Qt::Key_Up)}});
    actApplyRotation = make({"actApplyRotation", "Adjust", "A&pply Rotation to File",
                             "Turn the selected JPEG pictures upright in their files, without loss", {}});

    actQuickGif = make({"actQuickGif", "Extra", "Speed &Up", "Speed up GIF animation", {ctrl(Qt::Key_K)}});
    actSlowGif = make({"actSlowGif", "Extra", "Speed &Down", "Speed down GIF animation", {ctrl(Qt::Key_M)}});
    actOriginGif = make({"actOriginGif", "Extra", "&Origin Rate", "Show GIF animation at origin rate", {ctrl(Qt::Key_Y)}});

    actFileProp = make({"actFileProp", "Other", "Current &File Property", "Show system properties of current file", {}});
    actEditExif = make({"actEditExif", "Other", "Edit &Exif Properties", "Edit exif properties", {key(Qt::Key_F2)}});
    // F2 belongs to the EXIF editor.
    actRename = make({"actRename", "Other", "Rena&me...", "Rename the selected picture",
                      {QKeySequence(Qt::SHIFT | Qt::Key_F2)}});
    // Copy and move carry the category "File" and sit in miFile, although the header lists their
    // members under Other.
    actCopyTo = make({"actCopyTo", "File", "Cop&y To Folder...", "Copy the selected pictures into another folder", {}});
    actMoveTo = make({"actMoveTo", "File", "Mo&ve To Folder...", "Move the selected pictures into another folder", {}});
    actUpdateDir = make({"actUpdateDir", "DirTree", "&Update Current Folder", "", {key(Qt::Key_F10)}});
    actAbout = make({"actAbout", "Help", "&About...", "", {}});
}

// Entries appear in the order of the calls, so moving a line moves the entry. An action used in
// several menus gets an entry with a distinct name in each, such as S1 in miView and S2 in
// pmDirTree for actSearchSubDir. Give a new entry an unused name.
void TMainCommands::CreateMenus(QMainWindow* window)
{
    // QMainWindow::menuBar() creates an empty bar when the window has none yet, so the result is
    // never null.
    QMenuBar* bar = window->menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    MainMenu1 = bar;
    // The name serves both as the key handed to TranslateKey and as the object name. The title is
    // read as UTF-8, the name as Latin-1. The bar owns the menus it adds.
    const auto mainMenu = [bar](const char* name, const char* title) {
        QMenu* menu = bar->addMenu(TranslateKey(QString::fromLatin1(name), QString::fromUtf8(title)));
        menu->setObjectName(QString::fromLatin1(name));
        return menu;
    };

    miFile = mainMenu("miFile", "&File");
    CreateMenuItem(miFile, "B1", actOpenDir);
    CreateMenuItem(miFile, "R5", actSaveCurrPic);
    CreateMenuItem(miFile, "A2", actSaveAs);
    CreateMenuItem(miFile, "R7", actAutoBrowse);
    CreateSeparator(miFile);
    CreateMenuItem(miFile, "Rename2", actRename);
    CreateMenuItem(miFile, "CopyTo1", actCopyTo);
    CreateMenuItem(miFile, "MoveTo1", actMoveTo);
    CreateSeparator(miFile);
    CreateMenuItem(miFile, "L1", actLastPicture);
    CreateMenuItem(miFile, "N30", actNextPicture);
    CreateSeparator(miFile);
    // Makes a fixed set of empty, hidden slots in advance, so that showing a folder later means
    // filling and revealing a slot and its place in the menu stays put. The bound must equal the
    // size of the miRecent array in the header.
    for (int i = 0; i < 16; ++i) {
        QAction* item = miFile->addAction(QString());
        // The suffix is the index as one upper-case hexadecimal digit: slot 9 is miRecent_9, slot
        // 10 is miRecent_A and slot 15 is miRecent_F.
        item->setObjectName(QStringLiteral("miRecent_%1").arg(QString::number(i, 16).toUpper()));
        // By default Qt on macOS guesses a role from the text and may move an entry into the
        // application menu. A folder called "Settings" could vanish from this menu that way;
        // NoRole prevents it.
        item->setMenuRole(QAction::NoRole);
        // Carries the slot index, so that a handler shared by the slots can tell which one was
        // clicked.
        item->setProperty("Tag", i);
        item->setVisible(false);
        miRecent[static_cast<std::size_t>(i)] = item;
    }
    CreateSeparator(miFile);
    miExit = CreateClickItem(miFile, "miExit", "&Exit");
    // A click item has no action spec to bring a shortcut, so it is set on the entry itself.
    miExit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));

    miEffect = mainMenu("miEffect", "&Effects");
    CreateMenuItem(miEffect, "R1", actRevert);
    CreateSeparator(miEffect);
    CreateMenuItem(miEffect, "S3", actBlurSoft);
    CreateMenuItem(miEffect, "P1", actSharpen);
    CreateMenuItem(miEffect, "G1", actGrayScale);
    CreateMenuItem(miEffect, "V1", actReverseColor);
    CreateMenuItem(miEffect, "X1", actExposure);
    CreateSeparator(miEffect);
    CreateMenuItem(miEffect, "B2", actEmboss);
    CreateMenuItem(miEffect, "N9", actEngrave);
    CreateMenuItem(miEffect, "W3", actWoodcut);
    CreateMenuItem(miEffect, "N16", actWatercolor);
    CreateMenuItem(miEffect, "N17", actCanvasOut);
    CreateMenuItem(miEffect, "N18", actLight);
    CreateSeparator(miEffect);
    // Overrides the action's caption to add the ellipsis; the entry M2 in pmGraphic passes no
    // caption.
    CreateMenuItem(miEffect, "M1", actMergeColor, "&Merge Color...");
    CreateMenuItem(miEffect, "C1", actCover);
    CreateMenuItem(miEffect, "N19", actBrightDark);

    miAdjust = mainMenu("miAdjust", "Ad&just");
    CreateMenuItem(miAdjust, "R3", actRevert);
    CreateSeparator(miAdjust);
    CreateMenuItem(miAdjust, "A4", actAdjSize, "&Resize...");
    CreateSeparator(miAdjust);
    CreateMenuItem(miAdjust, "C3", actAdjRGB);
    CreateMenuItem(miAdjust, "H1", actAdjHue);
    CreateMenuItem(miAdjust, "B5", actAdjBrightness);
    CreateMenuItem(miAdjust, "N210", actAdjBrightness2, "Brightness...(2)", "Another brightness");
    CreateMenuItem(miAdjust, "S5", actAdjSaturation);
    CreateMenuItem(miAdjust, "E1", actEnhanceContrast);
    CreateMenuItem(miAdjust, "W1", actWeakenContrast);
    CreateSeparator(miAdjust);
    CreateMenuItem(miAdjust, "N14", actHorzMirror);
    CreateMenuItem(miAdjust, "N15", actVertMirror);
    CreateMenuItem(miAdjust, "N90L1", actLevorotation90);
    CreateMenuItem(miAdjust, "N90D1", actDextrorotation90);
    CreateMenuItem(miAdjust, "N1801", actRotate180);
    CreateMenuItem(miAdjust, "ApplyRotation1", actApplyRotation);

    miView = mainMenu("miView", "&View");
    CreateMenuItem(miView, "B7", actSetAutoBrowse);
    CreateSeparator(miView);
    CreateMenuItem(miView, "S1", actSearchSubDir);
    CreateMenuItem(miView, "D1", actSearchHiddenDir);
    CreateMenuItem(miView, "O1", actShowRecentMenu);
    CreateSeparator(miView);
    CreateMenuItem(miView, "L2", actStatusBar);
    CreateSeparator(miView);
    CreateMenuItem(miView, "Q1", actQuickShow);
    CreateMenuItem(miView, "G4", actDebugMode);
    CreateMenuItem(miView, "T1", actFitView);
    CreateMenuItem(miView, "R4", actMarkRotateInfo);
    CreateSeparator(miView);
    CreateMenuItem(miView, "I1", actShowPicTip);
    CreateMenuItem(miView, "InfoPanel1", actShowInfoPanel);
    CreateMenuItem(miView, "UseThumbnailCache1", actUseThumbnailCache);
    CreateMenuItem(miView, "ShowArchives1", actShowArchives);
    miSortBy = miView->addMenu(TranslateKey(QStringLiteral("miSortBy"), QStringLiteral("Sort B&y")));
    miSortBy->setObjectName(QStringLiteral("miSortBy"));
    // A submenu is two objects, the QMenu and the QAction that represents it in the parent menu.
    // Both get the name, so that a lookup by name finds either one. The same is done for miZoom
    // and pmiExtraProcess.
    miSortBy->menuAction()->setObjectName(QStringLiteral("miSortBy"));
    CreateMenuItem(miSortBy, "SortByName1", actSortByName);
    CreateMenuItem(miSortBy, "SortByDateTaken1", actSortByDateTaken);
    CreateMenuItem(miSortBy, "SortByDateModified1", actSortByDateModified);
    CreateMenuItem(miSortBy, "SortBySize1", actSortBySize);
    CreateMenuItem(miSortBy, "SortByType1", actSortByType);
    CreateSeparator(miSortBy);
    CreateMenuItem(miSortBy, "SortDescending1", actSortDescending);
    CreateMenuItem(miView, "NaturalNameOrder1", actNaturalNameOrder);
    CreateSeparator(miView);
    CreateMenuItem(miView, "FullScreen1", actFullScreen);
    // The submenu takes its place in miView at this call, between FullScreen1 and ColourManage1,
    // even though its own entries are added afterwards.
    miZoom = miView->addMenu(TranslateKey(QStringLiteral("miZoom"), QStringLiteral("&Zoom")));
    miZoom->setObjectName(QStringLiteral("miZoom"));
    miZoom->menuAction()->setObjectName(QStringLiteral("miZoom"));
    CreateMenuItem(miZoom, "ZoomIn1", actZoomIn);
    CreateMenuItem(miZoom, "ZoomOut1", actZoomOut);
    CreateSeparator(miZoom);
    CreateMenuItem(miZoom, "ZoomFit1", actZoomFit);
    CreateMenuItem(miZoom, "ZoomActual1", actZoomActual);
    CreateMenuItem(miView, "ColourManage1", actColourManage);

    miHelp = mainMenu("miHelp", "&Help");
    CreateMenuItem(miHelp, "A1", actAbout);

    pmDirTree = popupMenu(window, "pmDirTree");
    CreateMenuItem(pmDirTree, "U1", actUpdateDir);
    // The pointer is kept because a click item has no action behind it: whoever handles the click
    // needs the entry itself.
    pmiShellOpenDir =
        CreateClickItem(pmDirTree, "pmiShellOpenDir", "&Open Current Folder", "Open current folder by windows explorer");
    CreateSeparator(pmDirTree);
    CreateMenuItem(pmDirTree, "S2", actSearchSubDir);
    CreateMenuItem(pmDirTree, "D2", actSearchHiddenDir);
    CreateSeparator(pmDirTree);
    pmiDirTreeColor = CreateClickItem(pmDirTree, "pmiDirTreeColor", "&Background Color of Folder Tree",
                                      "Set background color of folder tree");
    CreateSeparator(pmDirTree);
    pmiDirProp = CreateClickItem(pmDirTree, "pmiDirProp", "&Property", "Show system property of current folder");

    pmPreview = popupMenu(window, "pmPreview");
    pmiShellOpen = CreateClickItem(pmPreview, "pmiShellOpen", "&Open", "Open by default program");
    // Marks the entry as the default one, which styles usually draw in bold. It triggers nothing
    // by itself, and it has to follow the creation of pmiShellOpen, which is null before.
    pmPreview->setDefaultAction(pmiShellOpen);
    pmiShellEdit = CreateClickItem(pmPreview, "pmiShellEdit", "&Edit", "Edit by default program");
    pmiOpenAs = CreateClickItem(pmPreview, "pmiOpenAs", "Open &As...", "Open as");
    CreateMenuItem(pmPreview, "R8", actAutoBrowse);
    CreateSeparator(pmPreview);
    pmiDelFile = CreateClickItem(pmPreview, "pmiDelFile", "&Delete",
                                 "Delete current file(press Shift key to delete completelly)");
    CreateSeparator(pmPreview);
    CreateMenuItem(pmPreview, "I2", actShowPicTip);
    CreateMenuItem(pmPreview, "G3", actEditExif);
    CreateMenuItem(pmPreview, "Rename1", actRename);
    CreateMenuItem(pmPreview, "CopyTo2", actCopyTo);
    CreateMenuItem(pmPreview, "MoveTo2", actMoveTo);
    CreateMenuItem(pmPreview, "ApplyRotation2", actApplyRotation);
    CreateSeparator(pmPreview);
    pmiMultiProps = CreateClickItem(pmPreview, "pmiMultiProps", "All File &Information", "Show total info of all pictures");
    // Unlike the other pmi entries of this menu, this one follows an action, actFileProp, and so
    // has no member of its own.
    CreateMenuItem(pmPreview, "pmiFileProp", actFileProp);

    pmGraphic = popupMenu(window, "pmGraphic");
    CreateMenuItem(pmGraphic, "R2", actRevert);
    CreateMenuItem(pmGraphic, "A5", actAdjSize, "&Resize...");
    pmiExtraProcess = pmGraphic->addMenu(TranslateKey(QStringLiteral("pmiExtraProcess"), QStringLiteral("&Extra Process")));
    pmiExtraProcess->setObjectName(QStringLiteral("pmiExtraProcess"));
    pmiExtraProcess->menuAction()->setObjectName(QStringLiteral("pmiExtraProcess"));
    // Hides the submenu's entry in pmGraphic until it is wanted. It has to go through
    // menuAction(), since the visibility of the QMenu itself only says whether it is popped up.
    pmiExtraProcess->menuAction()->setVisible(false);
    CreateMenuItem(pmiExtraProcess, "K1", actQuickGif);
    CreateMenuItem(pmiExtraProcess, "M3", actSlowGif);
    CreateSeparator(pmiExtraProcess);
    CreateMenuItem(pmiExtraProcess, "U2", actOriginGif);
    CreateSeparator(pmGraphic);
    CreateMenuItem(pmGraphic, "R6", actSaveCurrPic);
    CreateMenuItem(pmGraphic, "A3", actSaveAs);
    CreateSeparator(pmGraphic);
    CreateMenuItem(pmGraphic, "S4", actBlurSoft);
    CreateMenuItem(pmGraphic, "P2", actSharpen);
    CreateMenuItem(pmGraphic, "G2", actGrayScale);
    CreateMenuItem(pmGraphic, "V2", actReverseColor);
    CreateMenuItem(pmGraphic, "B3", actExposure);
    CreateSeparator(pmGraphic);
    CreateMenuItem(pmGraphic, "B4", actEmboss);
    CreateMenuItem(pmGraphic, "N10", actEngrave);
    CreateMenuItem(pmGraphic, "W4", actWoodcut);
    CreateMenuItem(pmGraphic, "N21", actWatercolor);
    CreateMenuItem(pmGraphic, "N22", actCanvasOut);
    CreateMenuItem(pmGraphic, "N23", actLight);
    CreateSeparator(pmGraphic);
    CreateMenuItem(pmGraphic, "M2", actMergeColor);
    CreateMenuItem(pmGraphic, "C2", actCover);
    CreateMenuItem(pmGraphic, "N20", actBrightDark);
    CreateSeparator(pmGraphic);
    CreateMenuItem(pmGraphic, "C4", actAdjRGB);
    CreateMenuItem(pmGraphic, "H2", actAdjHue);
    CreateMenuItem(pmGraphic, "B6", actAdjBrightness);
    // The caption differs from that of N210 in miAdjust: here 2 is marked as the access key.
    CreateMenuItem(pmGraphic, "N211", actAdjBrightness2, "Brightness(&2)", "Another brightness");
    CreateMenuItem(pmGraphic, "S6", actAdjSaturation);
    CreateMenuItem(pmGraphic, "E2", actEnhanceContrast);
    CreateMenuItem(pmGraphic, "W2", actWeakenContrast);
    CreateSeparator(pmGraphic);
    pmiGraphicProp = CreateClickItem(pmGraphic, "pmiGraphicProp", "&Property of Current File",
                                     "Show system property of current file");
}
