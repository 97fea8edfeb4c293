/*
 * Drives the main window as a person would, turning folder paths, thumbnail captions and menu
 * items into points or keys and sending them to native windows through QTest. Clicks end in
 * ClickAt, single keys in PressIn and text in TypeIn, which need a shown widget. A modal dialog
 * can block the step that opens it, so its answer is registered first and delivered from timers or
 * event filters that run in the dialog's own event loop. FDialogsPending counts those waits:
 * DialogAnswered waits for it to reach zero, and WatchUnanswered holds back while it is above
 * zero. Picking a folder or thumbnail does not wait for the loading it starts, so Settle follows.
 */
#include "journeys/User.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QProgressDialog>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QWheelEvent>
#include <QRegularExpression>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/PictureView.h"
#include "app/fMain.h"
#include "widgets/PaintBox.h"
#include "app/ScrollBox.h"
#include "browse/VornDirFileTree.h"
#include "browse/VornThumbView.h"
#include "shell/FileNames.h"

namespace {

// A path that ends in "|" counts as closed too and stays as it is: "/a" becomes "/a/", while "/a/"
// and "x|" come back unchanged.
QString withSlash(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('|')) ? path : path + QLatin1Char('/');
}

// The node of the tree whose path is Path (with or without a trailing "/"),
// among the nodes the tree holds now.
QTreeWidgetItem* findNode(TVornDirFileTree& tree, const QString& path)
{
    const QString wanted = withSlash(path);
    // The iterator also visits nodes inside collapsed branches, so a node found here need not be
    // on screen; ShowFolder scrolls to it afterwards.
    QTreeWidgetItemIterator it(&tree);
    for (; *it; ++it) {
        if (TVornDirFileTree::NodeKind(*it) == nkPlaceholder)
            continue;
        const QString nodePath = tree.GetNodePath(*it);
        // Both sides are compared with their slash added, so "/a/b" finds a node that calls itself
        // "/a/b/" and the other way round.
        if (nodePath == path || withSlash(nodePath) == wanted)
            return *it;
    }
    // Null means the tree holds no such node yet. ShowFolder takes it as a sign to open an
    // ancestor.
    return nullptr;
}

// The window the keyboard goes to, as a window manager has it: it gives the
// focus to the window below as soon as the active one unmaps. The offscreen
// platform keeps a hidden dialog the active window until the dialog is
// destroyed, so a dialog the window keeps for its next showing (the shared
// colour dialog) would go on taking the keys after it closed.
QWidget* activeShownWindow()
{
    QWidget* active = QApplication::activeWindow();
    // A hidden active window counts as none, which lets the callers fall back on the main window.
    return active && active->isVisible() ? active : nullptr;
}

// Forgets that a dialog was answered once it hides.
class THideWatch : public QObject {
public:
    explicit THideWatch(QObject* parent) : QObject(parent) {}
    // Clearing the mark on hide lets WhenDialogShows take the same dialog object again at its next
    // showing. The filter serves one showing and then removes itself, by deleteLater because it is
    // still running here. Returning false lets the dialog handle its own hide event.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide) {
            watched->setProperty("journeyAnswered", false);
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }
};

