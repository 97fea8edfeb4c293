// TfEditProp: the EXIF editor dialog — a two-column value list of maker,
// model, focal length, date of shooting and orientation (with a pick list of
// the orientation names), OK and Cancel. EditExifProperties runs it for one
// JPEG file and writes what the user confirmed. Created per use and shown
// modally; UI thread.
#pragma once

#include <functional>

#include <QDialog>
#include <QString>
#include <QStringList>

class QPushButton;
class QTableWidget;
class QWidget;
struct TExifFields;

class TfEditProp : public QDialog {
    Q_OBJECT
public:
    explicit TfEditProp(QWidget* owner = nullptr);

    // Appends the five rows for Exif.
    void LoadInfo(const TExifFields& exif);

    // Rows of the value list, in LoadInfo's order.
    enum TRow { rowMaker, rowModel, rowFocal, rowDate, rowOrient, RowCount };
    QString Value(int row) const;
    void SetValue(int row, const QString& value);
    // The value LoadInfo put into the row.
    QString LoadedValue(int row) const;
    // The pick list of a row (empty for rows without one).
    QStringList PickList(int row) const;

    QTableWidget* lePicProps = nullptr;
    QWidget* pnBottom = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;

    QString FMakerLabel;
    QString FModelLabel;
    QString FFocalLabel;
    QString FDateLabel;
    QString FOrientLabel;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void AppendRow(const QString& key, const QString& value, const QStringList& pickList = {});
    QStringList FLoaded;
};

// Runs the dialog through Exec (the dialog's own exec when empty).
using TDialogRunner = std::function<int(QDialog&)>;

// Edits the EXIF properties of the JPEG file FileName whose items, as read,
// are Exif. True when the user confirmed and the file was written; Exif then
// holds the new values. A refused file, Cancel or a failed write changes
// neither the file nor Exif and gives false (a failure is shown to the user).
// A file that cannot be written is refused before the dialog shows. Rows the
// user left as they were are not rewritten.
bool EditExifProperties(const QString& fileName, TExifFields& exif, QWidget* owner = nullptr,
                        const TDialogRunner& exec = {});

// The message box for properties that could not be (or will not be) written
// to FileName, with Reason below.
void ShowExifWriteFailed(QWidget* owner, const QString& fileName, const QString& reason);
