/*
 * Shows the EXIF items of one JPEG file in a two-column table and writes back the ones the user
 * changed. EditExifProperties drives it: it checks the file, fills a TfEditProp through LoadInfo,
 * runs it and compares each row's text with the text loaded into it to build the TExifChanges for
 * EditExifFile. The table holds the edited texts and FLoaded the original ones, both indexed by
 * TRow. The caller's TExifFields is changed only after the file has been written, so a failed
 * write leaves it as it was.
 */
#include "imaging/dialogs/fEditProp.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include "imaging/ExifProperties.h"
#include "imaging/ExifWriter.h"
#include "shell/AtomicFile.h"
#include "support/TranslateForm.h"
#include "support/VornTranslator.h"
#include "widgets/MessageBox.h"

namespace {

// Set on a value item only when its row has a pick list. It lies above Qt::UserRole, out of the
// range of Qt's own item roles.
constexpr int PickListRole = Qt::UserRole + 1;

// The value column's editor: a line edit, or an editable drop-down list for
// a row that carries a pick list.
class TPickListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QStringList picks = index.data(PickListRole).toStringList();
        // No data under the role gives an empty list, so an ordinary row falls through to Qt's
        // standard line edit.
        if (picks.isEmpty())
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto* combo = new QComboBox(parent);
        combo->setEditable(true);
        // Without this, Enter in the editable box would add the typed text to the drop-down list.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setMaxVisibleItems(16);
        combo->addItems(picks);
        return combo;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            const QString text = index.data(Qt::EditRole).toString();
            // MatchFixedString ignores case, so the hit may differ from the cell's text in upper
            // and lower case. Only an exact match is selected; otherwise the text goes into the
            // edit line as it stands. Selecting the near match would alter the cell on commit, and
            // the row would then count as changed.
            const int found = combo->findText(text, Qt::MatchFixedString);
            if (found >= 0 && combo->itemText(found) == text)
                combo->setCurrentIndex(found);
            else
                combo->setEditText(text);
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // The typed or chosen text is stored, not the list index, so text outside the list is
            // kept too.
            model->setData(index, combo->currentText(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }
};

} // namespace

TfEditProp::TfEditProp(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("fEditProp"));
    setWindowTitle(QStringLiteral("Edit Picture Properties"));
    // Dialog border: the size is fixed; the border width keeps the controls
    // 3 pixels from the edges.
    constexpr int border = 3;
    constexpr int clientWidth = 337;
    constexpr int clientHeight = 247;
    constexpr int panelHeight = 34;
    setFixedSize(clientWidth, clientHeight);

    lePicProps = new QTableWidget(0, 2, this);
    lePicProps->setObjectName(QStringLiteral("lePicProps"));
    lePicProps->setProperty("valueListEditor", true);
    lePicProps->setHorizontalHeaderLabels(
        {TranslateText(QStringLiteral("Property")), TranslateText(QStringLiteral("Value"))});
    lePicProps->verticalHeader()->setVisible(false);
    // The two columns add up to 331 pixels, the width given to the table below (337 - 2 * 3).
    lePicProps->setColumnWidth(0, 97);
    lePicProps->setColumnWidth(1, 234);
    lePicProps->horizontalHeader()->setStretchLastSection(true);
    lePicProps->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lePicProps->setSelectionMode(QAbstractItemView::SingleSelection);
    lePicProps->setEditTriggers(QAbstractItemView::AllEditTriggers);
    lePicProps->setItemDelegate(new TPickListDelegate(lePicProps));
    // The list gets 247 - 6 - 34 = 207 pixels of height and ends at y = 210, where the bottom
    // panel begins.
    lePicProps->setGeometry(border, border, clientWidth - 2 * border, clientHeight - 2 * border - panelHeight);

    pnBottom = new QWidget(this);
    pnBottom->setObjectName(QStringLiteral("pnBottom"));
    pnBottom->setGeometry(border, clientHeight - border - panelHeight, clientWidth - 2 * border, panelHeight);

    btCancel = new QPushButton(QStringLiteral("&Cancel"), pnBottom);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btOK = new QPushButton(QStringLiteral("&OK"), pnBottom);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    const int panelWidth = pnBottom->width();
    // The buttons are placed from the right edge: with a panel 331 wide, Cancel starts at 331 - 1
    // - 80 = 250 and OK at 250 - 3 - 80 = 167.
    btCancel->setGeometry(panelWidth - 1 - 80, 6, 80, 27);
    btOK->setGeometry(btCancel->x() - 3 - 80, 6, 80, 27);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    // LoadInfo uses these as the row captions, so they have to be set before it runs.
    FMakerLabel = TranslateText(QStringLiteral("EquipmentMaker"));
    FModelLabel = TranslateText(QStringLiteral("EquipmentModel"));
    FFocalLabel = TranslateText(QStringLiteral("FocalLength"));
    FDateLabel = TranslateText(QStringLiteral("ShootDate"));
    FOrientLabel = TranslateText(QStringLiteral("ShootOrientation"));

    TranslateForm(this);
}