// Runs an answer on the next pass of the event loop after the window of a
// name shows, then stops watching.
class TShowWatch : public QObject {
public:
    // The flag behind answered is not owned and may be null. Otherwise it must live until the
    // answer has run, since it is written then.
    TShowWatch(QObject* parent, QString name, std::function<void(QWidget*)> answer, bool* answered)
        : QObject(parent)
        , FName(std::move(name))
        , FAnswer(std::move(answer))
        , FAnswered(answered)
    {
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Installed on the application, this filter sees the events of many objects, so the type
        // is tested first. Child widgets get Show events as well, hence the isWindow test.
        if (event->type() != QEvent::Show || !widget || !widget->isWindow() || widget->objectName() != FName)
            return false;
        // Removed at the first match, so one watch answers one showing.
        qApp->removeEventFilter(this);
        QPointer<QWidget> shown(widget);
        // The Show event arrives while the window is still being shown. The queued call waits
        // until that is done, and it also runs inside the event loop of a modal dialog that blocks
        // its opener.
        QMetaObject::invokeMethod(
            this,
            [this, shown] {
                // The window may have closed or been destroyed before the queued call runs. Then
                // the answer is skipped and the flag stays false.
                if (shown && shown->isVisible()) {
                    FAnswer(shown);
                    if (FAnswered)
                        *FAnswered = true;
                }
                deleteLater();
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    QString FName;
    std::function<void(QWidget*)> FAnswer;
    bool* FAnswered;
};

} // namespace

TUser::TUser(TfMain& window)
    : W(window)
{
    // One tick a second; WatchUnanswered gives up on a dialog at its eighth tick, so after about
    // eight seconds. The timer keeps ticking inside a modal dialog's event loop, which is how a
    // blocked test gets free again.
    FUnansweredWatch.setInterval(1000);
    QObject::connect(&FUnansweredWatch, &QTimer::timeout, [this] { WatchUnanswered(); });
    FUnansweredWatch.start();
}

void TUser::WatchUnanswered()
{
    // A progress window closes by itself; a dialog a step will answer is
    // the step's to close.
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || qobject_cast<QProgressDialog*>(modal) || modal->property("journeyAnswered").toBool()
        || FDialogsPending > 0) {
        // Forgetting the dialog makes its count start again from zero if it later stands
        // unanswered.
        FUnanswered.clear();
        return;
    }
    // The ticks belong to one dialog. Another one in its place starts its own count, so a quick
    // series of dialogs is not reported.
    if (modal != FUnanswered) {
        FUnanswered = modal;
        FUnansweredTicks = 0;
    }
    if (++FUnansweredTicks < 8)
        return;
    QString text = modal->windowTitle();
    // Qt gives the text label of a QMessageBox this object name, so the failure can quote the
    // message as well as the title.
    if (const auto* label = modal->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        text += QStringLiteral(": ") + label->text();
    // ADD_FAILURE records the failure without leaving the function, so the dialog is still closed
    // below and the blocked step can return.
    ADD_FAILURE() << "a dialog no step answers stayed open: " << modal->objectName().toStdString() << " "
                  << text.toStdString();
    FUnanswered.clear();
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
}

// ---- low-level input ----------------------------------------------------

QWindow* TUser::WindowOf(QWidget* widget, QPoint& point)
{
    // The point goes in relative to the widget and comes out relative to its top-level window,
    // where QTest wants it. For a viewport at (200, 60) in the window, (5, 5) becomes (205, 65).
    QWidget* top = widget->window();
    point = widget->mapTo(top, point);
    return top->windowHandle();
}

void TUser::MoveTo(QWidget* widget, QPoint point, Qt::MouseButtons)
{
    QWindow* window = WindowOf(widget, point);
    QTest::mouseMove(window, point);
}

void TUser::PressAt(QWidget* widget, QPoint point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    QWindow* window = WindowOf(widget, point);
    QTest::mousePress(window, button, modifiers, point);
}

void TUser::ReleaseAt(QWidget* widget, QPoint point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    QWindow* window = WindowOf(widget, point);
    QTest::mouseRelease(window, button, modifiers, point);
}

// Each failed ASSERT here leaves ClickAt alone: the caller carries on as if the click had been
// made, with the failure recorded.
void TUser::ClickAt(QWidget* widget, QPoint point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, bool twice)
{
    // An open popup or modal dialog must keep its place, so a window is activated just when
    // nothing at all has the focus.
    if (!activeShownWindow() && !QApplication::activePopupWidget() && !QApplication::activeModalWidget()) {
        // A click on a window activates it, as the window manager does.
        widget->window()->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(widget->window(), 1000)) << "the window did not become active";
    }
    ASSERT_TRUE(widget->isVisible()) << "clicking a widget that is not on screen";
    // The range is tested in widget coordinates, so this has to come before WindowOf rewrites the
    // point.
    ASSERT_TRUE(widget->rect().contains(point))
        << "clicking outside the widget " << widget->objectName().toStdString() << " at " << point.x() << ","
        << point.y() << " of " << widget->width() << "x" << widget->height();
    QPointer<QWidget> guard(widget);
    QWindow* window = WindowOf(widget, point);
    // The pointer arrives before the button goes down, so that hover and menu highlights are where
    // a real click would find them.
    QTest::mouseMove(window, point);
    if (twice)
        QTest::mouseDClick(window, button, modifiers, point);
    else
        QTest::mouseClick(window, button, modifiers, point);
}

void TUser::Press(const QKeySequence& keys)
{
    // A sequence may hold several chords, such as Ctrl+K, Ctrl+C. Each goes through Press
    // separately and picks its target afresh, because the one before may have opened a menu or
    // dialog.
    for (int i = 0; i < keys.count(); ++i) {
        const QKeyCombination combination = keys[i];
        Press(combination.key(), combination.keyboardModifiers());
    }
}

void TUser::WindowManagerActivates()
{
    // When a dialog closes, the window manager gives the focus back to the
    // window below it; the offscreen platform leaves that to us.
    if (activeShownWindow() || QApplication::activePopupWidget() || QApplication::activeModalWidget())
        return;
    W.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&W, 1000)) << "the window did not become active";
}

