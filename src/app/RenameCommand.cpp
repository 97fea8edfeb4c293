// The main window's "Rena&me..." command (Shift+F2): the selected picture's
// name is edited where its caption shows, with the name part selected so
// that typing keeps the extension. The file is renamed without ever
// replacing another; its rotation marker moves with it, its entries in the
// desktop's thumbnail cache go, the list's record follows in place and the
// shown picture with it.
#include <QAction>
#include <QFileInfo>

#include "app/CommandGuard.h"
#include "app/MainCommands.h"
#include "app/PictureView.h"
#include "app/StatusBar.h"
#include "app/fMain.h"
#include "browse/VornFileInfo.h"
#include "browse/VornFileInfoList.h"
#include "browse/VornThumbView.h"
#include "imaging/ThumbnailCache.h"
#include "shell/MarkerFile.h"
#include "shell/RenameFile.h"
#include "support/VornTranslator.h"
#include "widgets/InPlaceEdit.h"
#include "widgets/MessageBox.h"

void TfMain::ConnectRename()
{
    ConnectGuarded(Commands->actRename, &QAction::triggered, this, [this] { actRenameExecute(); });
}

void TfMain::actRenameExecute()
{
    TVornThumbView& view = *ThumbView;
    const int item = view.ItemIndex();
    // Members of archives are extracted copies: there is no file to rename.
    if (item < 0 || item >= view.Count() || view.ImageDir().contains(QLatin1Char('|')))
        return;
    const QString relative = view.FileInfos().Items(item)->FileName;
    const QString name = relative.mid(relative.lastIndexOf(QLatin1Char('/')) + 1);
    const QString ext = FileExtPart(name);
    const int nameLength = ext.isEmpty() || ext.size() + 1 >= name.size() ? int(name.size())
                                                                            : int(name.size() - ext.size() - 1);
    view.MakeVisible(item);
    QRect rect = view.ItemLabelRect(item);
    rect.setHeight(std::max(rect.height(), fontMetrics().height() + 6));
    auto* edit = new TInPlaceEdit(view.viewport(), rect, name, nameLength);
    const QString folder = view.ImageDir();
    edit->OnCommit = [this, folder, relative](const QString& text) {
        // The list may have been listed anew while the field was open.
        TVornThumbView& list = *ThumbView;
        const int index = list.ImageDir() == folder ? list.FileInfos().IndexOf(relative) : -1;
        if (index >= 0)
            RenameItemFile(index, text);
        list.setFocus(Qt::OtherFocusReason);
    };
    edit->OnCancel = [this] { ThumbView->setFocus(Qt::OtherFocusReason); };
}

bool TfMain::RenameItemFile(int item, const QString& newName)
{
    TVornThumbView& view = *ThumbView;
    const QString relative = view.FileInfos().Items(item)->FileName;
    const QString subFolder = FileFolderPart(relative);
    const QString oldName = relative.mid(subFolder.size());
    QString name = newName.trimmed();
    if (name.isEmpty() || name == oldName)
        return true;
    const QString caption = TranslateText(QStringLiteral("Rename Picture"));
    if (name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String("..")) {
        TMessageBox::Show(this, TranslateText(QStringLiteral("A file name cannot contain \"/\".")), caption,
                          TMessageBox::mbWarning);
        return false;
    }
    // A name typed without any extension keeps the old one.
    const QString oldExt = FileExtPart(oldName);
    if (!name.contains(QLatin1Char('.')) && !oldExt.isEmpty())
        name += QLatin1Char('.') + oldExt;
    const QString folder = view.ImageDir() + subFolder;
    const QString oldPath = folder + oldName;
    const QString newPath = folder + name;
    QString error;
    const TRenameResult result = RenameNoReplace(oldPath, newPath, &error);
    if (result != TRenameResult::Renamed) {
        TMessageBox::Show(this,
                          result == TRenameResult::Exists
                              ? TranslateText(QStringLiteral("A file named %1 exists already.")).arg(name)
                              : TranslateText(QStringLiteral("Cannot rename the picture.")) +
                                    QStringLiteral("\n\n") + error,
                          caption, TMessageBox::mbWarning);
        return false;
    }
    QString marker;
    if (const int angle = RotationMarkOf(oldPath, &marker))
        RenameNoReplace(marker, newPath + QStringLiteral("~%1").arg(angle));
    // The cache names entries by the file's URI: the old name's entries
    // would only go stale.
    TThumbnailCache().Forget(oldPath);
    if (item < view.Count() && view.FileInfos().Items(item)->FileName == relative)
        view.RenameItem(item, subFolder + name);
    if (QFileInfo(FCurFilePath) == QFileInfo(oldPath) || FCurFilePath == oldPath)
        FPictureView->ShowPicture(view.ImageDir(), subFolder + name);
    StatusBar1->SetPanelText(0, TranslateText(QStringLiteral("Renamed to %1")).arg(name));
    return true;
}
