// TPictureNavigator: previous and next picture of the thumbnail list, and
// the timed slide show (auto browse) with its settings dialog. Navigation only
// selects items; the selection shows the picture. Owned by the main window;
// UI thread.
#pragma once

class QTimer;
class TfMain;

class TPictureNavigator {
public:
    explicit TPictureNavigator(TfMain& window);

    void actLastPictureExecute();
    void actNextPictureExecute();
    void actAutoBrowseExecute();
    void tmAutoBrowseTimer();
    void actSetAutoBrowseExecute();

private:
    // The list's way: item index, focus, selection, then scroll.
    void GoTo(int index);
    // The timer's way: selection, focus, then scroll.
    void SelectItem(int index);

    TfMain& W;
};