void TUser::Press(int key, Qt::KeyboardModifiers modifiers)
{
    WindowManagerActivates();
    // The order follows who gets the keys on a real desktop: an open menu before the dialog
    // beneath it, a modal dialog before other windows, and the main window when nothing else is
    // active.
    QWidget* target = QApplication::activePopupWidget();
    if (!target)
        target = QApplication::activeModalWidget();
    if (!target)
        target = activeShownWindow() ? activeShownWindow() : &W;
    PressIn(target, key, modifiers);
}

void TUser::Type(const QString& text)
{
    // The target is picked once for the whole text. If a character opens another window, the
    // remaining ones still go to the first; use separate calls to follow the focus.
    WindowManagerActivates();
    QWidget* target = QApplication::activePopupWidget();
    if (!target)
        target = QApplication::activeModalWidget();
    if (!target)
        target = activeShownWindow() ? activeShownWindow() : &W;
    TypeIn(target, text);
}

void TUser::PressIn(QWidget* widget, int key, Qt::KeyboardModifiers modifiers)
{
    // The key is sent to the top-level window, which passes it to the widget that has the focus.
    // Naming a field is therefore not enough: it must have been clicked first, as ReplaceText
    // does.
    QWindow* window = widget->window()->windowHandle();
    ASSERT_NE(window, nullptr);
    QTest::keyClick(window, static_cast<Qt::Key>(key), modifiers);
}

void TUser::TypeIn(QWidget* widget, const QString& text)
{
    QWindow* window = widget->window()->windowHandle();
    ASSERT_NE(window, nullptr);
    for (const QChar c : text) {
        // Keys named after their character; the text carries the character itself.
        const int key = c.isLetter() ? c.toUpper().unicode() : c.unicode();
        // Shift is reported for capital letters alone. A character such as "_" goes without it,
        // and a line edit still inserts it because it reads the event's text.
        const Qt::KeyboardModifiers modifiers = c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
        qt_handleKeyEvent(window, QEvent::KeyPress, key, modifiers, QString(c));
        qt_handleKeyEvent(window, QEvent::KeyRelease, key, modifiers, QString(c));
        // Each character is handled before the next is sent, along with whatever it set off, such
        // as a completer's list.
        QApplication::processEvents();
    }
}

void TUser::EnterFileName(QWidget* dialog, const QString& path)
{
    // This is the object name of the name field in Qt's own file dialog, so a native file dialog
    // cannot be filled in this way.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!name) {
        ADD_FAILURE() << "no name field in the dialog " << dialog->objectName().toStdString();
        return;
    }
    ReplaceText(name, path);
    PressIn(dialog, Qt::Key_Return);
}

void TUser::ReplaceText(QWidget* field, const QString& text)
{
    // The click gives the field the focus, Ctrl+A selects the old text and the first character
    // typed replaces it. With an empty text nothing is typed, and the old content stays, selected.
    ClickIn(field);
    PressIn(field, Qt::Key_A, Qt::ControlModifier);
    TypeIn(field, text);
}

void TUser::ClickIn(QWidget* widget, QPoint point)
{
    // The point (-1, -1) stands for the middle of the widget.
    if (point == QPoint(-1, -1))
        point = widget->rect().center();
    ClickAt(widget, point, Qt::LeftButton, Qt::NoModifier);
}

// ---- the folder tree -----------------------------------------------------

