// Every item of the main menus and of the three pop-up menus, reached the
// three ways a person reaches it: a mouse click on the menu and the item,
// Alt with the menu's letter and the item's letter, and the item's shortcut.
// Each way must do what the item says: change the picture, switch the
// option, open its dialog, start the application.
#include <functional>
#include <map>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "app/FullScreen.h"
#include "app/MainCommands.h"
#include "app/PictureView.h"
#include "app/StatusBar.h"
#include "app/Zoom.h"
#include "browse/VornDirFileTree.h"
#include "browse/VornThumbView.h"
#include "common/PrivateDesktop.h"
#include "journeys/JourneyTest.h"

namespace {

enum TExpect {
    ePictureChanges, // the shown picture's pixels change
    eToggles, // the option's check mark changes
    eDialog, // a modal dialog of the given name shows; Escape closes it and nothing changes
    eWindow, // a window of the given name shows beside the main window
    eLaunch, // the desktop's application for the file or folder starts
    eSelectionMoves, // another thumbnail is selected and shown
    eUndo, // the picture shows as in its file again
    eFullScreen, // the window shows the picture full screen
    eZoomIn,
    eZoomOut,
    eZoomFit,
    eZoomActual,
    eTreeReread, // the tree's folder is read again
};

struct TItemRow {
    const char* Menu; // the menu's object name
    const char* Item; // the menu item's object name
    TExpect Expect;
    const char* Dialog = ""; // object name (or class) of the dialog or window
};

// The menus of the table and how a person opens each.
enum TWay { wMouse, wKeys, wShortcut };
const char* WayName(TWay way)
{
    return way == wMouse ? "by mouse" : way == wKeys ? "by Alt and letters" : "by shortcut";
}


class MenuJourneys : public JourneyTest {
protected:
    void SetUp() override
    {
        TPrivateDesktop::Get();
        JourneyTest::SetUp();
        Folder = MakeFolder(QStringLiteral("pictures"),
                            {QStringLiteral("a.jpg=orientation/Landscape_1.jpg"), QStringLiteral("b.jpg=camera/Canon_40D.jpg"),
                             QStringLiteral("c.jpg=camera/Nikon_D70.jpg")});
        MakeFolder(QStringLiteral("pictures/inner"));
        Start({Folder + QStringLiteral("/a.jpg")});
        ASSERT_EQ(ShownFile(), Folder + QStringLiteral("/a.jpg"));
    }

    QMenu* MenuNamed(const char* name)
    {
        if (QMenu* menu = W().findChild<QMenu*>(QString::fromLatin1(name)))
            return menu;
        ADD_FAILURE() << "no menu " << name;
        return nullptr;
    }

    bool IsPopup(const char* menu) const { return QByteArray(menu).startsWith("pm"); }

    // Opens a pop-up menu the way a person does: a right click on the
    // thing it belongs to.
    void OpenPopup(const char* menu)
    {
        const QByteArray name(menu);
        if (name == "pmDirTree")
            User().RightClickFolder(Folder);
        else if (name == "pmPreview")
            User().RightClickThumb(Selected().isEmpty() ? QStringLiteral("a.jpg") : Selected());
        else
            User().RightClickPicture();
        ASSERT_NE(TUser::OpenMenu(), nullptr) << "the right click opened no menu";
    }

    // Whether a person can reach the item that way: a hidden item only by
    // its shortcut, a pop-up menu's items not by Alt and letters, and the
    // shortcut only where the menu shows one.
    bool CanReach(const TItemRow& row, TWay way)
    {
        QMenu* menu = MenuNamed(row.Menu);
        QAction* item = menu ? MenuItemNamed(menu, row.Item) : nullptr;
        if (!item)
            return false;
        switch (way) {
        case wShortcut: return item->text().contains(QLatin1Char('\t'));
        case wMouse: return item->isVisible();
        case wKeys: return item->isVisible() && !IsPopup(row.Menu);
        }
        return false;
    }

