// TMainCommands: the main window's actions and menus, created with the names,
// captions, hints, shortcuts and categories of the command table. Owned by the
// main window (every action and menu is a child of it); UI thread.
#pragma once

#include <array>

class QAction;
class QMainWindow;
class QMenu;

class TMainCommands {
public:
    explicit TMainCommands(QMainWindow* window);

    // File
    QMenu* miFile = nullptr;
    QAction* actAutoBrowse = nullptr;
    QAction* actLastPicture = nullptr;
    QAction* actNextPicture = nullptr;
    std::array<QAction*, 16> miRecent{};
    QAction* miExit = nullptr;

    // Effects and adjustments of the shown picture
    QMenu* miEffect = nullptr;
    QMenu* miAdjust = nullptr;
    QAction* actRevert = nullptr;
    QAction* actLevorotation90 = nullptr;
    QAction* actDextrorotation90 = nullptr;
    QAction* actRotate180 = nullptr;

    // View options
    QMenu* miView = nullptr;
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

    // Help
    QMenu* miHelp = nullptr;
    QAction* actAbout = nullptr;

    // Popup menus: folder tree, thumbnail list, picture (with the GIF
    // sub-menu shown only while an animation plays).
    QMenu* pmDirTree = nullptr;
    QMenu* pmPreview = nullptr;
    QMenu* pmGraphic = nullptr;
    QMenu* pmiExtraProcess = nullptr;

private:
    QMenu* addMenu(QMainWindow* window, const char* name, const char* title);
};