QTreeWidgetItem* TUser::ShowFolder(const QString& path)
{
    // Returns the node scrolled into view, or null with a failure recorded. Folders that are not
    // in the tree yet are reached by opening one ancestor and calling itself again, so each round
    // can get a level deeper.
    TVornDirFileTree& tree = *W.VornDirFileTree1;
    QTreeWidgetItem* node = findNode(tree, path);
    if (!node) {
        // Open the deepest shown ancestor by its expand button and look again.
        QString parent = withSlash(path);
        while (!node) {
            // The search starts at size - 2 to step over the closing slash. "/a/b/c/" is cut to
            // "/a/b/" and then to "/a/"; the next cut would be at index 0, which ends the loop, so
            // "/" itself is not tried as an ancestor.
            const int cut = parent.lastIndexOf(QRegularExpression(QStringLiteral("[/|]")), parent.size() - 2);
            if (cut <= 0)
                break;
            parent = parent.left(cut + 1);
            QTreeWidgetItem* ancestor = findNode(tree, parent);
            if (!ancestor)
                continue;
            // An open ancestor without the wanted child means the folder is not there. Clicking
            // its button again would close it, and the search would go round without end.
            if (ancestor->isExpanded()) {
                ADD_FAILURE() << "no node " << path.toStdString() << " below the open "
                              << parent.toStdString();
                return nullptr;
            }
            // ClickExpandButton comes back into ShowFolder for the ancestor, which is found
            // straight away, and it waits for the listing before the path is looked up again.
            ClickExpandButton(parent);
            return ShowFolder(path);
        }
    }
    if (!node) {
        ADD_FAILURE() << "no node for " << path.toStdString();
        return nullptr;
    }
    // As with the scroll bars: the row comes into view, nothing else changes.
    tree.scrollToItem(node);
    QApplication::processEvents();
    const QRect row = tree.visualItemRect(node);
    const int room = tree.viewport()->width();
    // Room is needed for the expand button on the left and at least 40 pixels of the row. With an
    // indentation of 20 and a row starting at 5, the button would begin at -15, so the bar moves
    // back by 15 and the row then starts at 20.
    if (row.left() - tree.indentation() < 0 || row.left() + 40 > room) {
        QScrollBar* bar = tree.horizontalScrollBar();
        bar->setValue(bar->value() + row.left() - tree.indentation());
        QApplication::processEvents();
    }
    return node;
}

void TUser::ClickExpandButton(const QString& path)
{
    TVornDirFileTree& tree = *W.VornDirFileTree1;
    QTreeWidgetItem* node = ShowFolder(path);
    if (!node)
        return;
    // The expand button sits in the indentation left of the row's text.
    const QRect row = tree.visualItemRect(node);
    // Half an indentation left of the row is the middle of the button: a row starting at 40 with
    // an indentation of 20 gives x = 30. The click toggles, so on an open folder it closes it.
    const QPoint button(row.left() - tree.indentation() / 2, row.center().y());
    ASSERT_GE(button.x(), 0) << "the expand button is scrolled out of view";
    ClickAt(tree.viewport(), button, Qt::LeftButton, Qt::NoModifier);
    // The children may be listed in the background, so the tree is complete only after this wait.
    Settle();
}

void TUser::ClickFolder(const QString& path)
{
    TVornDirFileTree& tree = *W.VornDirFileTree1;
    QTreeWidgetItem* node = ShowFolder(path);
    if (!node)
        return;
    const QRect row = tree.visualItemRect(node);
    // On the node's icon and the start of its name, where a person aims.
    const QPoint point(std::max(row.left() + 10, 1), row.center().y());
    // Returns without waiting for the folder's listing; the caller needs Settle before it looks at
    // the thumbnails.
    ClickAt(tree.viewport(), point, Qt::LeftButton, Qt::NoModifier);
}

void TUser::DoubleClickFolder(const QString& path)
{
    TVornDirFileTree& tree = *W.VornDirFileTree1;
    QTreeWidgetItem* node = ShowFolder(path);
    if (!node)
        return;
    const QRect row = tree.visualItemRect(node);
    ClickAt(tree.viewport(), QPoint(row.left() + 10, row.center().y()), Qt::LeftButton, Qt::NoModifier, true);
}

void TUser::RightClickFolder(const QString& path)
{
    TVornDirFileTree& tree = *W.VornDirFileTree1;
    QTreeWidgetItem* node = ShowFolder(path);
    if (!node)
        return;
    const QRect row = tree.visualItemRect(node);
    ClickAt(tree.viewport(), QPoint(row.left() + 10, row.center().y()), Qt::RightButton, Qt::NoModifier);
}

