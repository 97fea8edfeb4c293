/*
 * Wraps the desktop dialogs behind plain functions that check their paths before and after showing
 * anything. The folder picker blocks until it is answered, while the properties dialogs are shown
 * and left open. Folder results leave here with a trailing slash.
 */
#include "shell/dialogs/ShellFunctions.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "shell/dialogs/fProperties.h"

namespace {

QString withSlash(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

} // namespace

bool BrowseForFolder(
    const QString& caption, const QString& root, QString& folder, QWidget* owner, const TShellDialogRunner& runner)
{
    // This clearing lasts even when the user then cancels; a valid Folder is left unchanged in
    // that case.
    if (!QFileInfo(folder).isDir())
        folder.clear();
    QFileDialog dialog(owner, caption);
    dialog.setObjectName(QStringLiteral("dlgBrowseFolder"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
    else if (!root.isEmpty())
        dialog.setDirectory(root);
    const int result = runner ? runner(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || !QFileInfo(chosen.first()).isDir())
        return false;
    const QString path = QDir::cleanPath(QFileInfo(chosen.first()).absoluteFilePath());
    if (!root.isEmpty()) {
        const QString top = withSlash(QDir::cleanPath(root));
        // The dialog itself does not confine the user to Root, so the choice is checked here. With
        // slashes on both sides, root "/data" accepts "/data" and "/data/x" but not "/data2".
        if (!withSlash(path).startsWith(top))
            return false;
    }
    folder = withSlash(path);
    return true;
}

bool ShowShellProperties(const QString& path, QWidget* owner, bool isFile)
{
    const QFileInfo info(path);
    // The last test rejects a mismatch: a folder asked for as a file, or the reverse.
    if (path.isEmpty() || !info.exists() || info.isDir() == isFile)
        return false;
    // On the heap, because show returns at once and the dialog must outlive this call.
    auto* dialog = new TfProperties(QStringList {path}, owner);
    dialog->show();
    return true;
}

bool ShowMultiFileProperties(const QStringList& paths, QWidget* owner)
{
    if (paths.isEmpty())
        return false;
    auto* dialog = new TfProperties(paths, owner);
    dialog->show();
    return true;
}

QString GetTempFolder()
{
    return withSlash(QDir::tempPath());
}
