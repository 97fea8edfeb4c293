// The four desktop functions the main window uses: the folder picker, the
// properties dialog of one file or folder, the properties dialog of many
// files, and the temporary folder. The properties dialogs are our own, shown
// without blocking; each counts sizes on a worker thread of its own. UI thread.
#pragma once

#include <functional>

#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

// Runs a modal dialog; the dialog's own exec when empty.
using TShellDialogRunner = std::function<int(QDialog&)>;

// Lets the user pick a folder, starting at Folder (emptied first when it is
// not an existing folder) below Root (empty: anywhere). True with Folder set
// to the chosen folder (with a trailing "/").
bool BrowseForFolder(const QString& caption, const QString& root, QString& folder, QWidget* owner = nullptr,
    const TShellDialogRunner& runner = nullptr);

// Opens the properties dialog of the file (IsFile) or folder Path over
// Owner; false when Path does not exist as that.
bool ShowShellProperties(const QString& path, QWidget* owner, bool isFile);

// Opens one properties dialog for all Paths together; false when Paths is
// empty.
bool ShowMultiFileProperties(const QStringList& paths, QWidget* owner);

// The system's temporary folder, with a trailing "/".
QString GetTempFolder();
