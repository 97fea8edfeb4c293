#include "app/MainCommands.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "app/ActionList.h"

namespace {

QAction* addSeparator(QMenu* menu)
{
    QAction* separator = menu->addSeparator();
    return separator;
}

// A second menu entry for an action shares the action itself.
void addActions(QMenu* menu, std::initializer_list<QAction*> actions)
{
    for (QAction* action : actions)
        menu->addAction(action);
}

} // namespace

QMenu* TMainCommands::addMenu(QMainWindow* window, const char* name, const char* title)
{
    QMenu* menu = window->menuBar()->addMenu(QString::fromUtf8(title));
    menu->setObjectName(QString::fromLatin1(name));
    return menu;
}

TMainCommands::TMainCommands(QMainWindow* window)
{
    actSearchSubDir = CreateAction(window, {"actSearchSubDir", "View", "&Search Sub Folders", "Search sub folders", {}, true, true});
    actSearchHiddenDir =
        CreateAction(window, {"actSearchHiddenDir", "View", "Search Hi&dden Folders", "Search hidden folders", {}, true, true});
    actShowRecentMenu = CreateAction(
        window, {"actShowRecentMenu", "View", "Remember &Opened Folders", "Show latest opened folders", {}, true, true});
    actStatusBar = CreateAction(window, {"actStatusBar", "View", "Stat&us Bar", "Show/Hide status bar", {}, true, true});
    actQuickShow = CreateAction(window, {"actQuickShow", "View", "&Quick Mode", "Use GDI+ to quick show picture",
                                         {QKeySequence(Qt::CTRL | Qt::Key_T)}, true, true});
    actDebugMode = CreateAction(
        window, {"actDebugMode", "View", "Debu&g Mode", "Enter debug mode", {QKeySequence(Qt::CTRL | Qt::Key_D)}, true, false});
    actFitView = CreateAction(window, {"actFitView", "View", "Fi&t Window",
                                       "Auto adjust size for fitting window when show picture", {}, true, true});
    actMarkRotateInfo = CreateAction(window, {"actMarkRotateInfo", "View", "&Remember Ratation",
                                              "Remember rotation (angle) when rotate the picture", {}, true, true});
    actShowPicTip = CreateAction(window, {"actShowPicTip", "View", "Show P&icture Detail",
                                          "Show picture detail in thumbnail list", {}, true, true});
    actAbout = CreateAction(window, {"actAbout", "Help", "&About...", "", {}, false, false});
    actAutoBrowse = CreateAction(
        window, {"actAutoBrowse", "File", "Auto B&rowse", "Auto Browse pictures", {QKeySequence(Qt::CTRL | Qt::Key_B)}, true, false});
    actLastPicture =
        CreateAction(window, {"actLastPicture", "File", "&Last Picture", "Show last picture", {QKeySequence(Qt::Key_F4)}});
    actNextPicture =
        CreateAction(window, {"actNextPicture", "File", "&Next Picture", "Show next picture", {QKeySequence(Qt::Key_F5)}});
    actSetAutoBrowse =
        CreateAction(window, {"actSetAutoBrowse", "View", "Auto &Browse Settings...", "Set auto browse options", {}});
    actRevert = CreateAction(window, {"actRevert", "Effect", "&Undo", "Revert picture", {QKeySequence(Qt::CTRL | Qt::Key_Z)}});
    actLevorotation90 = CreateAction(window, {"actLevorotation90", "Adjust", "&Levorotation 90 Degrees",
                                              "Rotation to the left (counter clockwise direction) 90 degrees",
                                              {QKeySequence(Qt::CTRL | Qt::Key_Left)}});
    actDextrorotation90 = CreateAction(window, {"actDextrorotation90", "Adjust", "&Dextrorotation 90 Degrees",
                                                "Rotation to the right (clockwise direction) 90 degrees",
                                                {QKeySequence(Qt::CTRL | Qt::Key_Right)}});
    actRotate180 = CreateAction(window, {"actRotate180", "Adjust", "R&atate 180 Degrees", "",
                                         {QKeySequence(Qt::CTRL | Qt::Key_Down), QKeySequence(Qt::CTRL | Qt::Key_Up)}});

    miFile = addMenu(window, "miFile", "&File");
    addActions(miFile, {actAutoBrowse});
    addSeparator(miFile);
    addActions(miFile, {actLastPicture, actNextPicture});
    addSeparator(miFile);
    for (int i = 0; i < 16; ++i) {
        QAction* item = miFile->addAction(QString());
        item->setObjectName(QStringLiteral("miRecent_%1").arg(QString::number(i, 16).toUpper()));
        item->setProperty("Tag", i);
        item->setVisible(false);
        miRecent[static_cast<std::size_t>(i)] = item;
    }
    addSeparator(miFile);
    miExit = miFile->addAction(QStringLiteral("&Exit"));
    miExit->setObjectName(QStringLiteral("miExit"));
    miExit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));

    miEffect = addMenu(window, "miEffect", "&Effects");
    addActions(miEffect, {actRevert});

    miAdjust = addMenu(window, "miAdjust", "Ad&just");
    addActions(miAdjust, {actRevert});
    addSeparator(miAdjust);
    addActions(miAdjust, {actLevorotation90, actDextrorotation90, actRotate180});

    miView = addMenu(window, "miView", "&View");
    addActions(miView, {actSetAutoBrowse});
    addSeparator(miView);
    addActions(miView, {actSearchSubDir, actSearchHiddenDir, actShowRecentMenu});
    addSeparator(miView);
    addActions(miView, {actStatusBar});
    addSeparator(miView);
    addActions(miView, {actQuickShow, actDebugMode, actFitView, actMarkRotateInfo});
    addSeparator(miView);
    addActions(miView, {actShowPicTip});
    // Archives listed as folders: off by default, so that archives stay files.
    actShowArchives = CreateAction(window, {"actShowArchives", "View", "Show &Archives as Folders",
        "Show archives as folders in the folder tree", {}, true, false});
    addSeparator(miView);
    addActions(miView, {actShowArchives});

    miHelp = addMenu(window, "miHelp", "&Help");
    addActions(miHelp, {actAbout});

    pmDirTree = new QMenu(window);
    pmDirTree->setObjectName(QStringLiteral("pmDirTree"));
    addActions(pmDirTree, {actSearchSubDir, actSearchHiddenDir});

    pmPreview = new QMenu(window);
    pmPreview->setObjectName(QStringLiteral("pmPreview"));
    addActions(pmPreview, {actAutoBrowse});
    addSeparator(pmPreview);
    addActions(pmPreview, {actShowPicTip});

    pmGraphic = new QMenu(window);
    pmGraphic->setObjectName(QStringLiteral("pmGraphic"));
    addActions(pmGraphic, {actRevert});
    pmiExtraProcess = pmGraphic->addMenu(QStringLiteral("&Extra Process"));
    pmiExtraProcess->setObjectName(QStringLiteral("pmiExtraProcess"));
    pmiExtraProcess->menuAction()->setVisible(false);
    addSeparator(pmGraphic);
    addActions(pmGraphic, {actLevorotation90, actDextrorotation90, actRotate180});
}
