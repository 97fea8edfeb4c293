/*
 * Carries out the main window's file and folder commands: saving, deleting, opening and showing
 * properties. Connect ties the window's actions to the handlers, and those that act on the
 * selected item get its path from SelectedFile, where an empty path ends the command quietly. Both
 * save commands meet in SavePicture, which picks the bitmap and leaves encoding and writing to
 * SavePictureFile. Deleting takes one of two routes by the number of selected items, and both look
 * at the list again afterwards, because their dialogs run an event loop. The state lives in the
 * window W; nothing is kept here between commands.
 */
#include "app/FileCommands.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProgressDialog>

#include "app/CommandGuard.h"
#include "app/GifPlayer.h"
#include "app/MainCommands.h"
#include "app/PictureView.h"
#include "app/StatusBar.h"
#include "app/dialogs/SavePictureDialog.h"
#include "app/fMain.h"
#include "browse/VornDirFileTree.h"
#include "browse/VornFileInfo.h"
#include "browse/VornThumbView.h"
#include "effects/Bitmap.h"
#include "imaging/ImageEncoding.h"
#include "imaging/ResampleBilinear.h"
#include "imaging/JpegCodec.h"
#include "shell/AtomicFile.h"
#include "shell/DesktopApps.h"
#include "shell/Trash.h"
#include "shell/dialogs/ShellFunctions.h"
#include "shell/dialogs/fOpenAs.h"
#include "support/VornTranslator.h"
#include "widgets/MessageBox.h"

// Pairs of description and pattern, parted by "|". SavePicture selects the first pair together
// with the suffix "jpg", so JPEG has to stay first. A translation must keep the pattern parts, as
// FilterDefaultExt reads the extension from the translated text.
const char* const TFileCommands::SavePicFilter = "JPEG image(*.jpg)|*.jpg|24-bit color bitmap(*.bmp)|*.bmp";

namespace {

bool isGifName(const QString& path)
{
    // Goes by the name alone, in either letter case; the content is not read.
    return QFileInfo(path).suffix().compare(QLatin1String("gif"), Qt::CaseInsensitive) == 0;
}

// The path without the extension of its file name; a dot in a folder name
// is not an extension.
QString withoutExtension(const QString& path)
{
    // "/p/a.jpg" has its last slash at 2 and its last dot at 4, so "/p/a" remains. In "/p.q/a" the
    // dot at 2 lies before the slash at 4 and the path stays whole. The + 1 keeps "/p/.jpg" whole
    // too, since cutting there would leave no file name.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    return dot > slash + 1 ? path.left(dot) : path;
}

} // namespace

TFileCommands::TFileCommands(TfMain& window)
    : W(window)
{
}

void TFileCommands::Connect()
{
    const TMainCommands& c = *W.Commands;
    // The handler is taken as auto because each lambda below has a type of its own. An action is
    // enabled only once its handler is connected.
    const auto on = [this](QAction* action, auto handler) {
        ConnectGuarded(action, &QAction::triggered, &W, handler);
        action->setEnabled(true);
    };
    on(c.actOpenDir, [this] { actOpenDirExecute(); });
    on(c.actSaveAs, [this] { actSaveAsExecute(); });
    on(c.actSaveCurrPic, [this] { actSaveCurrPicExecute(); });
    // Shift is read when the command fires, not when it is connected, so one menu entry serves
    // both ways of deleting.
    on(c.pmiDelFile,
        [this] { pmiDelFileClick(QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier)); });
    on(c.pmiShellOpen, [this] { pmiShellOpenClick(); });
    on(c.pmiShellEdit, [this] { pmiShellEditClick(); });
    on(c.pmiOpenAs, [this] { pmiOpenAsClick(); });
    on(c.actFileProp, [this] { actFilePropExecute(); });
    on(c.pmiGraphicProp, [this] { pmiGraphicPropClick(); });
    on(c.pmiDirProp, [this] { pmiDirPropClick(); });
    on(c.pmiShellOpenDir, [this] { pmiShellOpenDirClick(); });
    on(c.pmiMultiProps, [this] { pmiMultiPropsClick(); });
}