// ---- the thumbnail list --------------------------------------------------

QPoint TUser::ThumbPoint(const QString& name)
{
    TVornThumbView& view = *W.ThumbView;
    int index = -1;
    // Captions are compared exactly, upper and lower case included. The loop runs to the end, so
    // of two equal captions the later one is taken.
    for (int i = 0; i < view.Count(); ++i)
        if (view.ItemCaption(i) == name)
            index = i;
    if (index < 0) {
        ADD_FAILURE() << "no thumbnail named " << name.toStdString();
        // The callers test for a negative x and skip the click, so a missing thumbnail gives one
        // clear failure and not a second one from ClickAt.
        return QPoint(-1, -1);
    }
    // As with the scroll bar.
    view.scrollTo(view.model()->index(index, 0), QAbstractItemView::EnsureVisible);
    QApplication::processEvents();
    // The point holds for the present scroll position. Ask again after anything that scrolls,
    // sorts or lists anew.
    return view.visualRect(view.model()->index(index, 0)).center();
}

void TUser::ClickThumb(const QString& name, Qt::KeyboardModifiers modifiers)
{
    const QPoint point = ThumbPoint(name);
    if (point.x() >= 0)
        ClickAt(W.ThumbView->viewport(), point, Qt::LeftButton, modifiers);
}

void TUser::DoubleClickThumb(const QString& name)
{
    const QPoint point = ThumbPoint(name);
    if (point.x() >= 0)
        ClickAt(W.ThumbView->viewport(), point, Qt::LeftButton, Qt::NoModifier, true);
}

void TUser::RightClickThumb(const QString& name)
{
    const QPoint point = ThumbPoint(name);
    if (point.x() >= 0)
        ClickAt(W.ThumbView->viewport(), point, Qt::RightButton, Qt::NoModifier);
}

void TUser::RightClickEmptyThumbArea()
{
    QWidget* viewport = W.ThumbView->viewport();
    // Three pixels in from the bottom right corner. The list must be short enough to leave that
    // corner free, or a thumbnail there takes the click.
    ClickAt(viewport, QPoint(viewport->width() - 3, viewport->height() - 3), Qt::RightButton, Qt::NoModifier);
}

// ---- the picture area ----------------------------------------------------

QPoint TUser::PicturePoint() const
{
    // The middle of the part of the picture that shows.
    QWidget* viewport = W.ScrollBox1->viewport();
    // The picture can be larger than its viewport, and its own middle scrolled out of sight. A
    // 1000x800 picture scrolled by (200, 100) in a 400x300 viewport shows (0, 0) to (399, 299),
    // whose centre (199, 149) maps back to (399, 249) in the picture.
    const QRect shown = QRect(W.PaintBox1->mapTo(viewport, QPoint(0, 0)), W.PaintBox1->size()).intersected(viewport->rect());
    return W.PaintBox1->mapFrom(viewport, shown.center());
}

void TUser::ClickPicture()
{
    ClickAt(W.PaintBox1, PicturePoint(), Qt::LeftButton, Qt::NoModifier);
}

void TUser::DoubleClickPicture()
{
    ClickAt(W.PaintBox1, PicturePoint(), Qt::LeftButton, Qt::NoModifier, true);
}

void TUser::RightClickPicture()
{
    ClickAt(W.PaintBox1, PicturePoint(), Qt::RightButton, Qt::NoModifier);
}

void TUser::DragPicture(QPoint from, QPoint to)
{
    // The pointer moves over the screen; the picture moves under it.
    QWidget* box = W.PaintBox1;
    // Both ends are turned into window coordinates before the button goes down. Once the drag
    // scrolls the picture, converting a point through it would give another place.
    QPoint start = from;
    QWindow* window = WindowOf(box, start);
    QPoint end = to;
    WindowOf(box, end);
    QTest::mouseMove(window, start);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, start);
    // The way is split into steps so that the drag is seen as movement and not as one jump: from x
    // = 100 to x = 60 the pointer stops at 90, 80, 70 and 60.
    const int steps = 4;
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(window, start + (end - start) * i / steps);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, end);
}

