// The main window's "Edit &Exif Properties" command (F2).
#include <QAction>
#include <QDialog>
#include <QFileInfo>

#include "app/CommandGuard.h"
#include "app/MainCommands.h"
#include "app/PictureView.h"
#include "app/fMain.h"
#include "browse/VornFileInfo.h"
#include "browse/VornThumbView.h"
#include "imaging/dialogs/fEditProp.h"

void TfMain::ConnectExifEditor()
{
    ConnectGuarded(Commands->actEditExif, &QAction::triggered, this, [this] { actEditExifExecute(); });
}

void TfMain::actEditExifExecute()
{
    const int item = ThumbView->ItemIndex();
    if (item < 0 || item >= ThumbView->Count())
        return;
    TVornFileInfo* info = ThumbView->FileInfos().Items(item);
    // The selected item's own file: the shown picture is normally the same
    // one, but the record must never be written into another file.
    const QString path = ThumbView->ImageDir() + info->FileName;
    // A member of an archive shown as a folder is a copy extracted for
    // viewing: what the editor wrote would never reach the archive.
    if (ThumbView->ImageDir().contains(QLatin1Char('|'))) {
        ShowExifWriteFailed(this, path, QStringLiteral("the picture is inside an archive"));
        return;
    }
    if (!EditExifProperties(path, *info, this, [this](QDialog& dialog) { return ExecDialog(dialog); }))
        return;
    // The dialog ran its own event loop: the list may have changed meanwhile.
    if (item >= ThumbView->Count() || ThumbView->FileInfos().Items(item) != info)
        return;
    FPictureView->ThumbViewGetExifInfo(info->HasExifInfo, info->EquipMake, info->EquipModel, info->ExposureTime,
                                       info->FocalLength, info->DTOrigin, info->Orientation);
    if (info->Orientation == FOrientation)
        return;
    FOrientation = info->Orientation;
    if (QFileInfo(FCurFilePath) == QFileInfo(path))
        FPictureView->ShowPicture(QString(), FCurFilePath);
    // The thumbnail is made again, upright in the new orientation.
    info->Thumbnail.reset();
    info->ThumbFailed = false;
    ThumbView->viewport()->update(ThumbView->ItemIconRect(item));
}