QString TFileCommands::SelectedFile() const
{
    // The index is negative when nothing is selected, and it must lie below the count before it
    // may pick a record.
    const int item = W.ThumbView->ItemIndex();
    if (item < 0 || item >= W.ThumbView->Count())
        return QString();
    // The two parts are joined as they are, so ImageDir has to end with its separator.
    const QString path = W.ThumbView->ImageDir() + W.ThumbView->FileInfos().Items(item)->FileName;
    // Also turns away folders, files that have vanished since the listing, and archive members,
    // whose joined path is no file on disk.
    return QFileInfo(path).isFile() ? path : QString();
}

void TFileCommands::actOpenDirExecute()
{
    // A copy goes into the dialog, so cancelling leaves the remembered folder as it was.
    QString folder = W.FLastPicDir;
    if (!BrowseForFolder(TranslateText(QStringLiteral("Select Picture Folder")) + QStringLiteral(": "), QString(),
            folder, &W, [this](QDialog& dialog) { return W.ExecDialog(dialog); }))
        return;
    W.FLastPicDir = folder;
    W.OpenFolder(folder);
}

void TFileCommands::actSaveAsExecute()
{
    SavePicture(false);
}

void TFileCommands::actSaveCurrPicExecute()
{
    SavePicture(true);
}

QString TFileCommands::FilterDefaultExt(const QString& filter, int index)
{
    // Zero arrives here when dlgSavePicTypeChange does not find the chosen filter; the dialog then
    // gets no default suffix.
    if (index < 1)
        return QString();
    int bar = -1;
    // Entry n has its pattern after bar number 2n - 1: the first bar for entry 1, the third for
    // entry 2. Too few bars mean there is no such entry.
    for (int found = 0; found < 2 * index - 1; ++found) {
        bar = filter.indexOf(QLatin1Char('|'), bar + 1);
        if (bar < 0)
            return QString();
    }
    // Skips the three characters "|*.". In SavePicFilter the first bar is at 17, so the text
    // starts at 20 and ends before the bar at 23, which gives "jpg".
    const int start = bar + 3;
    const int end = filter.indexOf(QLatin1Char('|'), start);
    // The last entry has no bar after it; a length of -1 takes the rest of the text.
    const QString ext = filter.mid(start, end < 0 ? -1 : end - start);
    // A pattern such as "*.*" leaves "*", which cannot serve as a file extension.
    return ext.contains(QLatin1Char('*')) ? QString() : ext;
}

QStringList TFileCommands::DialogNameFilters(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Steps over whole pairs, so a description without a pattern at the end is dropped.
    // "Bitmap|*.bmp" becomes "Bitmap (*.bmp)", while "JPEG image(*.jpg)" already carries its
    // pattern and is taken unchanged.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        // The file dialog reads the patterns from the last parentheses.
        filters.append(
            parts[i].endsWith(QLatin1Char(')')) ? parts[i] : parts[i] + QStringLiteral(" (") + parts[i + 1] + ')');
    }
    return filters;
}

void TFileCommands::dlgSavePicTypeChange(QFileDialog& dialog, const QString& chosen)
{
    // The name filters stand in the order of SavePicFilter's entries, so the position counted from
    // 1 is the entry number. A filter that is not found gives -1 + 1 = 0.
    const int index = dialog.nameFilters().indexOf(chosen) + 1;
    dialog.setDefaultSuffix(FilterDefaultExt(TranslateText(QString::fromLatin1(SavePicFilter)), index));
}

bool TFileCommands::SavePictureFile(const TBitmap& source, const QString& fileName, QString* error)
{
    // Checked before encoding, so that a missing picture gets a message of its own. The error
    // pointer may be null here and below.
    if (source.Empty()) {
        if (error)
            *error = TranslateText(QStringLiteral("There is no picture to save."));
        return false;
    }
    const bool jpeg = QFileInfo(fileName).suffix().compare(QLatin1String("jpg"), Qt::CaseInsensitive) == 0;
    const QByteArray bytes = jpeg ? EncodeJpeg(source, 90) : EncodeBmp24(source);
    // An empty result counts as a failed encoding; returning here keeps an existing target from
    // being replaced by an empty file.
    if (bytes.isEmpty()) {
        if (error)
            *error = TranslateText(QStringLiteral("The picture could not be encoded."));
        return false;
    }
    return WriteFileAtomically(fileName, bytes, error);
}

