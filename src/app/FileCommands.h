// TFileCommands: the handlers of the commands that act on files and folders —
// browsing for a folder, saving the shown picture as JPEG or BMP, deleting the
// selected picture to the trash or for good, opening, editing or opening it
// with a chosen application, the properties dialogs and the combined
// information of all listed pictures. Works on the main window's state; owned
// by it; UI thread.
#pragma once

#include <QString>

class QFileDialog;
class TBitmap;
class TfMain;

class TFileCommands {
public:
    explicit TFileCommands(TfMain& window);

    // Connects the file commands to their handlers and enables them.
    void Connect();

    void actOpenDirExecute();
    void actSaveAsExecute();
    void actSaveCurrPicExecute();
    // Permanent deletes the file for good (Shift held); otherwise it goes to
    // the trash. With several pictures selected, all of them go after one
    // question, with progress that can be cancelled.
    void pmiDelFileClick(bool permanent);
    void pmiShellOpenClick();
    void pmiShellEditClick();
    void pmiOpenAsClick();
    void actFilePropExecute();
    void pmiGraphicPropClick();
    void pmiDirPropClick();
    void pmiShellOpenDirClick();
    void pmiMultiPropsClick();

    // The save dialog's filter, in its own notation.
    static const char* const SavePicFilter;
    // The default extension for the filter entry Index (1 for the first) of
    // Filter: the text after the entry's "|*." up to the next "|", empty when
    // it holds a "*".
    static QString FilterDefaultExt(const QString& filter, int index);
    // Filter entries as the file dialog takes them.
    static QStringList DialogNameFilters(const QString& filter);

    // The selected item's file when it exists, else empty.
    QString SelectedFile() const;
    // Writes Source to FileName: JPEG (quality 90, baseline) for ".jpg", BMP
    // for every other name. Through a temporary file renamed into place: a
    // failure leaves an existing file whole. False with the reason in Error.
    static bool SavePictureFile(const TBitmap& source, const QString& fileName, QString* error);

private:
    void SavePicture(bool currentSize);
    void dlgSavePicTypeChange(QFileDialog& dialog, const QString& chosen);
    void ShellOpen(const QString& path, bool edit);
    void ShowAgainIfGif(const QString& path, bool isGif);
    void DeleteSeveral(bool permanent);

    TfMain& W;
};