void TUser::WheelPicture(int delta, Qt::KeyboardModifiers modifiers)
{
    // With no picture showing, the wheel turns over the empty viewport instead.
    QWidget* box = W.PaintBox1->isVisible() && W.PaintBox1->width() > 0 ? static_cast<QWidget*>(W.PaintBox1)
                                                                           : W.ScrollBox1->viewport();
    const QPoint point = box == W.PaintBox1 ? PicturePoint() : box->rect().center();
    const QPointF global = box->mapToGlobal(QPointF(point));
    // Delivered like the window system's wheel: to the widget under the
    // pointer, passed on to its parents while nobody takes it.
    QWidget* target = box->childAt(point) ? box->childAt(point) : box;
    // The delta is an angle in Qt's unit, where 120 is one notch of a common mouse wheel and a
    // positive value turns it away from the user. The pixel delta stays empty, as with a plain
    // mouse.
    QWheelEvent event(target->mapFromGlobal(global), global, QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    // notify keeps the event spontaneous, as one from the window system is
    // (sendEvent would not, and so would not pass it on to the parents).
    qApp->notify(target, &event);
    QApplication::processEvents();
}

// ---- menus ---------------------------------------------------------------

QMenu* TUser::OpenMenu()
{
    // With sub-menus open this is the innermost one. Null means no popup is open, or one that is
    // not a menu, such as a combo box's list.
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

void TUser::CloseMenus()
{
    // Closing the innermost popup makes its parent the active one, so the loop works outwards
    // until none is left.
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    QApplication::processEvents();
}

QChar TUser::MnemonicOf(const QString& text)
{
    // Returns the letter in lower case, or a null QChar if there is none. In "A && &B" the doubled
    // "&" is a literal one and is stepped over, so the result is "b".
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] != QLatin1Char('&'))
            return text[i + 1].toLower();
        ++i;
    }
    return QChar();
}

void TUser::MenuItemByKeys(QMenu* top, QAction* item)
{
    // Finds the letters from the menu texts themselves, so a test can name an action without
    // knowing its keys. MenuByKeys is the opposite: it presses fixed letters and so tests them.
    std::vector<QMenu*> chain;
    ASSERT_TRUE(MenuPath(top, item, chain));
    // Qt's codes for the letter keys equal the capital letters, so "f" is sent as 70, Qt::Key_F.
    Press(MnemonicOf(chain.front()->title()).toUpper().unicode(), Qt::AltModifier);
    for (std::size_t i = 0; i < chain.size(); ++i) {
        QMenu* open = OpenMenu();
        ASSERT_NE(open, nullptr) << "no menu open";
        // On the way down the target is the entry that opens the next sub-menu; in the last menu
        // it is the item itself.
        QAction* target = i + 1 < chain.size() ? chain[i + 1]->menuAction() : item;
        const QChar letter = MnemonicOf(target->text());
        ASSERT_FALSE(letter.isNull()) << target->text().toStdString() << " has no letter";
        int matches = 0;
        for (QAction* a : open->actions())
            matches += a->isVisible() && !a->isSeparator() && MnemonicOf(a->text()) == letter;
        // A letter that belongs to one entry triggers it or opens its sub-menu at once, so no
        // Return may follow.
        if (matches == 1) {
            PressIn(open, letter.toUpper().unicode());
            continue;
        }
        // Where the menu gives several items one letter, the letter moves
        // the highlight from one to the next; Return takes the one lit.
        for (int p = 0; p < matches && open->activeAction() != target; ++p)
            PressIn(open, letter.toUpper().unicode());
        // Checked before Return, which would otherwise trigger whichever entry happens to be lit.
        ASSERT_EQ(open->activeAction(), target) << "the letter never reached the item";
        PressIn(open, Qt::Key_Return);
    }
}

void TUser::MenuByKeys(QChar menuLetter, const QString& itemLetters)
{
    Press(menuLetter.toUpper().unicode(), Qt::AltModifier);
    ASSERT_NE(OpenMenu(), nullptr) << "Alt+" << QString(menuLetter).toStdString() << " opened no menu";
    for (const QChar letter : itemLetters) {
        // The menu is looked up again for each letter because the one before may have opened a
        // sub-menu: with "v" and "yt", Alt+V opens the menu, Y its sub-menu, and T goes to that. A
        // letter shared by two entries just moves the highlight here.
        QMenu* menu = OpenMenu();
        ASSERT_NE(menu, nullptr) << "no menu open for the letter " << QString(letter).toStdString();
        PressIn(menu, letter.toUpper().unicode());
    }
}

