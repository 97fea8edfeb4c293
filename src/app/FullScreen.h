// TFullScreen: shows the picture alone, fitted, on a black background over
// the whole screen of the main window. Entering hides the folder tree, the
// thumbnail list, the splitter handles, the menu bar and the status bar and
// turns the window full screen; leaving brings back the window's state,
// geometry and panels as they were. While full screen, Left/Backspace and
// Right/Space step through the pictures as F4 and F5 do, Escape leaves, the
// mouse pointer hides after two seconds without movement, and an overlay
// shows the file name, its place in the list and the status texts for two
// seconds after each change. Owned by the main window; UI thread.
#pragma once

#include <QObject>
#include <QPalette>
#include <QRect>
#include <QString>

class QLabel;
class QShortcut;
class QTimer;
class TfMain;

class TFullScreen : public QObject {
    Q_OBJECT
public:
    explicit TFullScreen(TfMain& window);
    ~TFullScreen() override;

    bool Active() const { return FActive; }
    void Enter();
    void Leave();
    // "&Full Screen" (Return, a double click on the picture): enters or leaves.
    void actFullScreenExecute();

    // Shows the overlay anew with the current picture's texts.
    void ShowOverlay();
    QLabel* Overlay() const { return FOverlay; }
    QString OverlayText() const;
    bool PointerHidden() const { return FPointerHidden; }
    // The window's frame and maximised state before it went full screen.
    QRect SavedGeometry() const { return FGeometry; }
    bool SavedMaximized() const { return FWindowState.testFlag(Qt::WindowMaximized); }
    // The two-second timers, for tests.
    QTimer* OverlayTimer() const { return FOverlayTimer; }
    QTimer* PointerTimer() const { return FPointerTimer; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetPointerHidden(bool hidden);
    void PlaceOverlay();

    TfMain& W;
    bool FActive = false;
    // What leaving gives back.
    Qt::WindowStates FWindowState;
    QRect FGeometry;
    bool FTreeVisible = true;
    bool FListVisible = true;
    bool FStatusVisible = true;
    bool FMenuVisible = true;
    QPalette FBoxPalette;
    int FBoxFrame = 0;

    QLabel* FOverlay;
    QTimer* FOverlayTimer;
    QTimer* FPointerTimer;
    bool FPointerHidden = false;
    QShortcut* FEscape;
    QShortcut* FKeys[4];
};