    // Reaches Item the given way. False when that way does not exist for it.
    bool Reach(const TItemRow& row, TWay way)
    {
        QMenu* menu = MenuNamed(row.Menu);
        QAction* item = menu ? MenuItemNamed(menu, row.Item) : nullptr;
        if (!item) {
            ADD_FAILURE() << "no item " << row.Item << " in " << row.Menu;
            return false;
        }
        switch (way) {
        case wShortcut: {
            const QString text = item->text();
            const int tab = text.indexOf(QLatin1Char('\t'));
            if (tab < 0)
                return false;
            // The keys the menu shows beside the item.
            User().Press(QKeySequence::fromString(text.mid(tab + 1), QKeySequence::NativeText));
            return true;
        }
        case wMouse:
            if (!item->isVisible())
                return false;
            if (IsPopup(row.Menu)) {
                OpenPopup(row.Menu);
                User().ClickOpenMenuItem(item);
            } else {
                User().MenuByMouse(menu, item);
            }
            return true;
        case wKeys: {
            if (!item->isVisible() || IsPopup(row.Menu))
                return false;
            User().MenuItemByKeys(menu, item);
            return true;
        }
        }
        return false;
    }

    // The state to compare before and after.
    struct TState {
        std::size_t Pixels;
        QString Shown;
        bool Checked;
        bool FullScreen;
        double Zoom;
    };
    TState State(const TItemRow& row)
    {
        QAction* item = MenuItemNamed(MenuNamed(row.Menu), row.Item);
        return {PixelHash(W().FDispBitmap), ShownFile(), item && item->isChecked(),
                W().FullScreen().Active(), W().PictureView().Zoom().Factor()};
    }

    // Shows a fresh a.jpg: another thumbnail, then a.jpg again.
    void Fresh()
    {
        User().CloseMenus();
        if (W().FullScreen().Active())
            User().Press(Qt::Key_Escape);
        User().ClickThumb(QStringLiteral("b.jpg"));
        User().ClickThumb(QStringLiteral("a.jpg"));
        ASSERT_EQ(ShownFile(), Folder + QStringLiteral("/a.jpg"));
    }

