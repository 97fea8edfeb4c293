// The main window's "C&opy To Folder..." and "Mo&ve To Folder..." commands:
// the selected pictures go into a folder chosen in a folder dialog that
// starts at the last target and offers the recent targets in its side bar.
// A taken name is asked about (replace, skip, keep both, optionally for all
// the rest); many files show progress and can be cancelled; moved pictures
// leave the list without a new listing, and the shown picture's neighbour
// is shown when it went. A thumbnail dragged onto a folder of the tree is
// moved there (copied with Ctrl, or to another file system).
#include <optional>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QUrl>

#include "app/CommandGuard.h"
#include "app/MainCommands.h"
#include "app/PictureView.h"
#include "app/Settings.h"
#include "app/StatusBar.h"
#include "app/fMain.h"
#include "browse/VornDirFileTree.h"
#include "browse/VornFileInfo.h"
#include "browse/VornThumbView.h"
#include "imaging/ThumbnailCache.h"
#include "shell/FileTransfer.h"
#include "support/VornTranslator.h"
#include "widgets/PaintBox.h"
#include "widgets/MessageBox.h"

void TfMain::ConnectTransfer()
{
    ConnectGuarded(Commands->actCopyTo, &QAction::triggered, this, [this] { TransferSelected(false); });
    ConnectGuarded(Commands->actMoveTo, &QAction::triggered, this, [this] { TransferSelected(true); });
    // The thumbnails dragged onto a folder of the tree are the selected ones.
    VornDirFileTree1->OnDropPictures = [this](const QString& folder, bool move) {
        RunGuarded(this, [&] { TransferSelected(move, folder); });
    };
}

void TfMain::TransferSelected(bool move, const QString& chosenFolder)
{
    TVornThumbView& view = *ThumbView;
    // Members of archives are extracted copies.
    const QString source = view.ImageDir();
    if (source.isEmpty() || source.contains(QLatin1Char('|')))
        return;
    QStringList names;
    for (const int i : view.SelectedItems())
        names << view.FileInfos().Items(i)->FileName;
    if (names.isEmpty())
        return;
    const QString caption = TranslateText(move ? QStringLiteral("Move To Folder") : QStringLiteral("Copy To Folder"));

    QString folder = chosenFolder;
    if (folder.isEmpty()) {
        QFileDialog dialog(this, caption);
        dialog.setObjectName(QStringLiteral("dlgTransferFolder"));
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        QList<QUrl> recent;
        for (const QString& target : FTransferTargets)
            if (QFileInfo(target).isDir())
                recent << QUrl::fromLocalFile(target);
        if (!recent.isEmpty()) {
            dialog.setSidebarUrls(recent + dialog.sidebarUrls());
            dialog.setDirectory(recent.first().toLocalFile());
        } else {
            dialog.setDirectory(source);
        }
        if (ExecDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        folder = dialog.selectedFiles().first();
    }
    folder = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (!QFileInfo(folder).isDir())
        return;
    FTransferTargets.removeAll(folder);
    FTransferTargets.prepend(folder);
    while (FTransferTargets.size() > TSettings::MaxTransferTargets)
        FTransferTargets.removeLast();

    std::optional<TClashAnswer> forAll;
    TFileTransfer transfer;
    transfer.OnClash = [&](const QString&, const QString& target) {
        if (forAll)
            return *forAll;
        QMessageBox box(QMessageBox::Question, caption,
                        TranslateText(QStringLiteral("A file named %1 exists already in the target folder."))
                            .arg(target.mid(target.lastIndexOf(QLatin1Char('/')) + 1)),
                        QMessageBox::NoButton, this);
        box.setObjectName(QStringLiteral("dlgNameClash"));
        QPushButton* keepBoth = box.addButton(TranslateText(QStringLiteral("&Keep Both")), QMessageBox::AcceptRole);
        QPushButton* replace = box.addButton(TranslateText(QStringLiteral("&Replace")), QMessageBox::DestructiveRole);
        QPushButton* skip = box.addButton(TranslateText(QStringLiteral("&Skip")), QMessageBox::RejectRole);
        keepBoth->setObjectName(QStringLiteral("btnKeepBoth"));
        replace->setObjectName(QStringLiteral("btnReplace"));
        skip->setObjectName(QStringLiteral("btnSkip"));
        box.setDefaultButton(keepBoth);
        box.setEscapeButton(skip);
        auto* all = new QCheckBox(TranslateText(QStringLiteral("&Apply to all")), &box);
        all->setObjectName(QStringLiteral("chkApplyToAll"));
        box.setCheckBox(all);
        ExecDialog(box);
        const TClashAnswer answer = box.clickedButton() == replace    ? TClashAnswer::Replace
                                    : box.clickedButton() == keepBoth ? TClashAnswer::KeepBoth
                                                                      : TClashAnswer::Skip;
        if (all->isChecked())
            forAll = answer;
        return answer;
    };

    std::unique_ptr<QProgressDialog> progress;
    if (names.size() > 1) {
        progress = std::make_unique<QProgressDialog>(caption, TranslateText(QStringLiteral("Cancel")), 0,
                                                     int(names.size()), this);
        progress->setObjectName(QStringLiteral("dlgTransferProgress"));
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(500);
    }
    QStringList moved;
    QStringList failures;
    int done = 0;
    for (int i = 0; i < names.size(); ++i) {
        if (progress) {
            progress->setValue(i);
            if (progress->wasCanceled())
                break;
        }
        const QString path = source + names[i];
        const TTransferResult result = transfer.Transfer(path, folder, move ? TTransferKind::Move : TTransferKind::Copy);
        if (result.Status == TTransferResult::Failed || !result.Error.isEmpty())
            failures << names[i] + QStringLiteral(": ") + result.Error;
        if (result.Status != TTransferResult::Done)
            continue;
        ++done;
        // Done with an error: copied, but the original is still there.
        if (move && result.Error.isEmpty())
            moved << names[i];
    }
    if (!moved.isEmpty()) {
        QStringList paths;
        for (const QString& name : moved)
            paths << source + name;
        TThumbnailCache().Forget(paths);
    }
    if (progress)
        progress->setValue(int(names.size()));
    // The list may have been listed anew while a question was open.
    if (view.ImageDir() == source)
        DropListedFiles(moved);
    StatusBar1->SetPanelText(0, (move ? TranslateText(QStringLiteral("Pictures moved: %1"))
                                      : TranslateText(QStringLiteral("Pictures copied: %1")))
                                    .arg(done));
    if (!failures.isEmpty())
        TMessageBox::Show(this,
                          TranslateText(QStringLiteral("These pictures could not be copied or moved:")) +
                              QStringLiteral("\n\n") + failures.join(QLatin1Char('\n')),
                          caption, TMessageBox::mbWarning);
}

void TfMain::DropListedFiles(const QStringList& gone)
{
    if (gone.isEmpty())
        return;
    TVornThumbView& view = *ThumbView;
    const bool shownWent = gone.contains(FCurFileName);
    if (shownWent)
        StopGifAnimation();
    view.RemoveItems(gone);
    ShowPictureCount(view.Count());
    // The list keeps a selected picture that stayed without a word; when it
    // is not the one that was shown, the shown one went and the kept one
    // takes its place.
    const int kept = view.ItemIndex();
    if (shownWent && kept >= 0 && gone.contains(FCurFileName))
        FPictureView->ThumbViewSelectItem(kept, true);
    if (view.Count() == 0 && shownWent) {
        FDispBitmap.SetSize(0, 0);
        FCurFileName.clear();
        FCurFilePath.clear();
        FPictureView->ClearPicStatus();
        PaintBox1->update();
    }
}
