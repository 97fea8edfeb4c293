// TPictureCommands: the handlers of the effect and adjustment commands on the
// shown picture ("timed" ones through the picture view's ApplyToPicture,
// "direct" ones on the display bitmap), the rotations with their marker
// files and "Apply Rotation to File" (the lossless turn of the selected JPEG
// files by their EXIF orientation and rotation markers), the merge and cover colours with the colour dialog, the cover rate
// and the folder tree's background colour. Works on the main window's state;
// owned by it; UI thread.
#pragma once

#include <QString>

#include "effects/Color.h"
#include "effects/EffectTransforms.h"

class TfMain;

class TPictureCommands {
public:
    explicit TPictureCommands(TfMain& window);

    // Connects the effect and adjustment actions to their handlers.
    void Connect();

    // Runs Transform through ApplyToPicture; nothing without a picture.
    void Timed(TEffectTransform transform);
    // Runs Transform on the display bitmap and repaints; nothing without a picture.
    void Direct(TEffectTransform transform);
    // A timed turn, then the rotation marker gets Delta more degrees.
    void Rotate(TEffectTransform transform, int delta);

    // Makes the selected JPEG files upright in the file, losslessly; asks
    // once whether partial edge blocks may be dropped.
    void actApplyRotationExecute();
    void actMergeColorExecute();
    void actCoverExecute();
    void actCoverPercentExecute();
    void pmiDirTreeColorClick();

    // Runs the colour dialog titled Caption starting at Colour; true and
    // Colour changed on OK.
    bool ExecuteColorDialog(const QString& caption, TColor& colour);

private:
    bool HasPicture() const;

    TfMain& W;
};