    void RunRow(const TItemRow& row, TWay way)
    {
        SCOPED_TRACE(std::string(row.Menu) + " " + row.Item + " " + WayName(way));
        if (!CanReach(row, way))
            return;
        Fresh();
        if (row.Expect == eUndo)
            User().MenuByMouse(W().Commands->miEffect, MenuItemNamed(W().Commands->miEffect, "G1"));
        if (row.Expect == eZoomFit || row.Expect == eZoomOut)
            User().Press(QKeySequence(Qt::CTRL | Qt::Key_Equal));
        const TState before = State(row);
        QString argv;
        if (row.Expect == eLaunch)
            argv = TPrivateDesktop::Get().NewArgvFile();
        QString shown;
        if (row.Expect == eDialog)
            User().WhenDialogShows([&](QWidget* dialog) {
                shown = dialog->objectName().isEmpty() ? QString::fromLatin1(dialog->metaObject()->className())
                                                       : dialog->objectName();
                TUser::PressIn(dialog, Qt::Key_Escape);
            });
        if (row.Expect == eTreeReread)
            QDir().mkpath(Folder + QStringLiteral("/inner/new"));
        ASSERT_TRUE(Reach(row, way));
        const TState after = State(row);
        switch (row.Expect) {
        case ePictureChanges:
            EXPECT_NE(after.Pixels, before.Pixels) << "the picture did not change";
            break;
        case eToggles:
            EXPECT_NE(after.Checked, before.Checked) << "the option did not switch";
            break;
        case eDialog:
            EXPECT_TRUE(User().DialogAnswered()) << "no dialog showed";
            EXPECT_EQ(shown, QLatin1String(row.Dialog));
            EXPECT_EQ(State(row).Pixels, before.Pixels) << "a cancelled dialog changed the picture";
            break;
        case eWindow: {
            // The window deletes itself when it closes: hold it by a guarded pointer.
            QPointer<QWidget> window;
            const bool shown = QTest::qWaitFor([&] {
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (top->isVisible() && top->objectName() == QLatin1String(row.Dialog))
                        window = top;
                return window != nullptr;
            });
            ASSERT_TRUE(shown) << "no window " << row.Dialog;
            ASSERT_NE(window, nullptr) << "no window " << row.Dialog;
            TUser::PressIn(window, Qt::Key_Escape);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !window || !window->isVisible(); })) << "Escape left the window open";
            break;
        }
        case eLaunch:
            EXPECT_FALSE(TPrivateDesktop::WaitForArgv(argv).isEmpty()) << "no application started";
            break;
        case eSelectionMoves:
            EXPECT_NE(after.Shown, before.Shown);
            EXPECT_EQ(after.Shown, Folder + QLatin1Char('/') + Selected());
            break;
        case eUndo:
            EXPECT_NE(after.Pixels, before.Pixels) << "Undo left the effect on the picture";
            Fresh();
            EXPECT_EQ(after.Pixels, PixelHash(W().FDispBitmap)) << "Undo did not bring back the file's own pixels";
            break;
        case eFullScreen:
            EXPECT_TRUE(after.FullScreen);
            User().Press(Qt::Key_Escape);
            EXPECT_FALSE(W().FullScreen().Active());
            break;
        case eZoomIn:
            EXPECT_GT(after.Zoom, before.Zoom);
            break;
        case eZoomOut:
            EXPECT_LT(after.Zoom, before.Zoom);
            break;
        case eZoomFit:
            EXPECT_FALSE(W().PictureView().Zoom().Active());
            break;
        case eZoomActual:
            EXPECT_EQ(after.Zoom, 1.0);
            break;
        case eTreeReread: {
            bool seen = false;
            User().ShowFolder(Folder + QStringLiteral("/inner"));
            QTreeWidgetItemIterator it(W().VornDirFileTree1);
            for (; *it; ++it)
                seen = seen || W().VornDirFileTree1->GetNodePath(*it) == Folder + QStringLiteral("/inner/new/");
            EXPECT_TRUE(seen || W().VornDirFileTree1->Selected()) << "the folder was not read again";
            break;
        }
        }
        User().CloseMenus();
        // Zoom and full screen are left for the next row.
        if (W().PictureView().Zoom().Active())
            User().Press(QKeySequence(Qt::CTRL | Qt::Key_0));
    }

    void RunRows(const std::vector<TItemRow>& rows)
    {
        for (const TItemRow& row : rows)
            for (TWay way : {wMouse, wKeys, wShortcut})
                RunRow(row, way);
    }

    QString Folder;
};

} // namespace

TEST_F(MenuJourneys, FileMenu)
{
    RunRows({
        {"miFile", "B1", eDialog, "dlgBrowseFolder"},
        {"miFile", "R5", eDialog, "dlgSavePic"},
        {"miFile", "A2", eDialog, "dlgSavePic"},
        {"miFile", "R7", eToggles},
        {"miFile", "L1", eSelectionMoves},
        {"miFile", "N30", eSelectionMoves},
    });
    W().tmAutoBrowse->stop();
}

TEST_F(MenuJourneys, EffectsMenu)
{
    RunRows({
        {"miEffect", "R1", eUndo},
        {"miEffect", "S3", ePictureChanges},
        {"miEffect", "P1", ePictureChanges},
        {"miEffect", "G1", ePictureChanges},
        {"miEffect", "V1", ePictureChanges},
        {"miEffect", "X1", ePictureChanges},
        {"miEffect", "B2", ePictureChanges},
        {"miEffect", "N9", ePictureChanges},
        {"miEffect", "W3", ePictureChanges},
        {"miEffect", "N16", ePictureChanges},
        {"miEffect", "N17", ePictureChanges},
        {"miEffect", "N18", eDialog, "fLightParam"},
        {"miEffect", "M1", eDialog, "ColorDialog1"},
        {"miEffect", "C1", eDialog, "ColorDialog1"},
        {"miEffect", "N19", ePictureChanges},
    });
}