void TFileCommands::SavePicture(bool currentSize)
{
    // The shown picture's file must still exist, although the pixels come from the bitmaps in
    // memory: its path supplies the suggested folder and name.
    if (!QFileInfo(W.FCurFilePath).isFile()) {
        TMessageBox::Show(&W, TranslateText(QStringLiteral("Please select a picture!")),
            TranslateText(QStringLiteral("Information")), TMessageBox::mbInformation);
        return;
    }
    // The same translated text is built again in dlgSavePicTypeChange; both must agree for the
    // entry numbers to match.
    const QString filter = TranslateText(QString::fromLatin1(SavePicFilter));
    TSavePictureDialog dlgSavePic(&W);
    dlgSavePic.setNameFilters(DialogNameFilters(filter));
    dlgSavePic.selectNameFilter(dlgSavePic.nameFilters().value(0));
    dlgSavePic.setDefaultSuffix(QStringLiteral("jpg"));
    // The old extension is taken off so that the dialog can add the default suffix of the chosen
    // type. A "photo.png" is offered as "photo" and saved as "photo.jpg" unless the user changes
    // it.
    const QString name = withoutExtension(W.FCurFilePath);
    dlgSavePic.setDirectory(QFileInfo(name).absolutePath());
    dlgSavePic.selectFile(QFileInfo(name).fileName());
    // The dialog is also the context object, so the connection ends with it and the captured
    // reference cannot outlive it.
    QObject::connect(&dlgSavePic, &QFileDialog::filterSelected, &dlgSavePic,
        [this, &dlgSavePic](const QString& chosen) { dlgSavePicTypeChange(dlgSavePic, chosen); });
    if (W.ExecDialog(dlgSavePic) != QDialog::Accepted)
        return;
    const QString target = dlgSavePic.selectedFiles().value(0);
    if (target.isEmpty())
        return;
    // The work bitmap holds the full-size picture when an operation needed
    // it; otherwise the picture is saved as shown.
    const bool full = !currentSize && W.FWorkBitmap.Width() > 0;
    // A reference, not a copy: both bitmaps belong to the window and must stay unchanged until the
    // file is written.
    const TBitmap& source = full ? W.FWorkBitmap : W.FDispBitmap;
    // "As shown" is the size the picture area shows, whatever the density
    // of the screen's pixels it is painted with.
    TBitmap shown;
    // The displayed bitmap is measured in screen pixels, so at a ratio other than 1.0 it is
    // resampled to its logical size. The full-size work bitmap has nothing to do with the screen
    // and is left alone.
    if (!full && W.FDispRatio != 1.0) {
        const QSize size = TPictureView::LogicalSize(QSize(source.Width(), source.Height()), W.FDispRatio);
        shown = TBitmap(size.width(), size.height());
        ResampleBilinear(shown, source);
    }
    // An empty "shown" means that no resampling was needed, and the source is saved directly.
    const TBitmap& saved = shown.Empty() ? source : shown;
    QString error;
    if (!SavePictureFile(saved, target, &error))
        TMessageBox::Show(&W,
            TranslateText(QStringLiteral("Cannot save the picture.")) + QStringLiteral("\n\n") + error,
            TranslateText(QStringLiteral("Error")), TMessageBox::mbError);
}

void TFileCommands::ShowAgainIfGif(const QString& path, bool isGif)
{
    // Starts a GIF again after a deletion that was refused or failed. The file is checked because
    // it may be gone even though the deletion was reported as failed.
    if (isGif && QFileInfo(path).isFile())
        W.PictureView().ShowPicture(QString(), path);
}

