// TUser: a person at the main window. Every step is what a person does —
// a mouse button pressed and released at a point on the screen, a key
// typed, the wheel turned, files dropped — delivered through the window
// system's path (QWindow), so the program meets Qt's own order of events:
// press, current item, selection, release, click, context menu, shortcut.
// A step never calls a handler, sets a current item or triggers an action.
// What the user sees is read from the window afterwards. UI thread.
#pragma once

#include <functional>
#include <vector>

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

class QAction;
class QMenu;
class QTreeWidgetItem;
class QUrl;
class QWidget;
class QWindow;
class TfMain;

class TUser {
public:
    explicit TUser(TfMain& window);

    // The folder tree. The node of Path is brought into view the way a
    // person does it: the expand buttons of its parents are clicked and the
    // tree scrolled until its row shows.
    void ClickFolder(const QString& path);
    void DoubleClickFolder(const QString& path);
    void RightClickFolder(const QString& path);
    void ClickExpandButton(const QString& path);
    QTreeWidgetItem* ShowFolder(const QString& path);

    // The thumbnail list: the cell of the item named Name (scrolled into
    // view first, as with the scroll bar).
    void ClickThumb(const QString& name, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Ctrl+click toggles a thumbnail in the selection; Shift+click selects
    // the range from the last plain click.
    void CtrlClickThumb(const QString& name) { ClickThumb(name, Qt::ControlModifier); }
    void ShiftClickThumb(const QString& name) { ClickThumb(name, Qt::ShiftModifier); }
    void DoubleClickThumb(const QString& name);
    void RightClickThumb(const QString& name);
    void RightClickEmptyThumbArea();

    // The picture area.
    void ClickPicture();
    void DoubleClickPicture();
    void RightClickPicture();
    void DragPicture(QPoint from, QPoint to);
    void WheelPicture(int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    // Keys go to the window that has the focus, as typed.
    void Press(const QKeySequence& keys);
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void Type(const QString& text);

    // Menus. By keys: Alt with the menu's letter, then the items' letters
    // in turn (a sub-menu opens with its own letter). By mouse: a click on
    // the menu's title in the menu bar, then on the item.
    void MenuByKeys(QChar menuLetter, const QString& itemLetters);
    // Alt and the letter of Top (a menu of the menu bar), then the letters
    // down to Item; where a menu gives several items one letter, the letter
    // is pressed until Item is lit and Return takes it, as the menu asks.
    void MenuItemByKeys(QMenu* top, QAction* item);
    // The letter after "&" in Text, lower-cased, or none.
    static QChar MnemonicOf(const QString& text);
    void MenuByMouse(QMenu* menu, QAction* item);
    // The menus from Menu down to the one that holds Item.
    static bool MenuPath(QMenu* menu, QAction* item, std::vector<QMenu*>& chain);
    // Clicks Item in the pop-up menu that is open (a context menu).
    void ClickOpenMenuItem(QAction* item);
    // The pop-up menu that is open, or null.
    static QMenu* OpenMenu();
    void CloseMenus();

    // Files dropped from a file manager onto Target at Point.
    void DropFiles(const QStringList& paths, QWidget* target, QPoint point);
    void DropUrls(const QList<QUrl>& urls, QWidget* target, QPoint point);

    // Answers the next modal dialog or message box as soon as it shows:
    // Answer gets the dialog and acts on it with Press, Type and clicks of
    // its own. A dialog that never comes fails the test when the next
    // step waits for it (DialogAnswered); a wait that fails ends every
    // watch still pending, so none answers a later step's dialog.
    void WhenDialogShows(std::function<void(QWidget* dialog)> answer);
    bool DialogAnswered(int timeoutMs = 10000);
    // Answers the window named ObjectName the moment it shows, as a person
    // who waits for it does: Answer runs when the program next looks at
    // its events, so a window that shows for a short time only (progress)
    // is still answered. True in Answered once it ran.
    void WhenWindowShowsAtOnce(const QString& objectName, std::function<void(QWidget* window)> answer, bool* answered);
    // Key presses and clicks inside a dialog.
    static void PressIn(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    static void TypeIn(QWidget* widget, const QString& text);
    static void ClickIn(QWidget* widget, QPoint point = QPoint(-1, -1));
    // Clicks into a text field, selects what it holds and types Text over it.
    static void ReplaceText(QWidget* field, const QString& text);
    // Types Path over the name field of a file or folder dialog and presses Return.
    static void EnterFileName(QWidget* dialog, const QString& path);

    // Waits until the window has settled: no listing, locate, probe or
    // thumbnail still under way.
    void Settle(int timeoutMs = 30000);

    TfMain& Window() { return W; }

private:
    void WindowManagerActivates();
    static void ClickAt(QWidget* widget, QPoint point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                        bool twice = false);
    static void PressAt(QWidget* widget, QPoint point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    static void ReleaseAt(QWidget* widget, QPoint point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    static void MoveTo(QWidget* widget, QPoint point, Qt::MouseButtons buttons);
    static QWindow* WindowOf(QWidget* widget, QPoint& point);
    QPoint ThumbPoint(const QString& name);
    QPoint PicturePoint() const;

    void WatchUnanswered();

    TfMain& W;
    int FDialogsPending = 0;
    // Owns the timers of WhenDialogShows that still watch for a dialog.
    QObject FPolls;
    // A modal dialog no journey step waits for would hold the journey until
    // the test's time is up: after a while it fails the test and is closed.
    QTimer FUnansweredWatch;
    QPointer<QWidget> FUnanswered;
    int FUnansweredTicks = 0;
};