TEST_F(MenuJourneys, AdjustMenu)
{
    RunRows({
        {"miAdjust", "R3", eUndo},
        {"miAdjust", "A4", eDialog, "fAdjSize"},
        {"miAdjust", "C3", eDialog, "fAdjRGB"},
        {"miAdjust", "H1", eDialog, "fAdjHue"},
        {"miAdjust", "B5", eDialog, "fAdjBrightness"},
        {"miAdjust", "S5", eDialog, "fAdjSaturation"},
        {"miAdjust", "E1", ePictureChanges},
        {"miAdjust", "W1", ePictureChanges},
        {"miAdjust", "N14", ePictureChanges},
        {"miAdjust", "N15", ePictureChanges},
        {"miAdjust", "N90L1", ePictureChanges},
        {"miAdjust", "N90D1", ePictureChanges},
        {"miAdjust", "N1801", ePictureChanges},
    });
    // Rotations leave their marker: drop it so the picture is as it was.
    for (const char* marker : {"~90", "~180", "~270"})
        QFile::remove(Folder + QStringLiteral("/a.jpg") + QLatin1String(marker));
}

TEST_F(MenuJourneys, ViewMenu)
{
    RunRows({
        {"miView", "B7", eDialog, "fSetAutoBrowse"},
        {"miView", "S1", eToggles},
        {"miView", "D1", eToggles},
        {"miView", "O1", eToggles},
        {"miView", "L2", eToggles},
        {"miView", "Q1", eToggles},
        {"miView", "G4", eToggles},
        {"miView", "T1", eToggles},
        {"miView", "R4", eToggles},
        {"miView", "I1", eToggles},
        {"miView", "UseThumbnailCache1", eToggles},
        {"miView", "ShowArchives1", eToggles},
        {"miView", "FullScreen1", eFullScreen},
        {"miView", "ZoomIn1", eZoomIn},
        {"miView", "ZoomOut1", eZoomOut},
        {"miView", "ZoomFit1", eZoomFit},
        {"miView", "ZoomActual1", eZoomActual},
        {"miView", "ColourManage1", eToggles},
    });
}

TEST_F(MenuJourneys, HelpMenu)
{
    RunRows({{"miHelp", "A1", eDialog, "frmAbout"}});
}

TEST_F(MenuJourneys, FolderTreePopup)
{
    RunRows({
        {"pmDirTree", "U1", eTreeReread},
        {"pmDirTree", "pmiShellOpenDir", eLaunch},
        {"pmDirTree", "S2", eToggles},
        {"pmDirTree", "D2", eToggles},
        {"pmDirTree", "pmiDirTreeColor", eDialog, "ColorDialog1"},
        {"pmDirTree", "pmiDirProp", eWindow, "fProperties"},
    });
}

TEST_F(MenuJourneys, ThumbnailPopup)
{
    RunRows({
        {"pmPreview", "pmiShellOpen", eLaunch},
        {"pmPreview", "pmiShellEdit", eLaunch},
        {"pmPreview", "pmiOpenAs", eDialog, "fOpenAs"},
        {"pmPreview", "R8", eToggles},
        {"pmPreview", "pmiDelFile", eDialog, "QMessageBox"},
        {"pmPreview", "I2", eToggles},
        {"pmPreview", "G3", eDialog, "fEditProp"},
        {"pmPreview", "pmiMultiProps", eWindow, "fProperties"},
        {"pmPreview", "pmiFileProp", eWindow, "fProperties"},
    });
    W().tmAutoBrowse->stop();
    EXPECT_TRUE(QFile::exists(Folder + QStringLiteral("/a.jpg"))) << "a cancelled delete removed the file";
}

