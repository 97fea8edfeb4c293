// TMainCommands: the main window's command table. Creates the actions of
// ActionList1 (a child of the window) with their names, captions, hints,
// shortcuts, categories and check states, the menu items with their own
// click handlers, the main menu MainMenu1 and the popup menus pmDirTree,
// pmPreview and pmGraphic. Every menu entry is a menu item of its own, named
// as in the form, that follows its action (caption, enabled, visible,
// checked) and runs it when clicked. Owned by the main window (all objects
// are its children); UI thread.
#pragma once

#include <array>

class QAction;
class QActionGroup;
class QMainWindow;
class QMenu;
class QObject;

class TMainCommands {
public:
    explicit TMainCommands(QMainWindow* window);

    // The action list: every action is a child of it.
    QObject* ActionList1 = nullptr;

    // File
    QAction* actOpenDir = nullptr;
    QAction* actSaveCurrPic = nullptr;
    QAction* actSaveAs = nullptr;
    QAction* actAutoBrowse = nullptr;
    QAction* actLastPicture = nullptr;
    QAction* actNextPicture = nullptr;

    // View
    QAction* actSetAutoBrowse = nullptr;
    QAction* actSearchSubDir = nullptr;
    QAction* actSearchHiddenDir = nullptr;
    QAction* actShowRecentMenu = nullptr;
    QAction* actStatusBar = nullptr;
    QAction* actQuickShow = nullptr;
    QAction* actDebugMode = nullptr;
    QAction* actFitView = nullptr;
    QAction* actMarkRotateInfo = nullptr;
    QAction* actShowPicTip = nullptr;
    QAction* actShowArchives = nullptr;
    // View > Sort By: one of the keys (an exclusive group, each action's
    // data its TSortKey number), the direction and the name comparison.
    QAction* actSortByName = nullptr;
    QAction* actSortByDateTaken = nullptr;
    QAction* actSortByDateModified = nullptr;
    QAction* actSortBySize = nullptr;
    QAction* actSortByType = nullptr;
    QAction* actSortDescending = nullptr;
    QAction* actNaturalNameOrder = nullptr;
    QActionGroup* SortKeyGroup = nullptr;
    QAction* actUseThumbnailCache = nullptr;
    QAction* actFullScreen = nullptr;
    QAction* actZoomIn = nullptr;
    QAction* actZoomOut = nullptr;
    QAction* actZoomFit = nullptr;
    QAction* actZoomActual = nullptr;
    QAction* actColourManage = nullptr;
    QAction* actShowInfoPanel = nullptr;

    // Effect
    QAction* actRevert = nullptr;
    QAction* actBlurSoft = nullptr;
    QAction* actSharpen = nullptr;
    QAction* actGrayScale = nullptr;
    QAction* actReverseColor = nullptr;
    QAction* actExposure = nullptr;
    QAction* actEmboss = nullptr;
    QAction* actEngrave = nullptr;
    QAction* actWoodcut = nullptr;
    QAction* actWatercolor = nullptr;
    QAction* actCanvasOut = nullptr;
    QAction* actLight = nullptr;
    QAction* actMergeColor = nullptr;
    QAction* actCover = nullptr;
    QAction* actCoverPercent = nullptr;
    QAction* actBrightDark = nullptr;

    // Adjust
    QAction* actAdjSize = nullptr;
    QAction* actAdjRGB = nullptr;
    QAction* actAdjHue = nullptr;
    QAction* actAdjBrightness = nullptr;
    QAction* actAdjBrightness2 = nullptr;
    QAction* actAdjSaturation = nullptr;
    QAction* actEnhanceContrast = nullptr;
    QAction* actWeakenContrast = nullptr;
    QAction* actHorzMirror = nullptr;
    QAction* actVertMirror = nullptr;
    QAction* actLevorotation90 = nullptr;
    QAction* actDextrorotation90 = nullptr;
    QAction* actRotate180 = nullptr;
    QAction* actApplyRotation = nullptr;

    // Extra (GIF playback)
    QAction* actQuickGif = nullptr;
    QAction* actSlowGif = nullptr;
    QAction* actOriginGif = nullptr;

    // Other, DirTree, Help
    QAction* actFileProp = nullptr;
    QAction* actEditExif = nullptr;
    QAction* actRename = nullptr;
    QAction* actCopyTo = nullptr;
    QAction* actMoveTo = nullptr;
    QAction* actUpdateDir = nullptr;
    QAction* actAbout = nullptr;

    // Menu items with click handlers of their own.
    std::array<QAction*, 16> miRecent{};
    QAction* miExit = nullptr;
    QAction* pmiShellOpenDir = nullptr;
    QAction* pmiDirTreeColor = nullptr;
    QAction* pmiDirProp = nullptr;
    QAction* pmiShellOpen = nullptr;
    QAction* pmiShellEdit = nullptr;
    QAction* pmiOpenAs = nullptr;
    QAction* pmiDelFile = nullptr;
    QAction* pmiMultiProps = nullptr;
    QAction* pmiGraphicProp = nullptr;

    // Menus.
    QObject* MainMenu1 = nullptr; // the window's menu bar
    QMenu* miFile = nullptr;
    QMenu* miEffect = nullptr;
    QMenu* miAdjust = nullptr;
    QMenu* miView = nullptr;
    QMenu* miZoom = nullptr;
    QMenu* miSortBy = nullptr;
    QMenu* miHelp = nullptr;
    QMenu* pmDirTree = nullptr;
    QMenu* pmPreview = nullptr;
    QMenu* pmGraphic = nullptr;
    // The GIF sub-menu of pmGraphic, shown only while an animation plays.
    QMenu* pmiExtraProcess = nullptr;

private:
    void CreateActions(QMainWindow* window);
    void CreateMenus(QMainWindow* window);
};