void TFileCommands::pmiDelFileClick(bool permanent)
{
    if (W.ThumbView->SelectedItems().size() > 1) {
        DeleteSeveral(permanent);
        return;
    }
    const QString path = SelectedFile();
    if (path.isEmpty())
        return;
    // Kept as the identity of the record and later only compared, never followed, so it does no
    // harm if the list drops the record meanwhile.
    const TVornFileInfo* record = W.ThumbView->FileInfos().Items(W.ThumbView->ItemIndex());
    const bool isGif = isGifName(path);
    const QString caption = TranslateText(QStringLiteral("Delete Picture"));
    bool deleted = false;
    QString error;
    if (permanent) {
        if (!TMessageBox::Ask(
                &W, TranslateText(QStringLiteral("Are you sure to delete the selected picture?")), caption))
            return;
        // Stopped only after the user agrees; a refusal above returns with the animation still
        // running.
        W.StopGifAnimation();
        deleted = DeleteFileForGood(path, &error);
        if (!deleted)
            TMessageBox::Show(&W,
                TranslateText(QStringLiteral("Cannot delete the selected picture, maybe it is using."))
                    + QStringLiteral("\n\n") + error,
                caption, TMessageBox::mbInformation);
    } else {
        // Here the animation stops before the question, so a refusal has to start it again; the
        // branch for !deleted below does that.
        W.StopGifAnimation();
        if (TMessageBox::Ask(&W, TranslateText(QStringLiteral("Move the selected picture to the trash?")), caption)) {
            const TTrashResult trashed = MoveToTrash(path);
            deleted = trashed.Ok;
            if (!deleted)
                TMessageBox::Show(&W,
                    TranslateText(QStringLiteral("Cannot move the selected picture to the trash."))
                        + QStringLiteral("\n\n") + TranslateText(trashed.Error),
                    caption, TMessageBox::mbInformation);
        }
    }
    // Reached after a failure in either branch and after a refusal to use the trash.
    if (!deleted) {
        ShowAgainIfGif(path, isGif);
        return;
    }
    // The question ran its own event loop: remove the record of the file
    // that is gone, wherever the selection is now.
    const TVornFileInfoList& infos = W.ThumbView->FileInfos();
    const int selected = W.ThumbView->ItemIndex();
    // When the selection has moved, the record is searched for by its address, since its index may
    // have changed too.
    if (selected < 0 || selected >= infos.Count() || infos.Items(selected) != record) {
        int index = -1;
        for (int i = 0; i < infos.Count(); ++i) {
            if (infos.Items(i) == record)
                index = i;
        }
        // The record has already left the list, so there is nothing to remove.
        if (index < 0)
            return;
        // DeleteSelected works on the selection, which must therefore point at the deleted file's
        // record first.
        W.ThumbView->SetItemIndex(index);
    }
    W.ThumbView->DeleteSelected();
    W.ShowPictureCount(W.ThumbView->Count());
}