// Centres the dialog in the part of the screen that task bars leave free, each time it is shown.
// On a free area of 1920 x 1040 at the origin the centres are (959, 519) and (168, 123), which
// puts the dialog at (791, 396).
void TfEditProp::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

// Both accept() and reject() end here. Clearing the current cell makes the view commit its open
// editor, so Value() sees the last typed text; on Cancel this step is skipped.
void TfEditProp::done(int result)
{
    // A cell still being edited (Enter confirms the dialog before the cell's
    // own queued commit) is taken over first.
    if (result == QDialog::Accepted)
        lePicProps->setCurrentIndex(QModelIndex());
    QDialog::done(result);
}

// Adds one row and remembers its text. The table and FLoaded grow together, which keeps a row
// number valid as an index into both.
void TfEditProp::AppendRow(const QString& key, const QString& value, const QStringList& pickList)
{
    const int row = lePicProps->rowCount();
    // The row must exist before setItem, which then takes ownership of the items.
    lePicProps->insertRow(row);
    auto* keyItem = new QTableWidgetItem(key);
    // Enabled only: the caption can be neither selected nor edited, although the table opens
    // editors on all triggers.
    keyItem->setFlags(Qt::ItemIsEnabled);
    lePicProps->setItem(row, 0, keyItem);
    auto* valueItem = new QTableWidgetItem(value);
    if (!pickList.isEmpty())
        valueItem->setData(PickListRole, pickList);
    lePicProps->setItem(row, 1, valueItem);
    FLoaded << value;
}

// The order of the AppendRow calls must match TRow, because the rows are later addressed by those
// numbers. Meant for one call per dialog: a second would append five more rows, while TRow would
// still point at the first five.
void TfEditProp::LoadInfo(const TExifFields& exif)
{
    // The unit is added only to a present value, so "50" shows as "50mm" and a missing focal
    // length as an empty cell.
    const QString focal = exif.FocalLength.isEmpty() ? QString() : exif.FocalLength + TranslateText(QStringLiteral("mm"));
    AppendRow(FMakerLabel, exif.EquipMake);
    AppendRow(FModelLabel, exif.EquipModel);
    AppendRow(FFocalLabel, focal);
    AppendRow(FDateLabel, exif.DTOrigin);
    // The names are listed for the values 1 to 8 in order, so a name's list index plus one is its
    // orientation value. EditExifProperties relies on this to turn the text back into a number.
    QStringList names;
    for (int value = 1; value <= 8; ++value)
        names << OrientationName(value);
    // An orientation outside the table (a damaged file) shows as empty.
    AppendRow(FOrientLabel, OrientationName(exif.Orientation), names);
}

QString TfEditProp::Value(int row) const
{
    const QTableWidgetItem* item = lePicProps->item(row, 1);
    return item ? item->text() : QString();
}

void TfEditProp::SetValue(int row, const QString& value)
{
    if (QTableWidgetItem* item = lePicProps->item(row, 1))
        item->setText(value);
}

// A row outside the loaded ones gives an empty string instead of an index error.
QString TfEditProp::LoadedValue(int row) const
{
    return row >= 0 && row < FLoaded.size() ? FLoaded[row] : QString();
}

QStringList TfEditProp::PickList(int row) const
{
    const QTableWidgetItem* item = lePicProps->item(row, 1);
    return item ? item->data(PickListRole).toStringList() : QStringList();
}

void ShowExifWriteFailed(QWidget* owner, const QString& fileName, const QString& reason)
{
    TMessageBox::Show(owner,
                      TranslateKey(QStringLiteral("ExifWriteFailed"),
                                   QStringLiteral("The properties could not be written to the file.")) +
                          QStringLiteral("\n") + fileName + QStringLiteral("\n") + reason,
                      TranslateText(QStringLiteral("Error")), TMessageBox::mbError);
}