bool TUser::MenuPath(QMenu* menu, QAction* item, std::vector<QMenu*>& chain)
{
    // Searches depth first. On success the chain holds the menus from the top one down to the one
    // with the item; on failure the pop leaves it as it was on entry, so dead branches leave no
    // trace.
    chain.push_back(menu);
    for (QAction* action : menu->actions()) {
        if (action == item)
            return true;
        if (action->menu() && MenuPath(action->menu(), item, chain))
            return true;
    }
    chain.pop_back();
    return false;
}

void TUser::MenuByMouse(QMenu* menu, QAction* item)
{
    QMenuBar* bar = W.menuBar();
    // Sub-menus are reached through their parents.
    std::vector<QMenu*> chain;
    ASSERT_TRUE(MenuPath(menu, item, chain)) << "the item is not in the menu";
    const QRect title = bar->actionGeometry(chain.front()->menuAction());
    ASSERT_TRUE(title.isValid()) << "the menu is not in the menu bar";
    ClickAt(bar, title.center(), Qt::LeftButton, Qt::NoModifier);
    // Each menu must be showing before its entries are clicked, since the next click is aimed at
    // geometry inside it.
    ASSERT_TRUE(chain.front()->isVisible()) << "a click on the title opened no menu";
    for (std::size_t i = 1; i < chain.size(); ++i) {
        QMenu* open = chain[i - 1];
        ClickAt(open, open->actionGeometry(chain[i]->menuAction()).center(), Qt::LeftButton, Qt::NoModifier);
        ASSERT_TRUE(chain[i]->isVisible()) << "the sub-menu did not open";
    }
    QMenu* last = chain.back();
    const QRect geometry = last->actionGeometry(item);
    ASSERT_TRUE(geometry.isValid() && item->isVisible()) << "the item is not shown in the menu";
    ClickAt(last, geometry.center(), Qt::LeftButton, Qt::NoModifier);
}

void TUser::ClickOpenMenuItem(QAction* item)
{
    QMenu* menu = OpenMenu();
    ASSERT_NE(menu, nullptr) << "no menu is open";
    // Starts at the innermost open menu and looks at most one level down: an item directly in a
    // sub-menu is reached by opening that sub-menu, one nested deeper ends in the failure below.
    for (QMenu* candidate = menu; candidate;) {
        const QRect geometry = candidate->actionGeometry(item);
        if (geometry.isValid() && candidate->actions().contains(item)) {
            ClickAt(candidate, geometry.center(), Qt::LeftButton, Qt::NoModifier);
            return;
        }
        // An item in a sub-menu: open the sub-menu first.
        QMenu* sub = nullptr;
        for (QAction* action : candidate->actions())
            if (action->menu() && action->menu()->actions().contains(item) && action->isVisible())
                sub = action->menu();
        if (!sub)
            break;
        ClickAt(candidate, candidate->actionGeometry(sub->menuAction()).center(), Qt::LeftButton, Qt::NoModifier);
        candidate = sub;
    }
    ADD_FAILURE() << "the item " << item->objectName().toStdString() << " is not in the open menu";
}

// ---- files dropped -------------------------------------------------------

void TUser::DropFiles(const QStringList& paths, QWidget* target, QPoint point)
{
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    DropUrls(urls, target, point);
}

void TUser::DropUrls(const QList<QUrl>& urls, QWidget* target, QPoint point)
{
    // What a file manager offers in a drag: a list of URIs.
    QMimeData data;
    data.setUrls(urls);
    // The point is in the target's own coordinates. The drop follows only if this enter event was
    // accepted, as in a real drag. Both events are delivered before sendEvent returns, so the data
    // may live on the stack.
    QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) {
        ADD_FAILURE() << "the window refused the drag";
        return;
    }
    QDropEvent drop(point, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QApplication::processEvents();
}

// ---- dialogs -------------------------------------------------------------

void TUser::WhenWindowShowsAtOnce(
    const QString& objectName, std::function<void(QWidget* window)> answer, bool* answered)
{
    // Cleared at once, so that a flag reused from an earlier step cannot pass for this one's
    // answer.
    if (answered)
        *answered = false;
    // FPolls owns the watch, so one whose window never shows goes away with it. The watch is not
    // counted in FDialogsPending: DialogAnswered does not wait for it, and the caller checks the
    // flag instead.
    qApp->installEventFilter(new TShowWatch(&FPolls, objectName, std::move(answer), answered));
}

