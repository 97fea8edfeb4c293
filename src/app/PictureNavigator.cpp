/*
 * Moves the selection of the thumbnail list by one step, on command or by a timer. The commands
 * wrap round at both ends and need at least two pictures, while the timer goes forwards and
 * returns to the top from the last picture only with FCycleBrowse. A tick stops the timer and
 * starts it again after selecting, so the interval counts from the end of that work.
 */
#include "app/PictureNavigator.h"

#include <QAction>
#include <QCheckBox>
#include <QSpinBox>
#include <QTimer>

#include "app/MainCommands.h"
#include "app/dialogs/fSetAutoBrowse.h"
#include "app/fMain.h"
#include "browse/VornThumbView.h"

TPictureNavigator::TPictureNavigator(TfMain& window)
    : W(window)
{
}

void TPictureNavigator::GoTo(int index)
{
    TVornThumbView* view = W.ThumbView;
    view->SetItemIndex(index);
    view->SetItemFocused(index);
    view->SetSelected(index, true);
    view->MakeVisible(index);
}

void TPictureNavigator::SelectItem(int index)
{
    TVornThumbView* view = W.ThumbView;
    view->SetSelected(index, true);
    view->SetItemFocused(index);
    view->MakeVisible(index);
}

void TPictureNavigator::actLastPictureExecute()
{
    const int count = W.ThumbView->Count();
    if (count < 2)
        return;
    // With 5 pictures, index 0 gives -1 and so wraps to 4.
    int i = W.ThumbView->ItemIndex() - 1;
    if (i < 0)
        i = count - 1;
    GoTo(i);
}

void TPictureNavigator::actNextPictureExecute()
{
    const int count = W.ThumbView->Count();
    if (count < 2)
        return;
    int i = W.ThumbView->ItemIndex() + 1;
    if (i >= count)
        i = 0;
    GoTo(i);
}

void TPictureNavigator::actAutoBrowseExecute()
{
    if (W.Commands->actAutoBrowse->isChecked())
        W.tmAutoBrowse->start();
    else
        W.tmAutoBrowse->stop();
}

void TPictureNavigator::tmAutoBrowseTimer()
{
    W.tmAutoBrowse->stop();
    const int count = W.ThumbView->Count();
    if (count == 0)
        return;
    const int selected = W.ThumbView->ItemIndex();
    if (selected >= 0 && selected < count - 1) {
        SelectItem(selected + 1);
        W.tmAutoBrowse->start();
        return;
    }
    if (selected == count - 1 && !W.FCycleBrowse) {
        // Unchecking runs no handler (that answers a trigger); the menu
        // items follow the action's state.
        W.Commands->actAutoBrowse->setChecked(false);
        return;
    }
    // Reached after the last picture when cycling, or when no item is selected.
    SelectItem(0);
    W.tmAutoBrowse->start();
}

void TPictureNavigator::actSetAutoBrowseExecute()
{
    TfSetAutoBrowse dialog(&W);
    dialog.sedInterval->setValue(W.tmAutoBrowse->interval());
    dialog.ckbCycleBrowse->setChecked(W.FCycleBrowse);
    if (W.ExecDialog(dialog) != QDialog::Accepted)
        return;
    W.tmAutoBrowse->setInterval(dialog.sedInterval->value());
    // A running show begins the new interval now; a stopped one stays stopped, so OK in the dialog
    // does not start it.
    if (W.tmAutoBrowse->isActive())
        W.tmAutoBrowse->start();
    W.FCycleBrowse = dialog.ckbCycleBrowse->isChecked();
}