bool EditExifProperties(const QString& fileName, TExifFields& exif, QWidget* owner, const TDialogRunner& exec)
{
    if (!IsExifEditableFileName(fileName)) {
        TMessageBox::Show(owner,
                          TranslateKey(QStringLiteral("NotJpegFormat"),
                                       QStringLiteral("The Picture is not JPEG Format, can't Edit it's properties.")),
                          TranslateText(QStringLiteral("Information")), TMessageBox::mbInformation);
        return false;
    }

    // A file that cannot be written is refused before the user types
    // anything into the dialog.
    QString reason;
    if (!CanReplaceFile(fileName, &reason)) {
        ShowExifWriteFailed(owner, fileName, reason);
        return false;
    }

    TfEditProp dialog(owner);
    dialog.LoadInfo(exif);
    // The caller can pass its own way of running the dialog; it must return the dialog's result
    // code, since anything but Accepted ends here with nothing written.
    const int result = exec ? exec(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return false;
    // The screen is repainted without the dialog before the file is written.
    QCoreApplication::processEvents();

    // Compares the raw cell text, before any trimming. The dialog object outlives its closing, so
    // the same test serves both to build the changes and, after the write, to update Exif.
    const auto changed = [&](int row) { return dialog.Value(row) != dialog.LoadedValue(row); };
    const QString make = dialog.Value(TfEditProp::rowMaker).trimmed();
    const QString model = dialog.Value(TfEditProp::rowModel).trimmed();
    QString focal = dialog.Value(TfEditProp::rowFocal).trimmed();
    const QString unit = TranslateText(QStringLiteral("mm"));
    // Takes the unit and what follows it off again: "50mm" gives "50". An empty translated unit
    // has to be left out, because indexOf finds an empty string at 0 and the whole value would be
    // cut.
    if (const qsizetype at = unit.isEmpty() ? -1 : focal.indexOf(unit); at >= 0)
        focal.truncate(at);
    const QDateTime shootTime = TextToDateTime(dialog.Value(TfEditProp::rowDate).trimmed());
    const QStringList picks = dialog.PickList(TfEditProp::rowOrient);
    const QString orientText = dialog.Value(TfEditProp::rowOrient);
    // The position in the pick list gives the value: the third name (i = 2) is orientation 3. The
    // comparison ignores case, and the first match wins.
    int orientation = 0;
    for (int i = 0; i < picks.size(); ++i) {
        if (picks[i].compare(orientText, Qt::CaseInsensitive) == 0) {
            orientation = i + 1;
            break;
        }
    }

    // A row left as it was keeps the file's item: the shown texts are rounded
    // or trimmed, and writing them back would lose what the camera stored.
    TExifChanges changes;
    // A member of TExifChanges is assigned only for a changed row; the others stay unset and so
    // are not asked for in the write.
    if (changed(TfEditProp::rowMaker))
        changes.Make = make;
    if (changed(TfEditProp::rowModel))
        changes.Model = model;
    if (changed(TfEditProp::rowFocal)) {
        std::uint32_t n = 0;
        std::uint32_t d = 1;
        if (FocalLengthRational(focal, n, d))
            changes.FocalLength = std::make_pair(n, d);
    }
    // The file gets the EXIF form with colons between year, month and day; Exif below gets the
    // same time with dashes.
    if (changed(TfEditProp::rowDate))
        changes.DateTimeOriginal = DateTimeText(QStringLiteral("yyyy:MM:dd HH:mm:ss"), shootTime);
    if (changed(TfEditProp::rowOrient))
        changes.Orientation = static_cast<std::uint16_t>(orientation);

    QString error;
    if (!EditExifFile(fileName, changes, true, &error)) {
        ShowExifWriteFailed(owner, fileName, error);
        return false;
    }

    // Reached only after a successful write, so Exif takes over the values just handed to
    // EditExifFile.
    if (changed(TfEditProp::rowMaker))
        exif.EquipMake = make;
    if (changed(TfEditProp::rowModel))
        exif.EquipModel = model;
    if (changed(TfEditProp::rowFocal))
        exif.FocalLength = focal;
    if (changed(TfEditProp::rowDate))
        exif.DTOrigin = DateTimeText(QStringLiteral("yyyy-MM-dd HH:mm:ss"), shootTime);
    if (changed(TfEditProp::rowOrient))
        exif.Orientation = orientation;
    // Worked out anew, since the user may have emptied the last item or filled the first. The
    // exposure time counts although this dialog does not edit it; an orientation alone does not.
    exif.HasExifInfo = !exif.EquipMake.isEmpty() || !exif.EquipModel.isEmpty() || !exif.ExposureTime.isEmpty() ||
                       !exif.FocalLength.isEmpty() || !exif.DTOrigin.isEmpty();
    return true;
}