void TUser::WhenDialogShows(std::function<void(QWidget* dialog)> answer)
{
    // Call this before the step that opens the dialog, since a modal one does not return until it
    // is closed. Waits are not tied to a name: whichever poll ticks first takes the next
    // unanswered dialog.
    ++FDialogsPending;
    auto* poll = new QTimer(&FPolls);
    poll->setInterval(10);
    auto waited = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [this, poll, answer, waited] {
        QWidget* dialog = QApplication::activeModalWidget();
        // A dialog already being answered is passed over, so a second wait holds out for the next
        // one.
        if (dialog && dialog->property("journeyAnswered").toBool())
            dialog = nullptr;
        if (!dialog) {
            // Non-modal windows of our own (properties) count as dialogs too.
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top != &W && top->isVisible() && top->isWindow() && qobject_cast<QDialog*>(top)
                    && !top->property("journeyAnswered").toBool())
                    dialog = top;
        }
        if (!dialog || !dialog->isVisible()) {
            // A thousand ticks of 10 ms, about ten seconds. The pending count is left up, so
            // DialogAnswered still reports that the answer never ran.
            if (++*waited > 1000) {
                poll->stop();
                poll->deleteLater();
                ADD_FAILURE() << "the dialog never showed";
            }
            return;
        }
        // Stopped before the answer, which may run an event loop of its own in which this poll
        // would tick again.
        poll->stop();
        poll->deleteLater();
        // A dialog kept by the window shows again later: it counts as
        // answered only while this showing lasts.
        dialog->setProperty("journeyAnswered", true);
        // Numbers the answered showings of this dialog, so that the timer below can tell its own
        // from a later one.
        const int showing = dialog->property("journeyShowing").toInt() + 1;
        dialog->setProperty("journeyShowing", showing);
        // Installed before the answer runs, because the answer usually closes the dialog and that
        // hide must be seen.
        auto* hidden = new THideWatch(dialog);
        dialog->installEventFilter(hidden);
        // Lowered before the answer, so that a further dialog it opens without a wait of its own
        // comes under WatchUnanswered.
        --FDialogsPending;
        answer(dialog);
        // A dialog the answer left open would wait for ever: it fails the
        // test and is closed.
        QPointer<QWidget> open(dialog);
        QTimer::singleShot(8000, [open, showing] {
            // A dialog kept for reuse may be open again by now. The mark rules out a showing not
            // yet answered, and the number one that was answered later: a timer from showing 1
            // leaves showing 2 alone.
            if (open && open->isVisible() && open->property("journeyShowing").toInt() == showing
                && open->property("journeyAnswered").toBool()) {
                ADD_FAILURE() << "the dialog " << open->objectName().toStdString() << " stayed open after its answer";
                if (auto* d = qobject_cast<QDialog*>(open.data()))
                    d->reject();
                else
                    open->close();
            }
        });
    });
    poll->start();
}

bool TUser::DialogAnswered(int timeoutMs)
{
    // Running the event loop here is what lets the polls tick. True means that each wait has found
    // its dialog, or that none was pending.
    if (QTest::qWaitFor([this] { return FDialogsPending == 0; }, timeoutMs))
        return true;
    // The waits of this step end with it. Left running, one would answer the
    // next step's dialog with this step's answer (whose captures are gone)
    // and leave every later step waiting for a dialog too many.
    for (QTimer* poll : FPolls.findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (poll->isActive()) {
            poll->stop();
            poll->deleteLater();
        }
    }
    // The stopped polls can no longer count themselves down. Left above zero, the number would
    // also keep WatchUnanswered silent.
    FDialogsPending = 0;
    return false;
}

// ---- waiting -------------------------------------------------------------

void TUser::Settle(int timeoutMs)
{
    // Waits until start-up, the thumbnail listing and the picture preloading are idle at the same
    // moment. It returns at once if nothing is busy, so the step before must already have started
    // its work. A timeout records a failure but lets the test go on.
    const bool settled = QTest::qWaitFor(
        [this] {
            return !W.StartupBusy() && !W.ThumbView->ListingBusy() && !W.PictureView().PreloadBusy();
        },
        timeoutMs);
    EXPECT_TRUE(settled) << "the window never settled";
}