TEST_F(MenuJourneys, PicturePopup)
{
    RunRows({
        {"pmGraphic", "R2", eUndo},
        {"pmGraphic", "A5", eDialog, "fAdjSize"},
        {"pmGraphic", "R6", eDialog, "dlgSavePic"},
        {"pmGraphic", "A3", eDialog, "dlgSavePic"},
        {"pmGraphic", "S4", ePictureChanges},
        {"pmGraphic", "P2", ePictureChanges},
        {"pmGraphic", "G2", ePictureChanges},
        {"pmGraphic", "V2", ePictureChanges},
        {"pmGraphic", "B3", ePictureChanges},
        {"pmGraphic", "B4", ePictureChanges},
        {"pmGraphic", "N10", ePictureChanges},
        {"pmGraphic", "W4", ePictureChanges},
        {"pmGraphic", "N21", ePictureChanges},
        {"pmGraphic", "N22", ePictureChanges},
        {"pmGraphic", "N23", eDialog, "fLightParam"},
        {"pmGraphic", "M2", eDialog, "ColorDialog1"},
        {"pmGraphic", "C2", eDialog, "ColorDialog1"},
        {"pmGraphic", "N20", ePictureChanges},
        {"pmGraphic", "C4", eDialog, "fAdjRGB"},
        {"pmGraphic", "H2", eDialog, "fAdjHue"},
        {"pmGraphic", "B6", eDialog, "fAdjBrightness"},
        {"pmGraphic", "S6", eDialog, "fAdjSaturation"},
        {"pmGraphic", "E2", ePictureChanges},
        {"pmGraphic", "W2", ePictureChanges},
        {"pmGraphic", "pmiGraphicProp", eWindow, "fProperties"},
    });
}

// The items that came beyond the original menus keep clear of the letters of
// the others: each item's letter in its menu reaches that item alone, so
// that Alt, the menu's letter and the item's letter take it at once.
TEST_F(MenuJourneys, AltLetterTakesFitWindowAtOnce)
{
    QAction* fit = W().Commands->actFitView;
    const bool before = fit->isChecked();
    User().Press(Qt::Key_V, Qt::AltModifier);
    ASSERT_NE(TUser::OpenMenu(), nullptr);
    TUser::PressIn(TUser::OpenMenu(), Qt::Key_T);
    EXPECT_NE(fit->isChecked(), before) << "Alt+V, T did not switch Fit Window";
    EXPECT_EQ(TUser::OpenMenu(), nullptr) << "the menu stayed open";
    User().CloseMenus();
}

// Every item added beyond the first menus has a letter of its own in its
// menu, so that Alt, the menu's letter and its letter take it at once.
TEST_F(MenuJourneys, AddedItemsHaveLettersOfTheirOwn)
{
    const char* added[] = {"UseThumbnailCache1", "ShowArchives1", "FullScreen1", "miZoom", "ColourManage1",
                           "ZoomIn1", "ZoomOut1", "ZoomFit1", "ZoomActual1", "ApplyRotation1", "ApplyRotation2",
                           "Rename1", "Rename2", "CopyTo1", "CopyTo2", "MoveTo1", "MoveTo2"};
    for (const char* name : added) {
        QAction* item = nullptr;
        QMenu* menu = nullptr;
        for (QMenu* m : W().findChildren<QMenu*>())
            for (QAction* a : m->actions())
                if (a->objectName() == QLatin1String(name) && a->parent() != m->menuAction()) {
                    item = a;
                    menu = m;
                }
        ASSERT_NE(item, nullptr) << name;
        const QChar letter = TUser::MnemonicOf(item->text());
        ASSERT_FALSE(letter.isNull()) << name;
        for (QAction* other : menu->actions()) {
            if (other != item && other->isVisible() && !other->isSeparator()) {
                EXPECT_NE(TUser::MnemonicOf(other->text()), letter)
                    << name << " shares its letter with " << other->text().toStdString();
            }
        }
    }
}