void TFileCommands::DeleteSeveral(bool permanent)
{
    TVornThumbView& view = *W.ThumbView;
    const QString source = view.ImageDir();
    QStringList names;
    // Names are collected before any dialog opens. Indexes could point at other pictures once an
    // event loop has run.
    for (const int i : view.SelectedItems()) {
        const QString name = view.FileInfos().Items(i)->FileName;
        // Members of an archive are no files of their own to delete.
        if (QFileInfo(source + name).isFile())
            names << name;
    }
    if (names.isEmpty())
        return;
    const QString caption = TranslateText(QStringLiteral("Delete Picture"));
    const QString question = permanent ? TranslateText(QStringLiteral("Are you sure to delete the %1 selected pictures?"))
                                       : TranslateText(QStringLiteral("Move the %1 selected pictures to the trash?"));
    // The count in the question is that of the files found on disk, which can be lower than the
    // number of selected items.
    if (!TMessageBox::Ask(&W, question.arg(names.size()), caption))
        return;

    QProgressDialog progress(caption, TranslateText(QStringLiteral("Cancel")), 0, int(names.size()), &W);
    progress.setObjectName(QStringLiteral("dlgDeleteProgress"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    QStringList gone;
    QStringList failures;
    bool stoppedShown = false;
    for (int i = 0; i < names.size(); ++i) {
        // With a window-modal progress dialog this call also processes events, which is how a
        // click on Cancel gets through.
        progress.setValue(i);
        // Stops before the next file. Those already deleted stay in "gone" and are still taken off
        // the list below.
        if (progress.wasCanceled())
            break;
        const QString path = source + names[i];
        // As for one picture, a playing GIF stops before its file goes.
        if (names[i] == W.FCurFileName) {
            W.StopGifAnimation();
            stoppedShown = true;
        }
        QString error;
        bool deleted = false;
        if (permanent) {
            deleted = DeleteFileForGood(path, &error);
        } else {
            const TTrashResult trashed = MoveToTrash(path);
            deleted = trashed.Ok;
            error = TranslateText(trashed.Error);
        }
        // A failure does not end the loop; the reasons are gathered and shown together in one
        // message.
        if (deleted)
            gone << names[i];
        else
            failures << names[i] + QStringLiteral(": ") + error;
    }
    progress.setValue(int(names.size()));
    const QString shown = source + W.FCurFileName;
    // The shown GIF was stopped but its file could not be deleted, so it is shown again.
    if (stoppedShown && !gone.contains(W.FCurFileName))
        ShowAgainIfGif(shown, isGifName(shown));
    // The progress window ran the event loop: the list may be another one now.
    if (view.ImageDir() == source)
        W.DropListedFiles(gone);
    if (!failures.isEmpty())
        TMessageBox::Show(&W,
            TranslateText(QStringLiteral("These pictures could not be deleted:")) + QStringLiteral("\n\n")
                + failures.join(QLatin1Char('\n')),
            caption, TMessageBox::mbWarning);
}

void TFileCommands::ShellOpen(const QString& path, bool edit)
{
    // Tests for existence rather than for a file, because pmiShellOpenDirClick passes a folder.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    const QString type = ContentTypeOfFile(path);
    const TDesktopApp app = edit ? EditAppForContentType(type) : DefaultAppForContentType(type);
    QString error;
    // Three outcomes: no application is known, the start succeeds and the method returns, or the
    // start fails. The first and last leave their text in "error" for the message at the end.
    if (app.Id.isEmpty()) {
        const QString description = ContentTypeDescription(type);
        error = TranslateText(QStringLiteral("No application is registered for %1."))
                    .arg(description.isEmpty() ? type : description);
    } else if (LaunchDesktopApp(app.Id, path, &error)) {
        return;
    } else {
        error = TranslateText(QStringLiteral("Cannot start %1.")).arg(app.Name) + QStringLiteral("\n\n") + error;
    }
    TMessageBox::Show(&W, error, TranslateText(QStringLiteral("Error")), TMessageBox::mbError);
}

void TFileCommands::pmiShellOpenClick()
{
    ShellOpen(SelectedFile(), false);
}

void TFileCommands::pmiShellEditClick()
{
    ShellOpen(SelectedFile(), true);
}

void TFileCommands::pmiOpenAsClick()
{
    const QString path = SelectedFile();
    if (path.isEmpty())
        return;
    QString error;
    // A false result with an empty error ends without a message.
    if (!RunOpenAs(
            path, &W, [this](QDialog& dialog) { return W.ExecDialog(dialog); }, &error)
        && !error.isEmpty())
        TMessageBox::Show(&W, TranslateText(error), TranslateText(QStringLiteral("Error")), TMessageBox::mbError);
}

void TFileCommands::actFilePropExecute()
{
    const QString path = SelectedFile();
    if (!path.isEmpty())
        ShowShellProperties(path, &W, true);
}

void TFileCommands::pmiGraphicPropClick()
{
    // Works on the shown picture, not on the selected item as actFilePropExecute does.
    if (!W.FCurFilePath.isEmpty() && QFileInfo(W.FCurFilePath).isFile())
        ShowShellProperties(W.FCurFilePath, &W, true);
}

void TFileCommands::pmiDirPropClick()
{
    const QString folder = W.VornDirFileTree1->GetSelectedPath();
    if (!folder.isEmpty())
        ShowShellProperties(folder, &W, false);
}

void TFileCommands::pmiShellOpenDirClick()
{
    const QString folder = W.VornDirFileTree1->GetSelectedPath();
    if (!folder.isEmpty())
        ShellOpen(folder, false);
}

void TFileCommands::pmiMultiPropsClick()
{
    const TVornFileInfoList& infos = W.ThumbView->FileInfos();
    if (W.ThumbView->Count() == 0 || infos.Count() == 0)
        return;
    // The records' names are relative to the listed folder.
    const QString folder = W.ThumbView->ImageDir();
    QStringList paths;
    paths.reserve(infos.Count());
    for (int i = 0; i < infos.Count(); ++i)
        paths.append(folder + infos.Items(i)->FileName);
    W.StatusBar1->SetPanelText(0, TranslateText(QStringLiteral("Analysising Pictures Infomation...")));
    // Painted at once, because the call that follows runs before control returns to the event
    // loop, where a normal update would wait.
    W.StatusBar1->repaint();
    if (ShowMultiFileProperties(paths, &W)) {
        W.StatusBar1->SetPanelText(0, TranslateText(QStringLiteral("Pictures Statistic is Over")));
        return;
    }
    // Clears the progress text, which would otherwise stay behind the message.
    W.StatusBar1->SetPanelText(0, QString());
    TMessageBox::Show(&W,
        TranslateText(QStringLiteral("System don't Support multi Files Statistic(API, Need Win2000+).")),
        TranslateText(QStringLiteral("Incompatible System")), TMessageBox::mbInformation);
}
