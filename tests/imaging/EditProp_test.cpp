// The EXIF editor dialog and EditExifProperties: the form as laid out, the
// rows LoadInfo fills, and the edit from confirmation to file and record
// (checked with exiftool), with its refusals and failures.
#include <sys/stat.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/DngWriter.h"
#include "common/TestSupport.h"
#include "imaging/ExifProperties.h"
#include "imaging/ExifTestSupport.h"
#include "imaging/GdipImage.h"
#include "imaging/ImagingTestSupport.h"
#include "imaging/dialogs/fEditProp.h"
#include "shell/FileWriteTime.h"
#include "widgets/MessageBox.h"

namespace {

// One message box the code under test asked for, kept as data so that a test can check its words
// and kind without a window on the screen.
struct ShownBox {
    QString Text;
    QString Caption;
    TMessageBox::TKind Kind;
};

// Gives each test an empty folder of its own and a list of the message boxes shown. The edit runs
// without a user: the shower set in SetUp takes the message boxes, and the callback passed to
// edit() stands in for the person filling in the form.
class EditPropTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The shower is set on the class, not on an object, and the lambda holds this fixture's
        // address, so it must not outlive the fixture. TearDown takes it away again.
        TMessageBox::SetShower([this](QWidget*, const QString& text, const QString& caption, TMessageBox::TKind kind) {
            boxes.push_back({text, caption, kind});
        });
    }
    // Runs before the fixture is destroyed, so a box shown later cannot reach the freed list.
    void TearDown() override { TMessageBox::SetShower(nullptr); }

    // Puts a camera picture into the test's folder under the name As and returns its path.
    // QFile::copy does not overwrite, so a test that uses one name twice has to remove the first
    // copy before it asks again.
    QString copyCamera(const QString& name, const QString& as)
    {
        const QString target = dir.filePath(as);
        EXPECT_TRUE(QFile::copy(TestDataPath(QStringLiteral("camera/") + name), target));
        // QFile::copy takes over the permissions of its source. Test data may be read-only, and
        // the editor turns a read-only file away, so the owner's write permission is set here.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        return target;
    }

    // The EXIF items as the thumbnail thread reads them.
    static TExifFields recordOf(const QString& path) { return ReadExifFields(TGdipImage::FromFile(path)); }

    // Runs the edit; Answer sets the rows and gives the dialog's result.
    bool edit(const QString& path, TExifFields& info, const std::function<int(TfEditProp&)>& answer)
    {
        // The callback receives a plain QDialog. The cast holds only as long as the dialog that
        // EditExifProperties creates is a TfEditProp.
        return EditExifProperties(path, info, nullptr, [&](QDialog& dialog) {
            return answer(static_cast<TfEditProp&>(dialog));
        });
    }

    // The names of everything in the folder, hidden files included, so that a leftover temporary
    // file or backup shows up in a comparison. Sorting by name makes the list comparable with a
    // fixed one.
    QStringList entries() const
    {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir dir;
    // Boxes in the order they were shown. Tests that loop over cases clear the list themselves,
    // since the fixture lives for the whole test.
    std::vector<ShownBox> boxes;
};

TEST_F(EditPropTest, FormLayout)
{
    TfEditProp form;
    EXPECT_EQ(form.objectName(), QStringLiteral("fEditProp"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Edit Picture Properties"));
    EXPECT_EQ(form.size(), QSize(337, 247));
    EXPECT_EQ(form.lePicProps->columnCount(), 2);
    EXPECT_EQ(form.lePicProps->horizontalHeaderItem(0)->text(), QStringLiteral("Property"));
    EXPECT_EQ(form.lePicProps->horizontalHeaderItem(1)->text(), QStringLiteral("Value"));
    EXPECT_EQ(form.lePicProps->columnWidth(0), 97);
    // A property that was never set reads as an invalid QVariant, which toBool() turns into false,
    // so this fails for a missing property as well as for a false one.
    EXPECT_TRUE(form.lePicProps->property("valueListEditor").toBool());
    EXPECT_EQ(form.pnBottom->height(), 34);
    // QRect::bottom() is the last row inside the rectangle, y + height - 1. One more is the first
    // row below the table, where the panel has to start without a gap or an overlap.
    EXPECT_EQ(form.lePicProps->geometry().bottom() + 1, form.pnBottom->y());
    EXPECT_EQ(form.btCancel->text(), QStringLiteral("&Cancel"));
    EXPECT_EQ(form.btOK->text(), QStringLiteral("&OK"));
    EXPECT_EQ(form.btOK->size(), QSize(80, 27));
    EXPECT_EQ(form.btCancel->size(), QSize(80, 27));
    EXPECT_EQ(form.btOK->y(), 6);
    EXPECT_EQ(form.btCancel->y(), 6);
    // The buttons are measured from the panel's right edge. With a panel W wide and buttons of 80,
    // a gap of 1 puts Cancel at W - 81, and the gap of 3 below puts OK at W - 164.
    EXPECT_EQ(form.pnBottom->width() - (form.btCancel->x() + form.btCancel->width()), 1);
    EXPECT_EQ(form.btCancel->x() - (form.btOK->x() + form.btOK->width()), 3);
}

TEST_F(EditPropTest, LoadInfoFillsFiveRowsWithThePickList)
{
    TExifFields info;
    info.EquipMake = QStringLiteral("Canon");
    info.EquipModel = QStringLiteral("EOS");
    // The record holds the focal length as a bare number. LoadInfo adds the unit, so the row is
    // expected to read 50mm.
    info.FocalLength = QStringLiteral("50");
    info.DTOrigin = QStringLiteral("2005-03-12 10:20:30");
    info.Orientation = 6;
    TfEditProp form;
    form.LoadInfo(info);
    ASSERT_EQ(form.lePicProps->rowCount(), 5);
    // Listed in row order: the loop below compares keys[row] and values[row] with the same table
    // row.
    const QStringList keys = {QStringLiteral("EquipmentMaker"), QStringLiteral("EquipmentModel"),
                              QStringLiteral("FocalLength"), QStringLiteral("ShootDate"),
                              QStringLiteral("ShootOrientation")};
    const QStringList values = {QStringLiteral("Canon"), QStringLiteral("EOS"), QStringLiteral("50mm"),
                                QStringLiteral("2005-03-12 10:20:30"), QStringLiteral("Levorotation 90 Degrees")};
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(form.lePicProps->item(row, 0)->text(), keys[row]);
        // The names in column 0 must stay fixed; just the values in column 1 are for editing.
        EXPECT_FALSE(form.lePicProps->item(row, 0)->flags() & Qt::ItemIsEditable);
        EXPECT_EQ(form.Value(row), values[row]);
    }
    const QStringList picks = form.PickList(TfEditProp::rowOrient);
    ASSERT_EQ(picks.size(), 8);
    // Orientation values run from 1 to 8 while the list counts from 0, so value 6 is found at
    // picks[5].
    for (int value = 1; value <= 8; ++value)
        EXPECT_EQ(picks[value - 1], OrientationName(value));
    EXPECT_TRUE(form.PickList(TfEditProp::rowMaker).isEmpty());

    // The orientation row edits through a drop-down list of up to 16 rows
    // that also takes typing.
    form.show();
    const QModelIndex index = form.lePicProps->model()->index(TfEditProp::rowOrient, 1);
    // Starting the edit makes the table create the editor for the cell. The editor is a descendant
    // of the table, not a direct member of the form, and findChild searches through all levels.
    form.lePicProps->edit(index);
    auto* combo = form.lePicProps->findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->isEditable());
    EXPECT_EQ(combo->count(), 8);
    EXPECT_EQ(combo->maxVisibleItems(), 16);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Levorotation 90 Degrees"));
}

TEST_F(EditPropTest, EmptyFocalLengthHasNoUnitAndOddOrientationsShowEmpty)
{
    // 0 and 9 lie just outside the valid range of 1 to 8; -1 and 65535 lie far outside, the latter
    // being the largest 16-bit value.
    for (const int orientation : {0, 9, -1, 65535}) {
        TExifFields info;
        info.Orientation = orientation;
        TfEditProp form;
        form.LoadInfo(info);
        // An empty focal length must not come out as a lone "mm". A null and an empty QString
        // compare equal, so either passes.
        EXPECT_EQ(form.Value(TfEditProp::rowFocal), QString());
        EXPECT_EQ(form.Value(TfEditProp::rowOrient), QString()) << orientation;
    }
}

// Runs one camera picture through the edit under different file names, answers and typed
// orientations, and checks the return value, the file, the backup, the write time, the record and
// the message boxes each time.
TEST_F(EditPropTest, EdgeCases)
{
    struct Case {
        const char* What;
        QString FileName;
        int Result; // the dialog's answer
        QString Orientation; // typed into the orientation row; empty keeps it
        bool Returns;
        // The orientation exiftool reports afterwards, as a number in text form. The untouched
        // picture has 1.
        QString ExifToolOrientation;
        bool BackupMade;
    };
    // The first case has the same JPEG bytes as the others, so it is the file name that gets it
    // refused. Names are matched whatever their case, and text that matches no name is stored as 0
    // instead of leaving the old 1 in place.
    const Case cases[] = {
        {"png refused", QStringLiteral("photo.png"), QDialog::Accepted, QString(), false, QStringLiteral("1"), false},
        {"cancel", QStringLiteral("photo.jpg"), QDialog::Rejected, QStringLiteral("Normal"), false, QStringLiteral("1"), false},
        {"named orientation", QStringLiteral("photo.jpg"), QDialog::Accepted, QStringLiteral("Levorotation 90 Degrees"), true,
         QStringLiteral("6"), true},
        {"name without regard to case", QStringLiteral("photo.JPEG"), QDialog::Accepted,
         QStringLiteral("mirror horizontally+levorotation 270 degrees"), true, QStringLiteral("5"), true},
        {"unknown text", QStringLiteral("photo.jfif"), QDialog::Accepted, QStringLiteral("sideways"), true, QStringLiteral("0"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        boxes.clear();
        const QString path = copyCamera(QStringLiteral("Canon_40D.jpg"), c.FileName);
        const QByteArray before = ReadAll(path);
        const TFileTime time = GetFileWriteTime(path);
        TExifFields info = recordOf(path);
        // The edit changes the record it is given, so a copy is needed to show that a refused or
        // cancelled edit left it alone.
        const TExifFields recordBefore = info;
        const bool result = edit(path, info, [&](TfEditProp& form) {
            if (!c.Orientation.isEmpty())
                form.SetValue(TfEditProp::rowOrient, c.Orientation);
            return c.Result;
        });
        EXPECT_EQ(result, c.Returns);
        EXPECT_EQ(ExifTool(path, QStringLiteral("Orientation")), c.ExifToolOrientation);
        // The backup puts a tilde in front of the suffix: photo.jpg gives photo.~jpg and
        // photo.JPEG gives photo.~JPEG.
        EXPECT_EQ(QFile::exists(dir.filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".~") +
                                             QFileInfo(path).suffix())),
                  c.BackupMade);
        // Holds for edits that went through as well: rewriting the file must not give it a new
        // write time.
        EXPECT_EQ(GetFileWriteTime(path), time);
        if (!c.Returns) {
            EXPECT_TRUE(ReadAll(path) == before);
            EXPECT_EQ(info.Orientation, recordBefore.Orientation);
            EXPECT_EQ(info.EquipMake, recordBefore.EquipMake);
        } else {
            // File and record are held to the same number, so they cannot drift apart after an
            // edit.
            EXPECT_EQ(QString::number(info.Orientation), c.ExifToolOrientation);
            // The metadata may change, but what ScanData takes from the file must be the same as
            // before the edit.
            EXPECT_TRUE(ScanData(ReadAll(path)) == ScanData(before));
        }
        if (c.FileName.endsWith(QLatin1String(".png"))) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].Text, QStringLiteral("The Picture is not JPEG Format, can't Edit it's properties."));
            EXPECT_EQ(boxes[0].Caption, QStringLiteral("Information"));
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        // Two cases use photo.jpg, and a copy or backup left behind would make the next copy fail
        // or a backup seem to have been made.
        for (const QString& name : entries())
            QFile::remove(dir.filePath(name));
    }
}

// A RAW file's EXIF is read but never written: the editor refuses it as it
// refuses any file it cannot write, before its dialog shows.
TEST_F(EditPropTest, RawFileRefusedWithTheEditorsMessage)
{
    TDngOptions o;
    o.Scene = SplitScene(32, 24);
    o.PreviewPicture = SolidBitmap(16, 12, {10, 20, 30});
    const QString path = dir.filePath(QStringLiteral("shot.dng"));
    ASSERT_TRUE(WriteDngFile(path, o));
    const QByteArray before = ReadAll(path);
    TExifFields info = recordOf(path);
    // Shows that the reader does get EXIF from this file, so the refusal below is not for want of
    // data.
    ASSERT_EQ(info.EquipMake, QStringLiteral("Mirel"));
    bool dialogShown = false;
    EXPECT_FALSE(edit(path, info, [&](TfEditProp&) {
        dialogShown = true;
        // Accepting here means that a dialog shown by mistake would go on to write, and the checks
        // on the bytes and the folder would notice it.
        return QDialog::Accepted;
    }));
    EXPECT_FALSE(dialogShown);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, QStringLiteral("The Picture is not JPEG Format, can't Edit it's properties."));
    EXPECT_TRUE(ReadAll(path) == before);
    EXPECT_EQ(entries(), QStringList({QStringLiteral("shot.dng")}));
}

// Changes all five rows at once and checks each in the file and in the record, whose forms differ:
// the date has colons in the file and dashes in the record.
TEST_F(EditPropTest, AllRowsWrittenAndRecordUpdated)
{
    const QString path = copyCamera(QStringLiteral("Nikon_D70.jpg"), QStringLiteral("photo.jpg"));
    TExifFields info = recordOf(path);
    ASSERT_EQ(info.FocalLength, QStringLiteral("100"));
    ASSERT_TRUE(edit(path, info, [](TfEditProp& form) {
        form.SetValue(TfEditProp::rowMaker, QStringLiteral("  Maker  "));
        form.SetValue(TfEditProp::rowModel, QStringLiteral("Model"));
        // Both the blanks and the unit have to go: " 5.8mm " is stored as 5.8, with its fraction
        // kept.
        form.SetValue(TfEditProp::rowFocal, QStringLiteral(" 5.8mm "));
        // The month is typed with one digit and has to be padded, giving 2005:03:12 in the file
        // and 2005-03-12 in the record.
        form.SetValue(TfEditProp::rowDate, QStringLiteral("2005-3-12 10:20:30"));
        // The spelling has to match the editor's own name for orientation 3; other text would be
        // stored as 0.
        form.SetValue(TfEditProp::rowOrient, QStringLiteral("Ratate 180 Degrees"));
        return int(QDialog::Accepted);
    }));
    EXPECT_EQ(ExifTool(path, QStringLiteral("Make")), QStringLiteral("Maker"));
    EXPECT_EQ(ExifTool(path, QStringLiteral("Model")), QStringLiteral("Model"));
    EXPECT_EQ(ExifTool(path, QStringLiteral("FocalLength")), QStringLiteral("5.8"));
    EXPECT_EQ(ExifTool(path, QStringLiteral("DateTimeOriginal")), QStringLiteral("2005:03:12 10:20:30"));
    EXPECT_EQ(ExifTool(path, QStringLiteral("Orientation")), QStringLiteral("3"));
    EXPECT_EQ(info.EquipMake, QStringLiteral("Maker"));
    EXPECT_EQ(info.EquipModel, QStringLiteral("Model"));
    EXPECT_EQ(info.FocalLength, QStringLiteral("5.8"));
    EXPECT_EQ(info.DTOrigin, QStringLiteral("2005-03-12 10:20:30"));
    EXPECT_EQ(info.Orientation, 3);
    EXPECT_TRUE(info.HasExifInfo);
}

TEST_F(EditPropTest, UnchangedRowsKeepTheFilesItems)
{
    // 5.8 mm shows as 6mm; confirming it unchanged must not store 6/1, and
    // the record keeps 6 without the unit.
    const QString path = copyCamera(QStringLiteral("Fujifilm_FinePix_E500.jpg"), QStringLiteral("photo.jpg"));
    TExifFields info = recordOf(path);
    ASSERT_EQ(info.FocalLength, QStringLiteral("5"));
    // Taken from the file before the edit, so that the comparison afterwards is with the file's
    // own values and not with the rounded ones the form shows.
    const QString focal = ExifTool(path, QStringLiteral("FocalLength"));
    const QString date = ExifTool(path, QStringLiteral("DateTimeOriginal"));
    QString shownFocal;
    ASSERT_TRUE(edit(path, info, [&](TfEditProp& form) {
        shownFocal = form.Value(TfEditProp::rowFocal);
        // Changing the model alone makes the edit write the file while the focal length and date
        // rows go back just as LoadInfo filled them.
        form.SetValue(TfEditProp::rowModel, QStringLiteral("Changed"));
        return int(QDialog::Accepted);
    }));
    EXPECT_EQ(shownFocal, QStringLiteral("5mm"));
    EXPECT_EQ(info.FocalLength, QStringLiteral("5"));
    EXPECT_EQ(ExifTool(path, QStringLiteral("FocalLength")), focal);
    EXPECT_EQ(ExifTool(path, QStringLiteral("DateTimeOriginal")), date);
    EXPECT_EQ(ExifTool(path, QStringLiteral("Model")), QStringLiteral("Changed"));
}

TEST_F(EditPropTest, FocalLengthTyped50mmIsStoredAs50)
{
    const QString path = copyCamera(QStringLiteral("Canon_40D.jpg"), QStringLiteral("photo.jpg"));
    TExifFields info = recordOf(path);
    ASSERT_TRUE(edit(path, info, [](TfEditProp& form) {
        form.SetValue(TfEditProp::rowFocal, QStringLiteral("50mm"));
        return int(QDialog::Accepted);
    }));
    EXPECT_EQ(info.FocalLength, QStringLiteral("50"));
    EXPECT_EQ(ExifTool(path, QStringLiteral("FocalLength")), QStringLiteral("50"));
}

// The second edit starts from a file that the first has already changed. It must leave the
// existing backup alone, or the original bytes would be lost.
TEST_F(EditPropTest, TwoEditsLeaveOneBackupWithTheOriginalBytes)
{
    const QString path = copyCamera(QStringLiteral("Canon_40D.jpg"), QStringLiteral("photo.jpg"));
    const QByteArray original = ReadAll(path);
    TExifFields info = recordOf(path);
    for (const char* make : {"First", "Second"}) {
        ASSERT_TRUE(edit(path, info, [&](TfEditProp& form) {
            form.SetValue(TfEditProp::rowMaker, QString::fromLatin1(make));
            return int(QDialog::Accepted);
        }));
    }
    EXPECT_EQ(ExifTool(path, QStringLiteral("Make")), QStringLiteral("Second"));
    EXPECT_TRUE(ReadAll(dir.filePath(QStringLiteral("photo.~jpg"))) == original);
    // In name order "j" (0x6A) comes before "~" (0x7E), so the picture is listed ahead of its
    // backup.
    EXPECT_EQ(entries(), QStringList({QStringLiteral("photo.jpg"), QStringLiteral("photo.~jpg")}));
}

// Text that is no date does not make the edit fail: the edit returns true, and the date is gone
// from both record and file.
TEST_F(EditPropTest, UnreadableDateClearsTheDate)
{
    const QString path = copyCamera(QStringLiteral("Canon_40D.jpg"), QStringLiteral("photo.jpg"));
    TExifFields info = recordOf(path);
    ASSERT_TRUE(edit(path, info, [](TfEditProp& form) {
        form.SetValue(TfEditProp::rowDate, QStringLiteral("some day"));
        return int(QDialog::Accepted);
    }));
    EXPECT_EQ(info.DTOrigin, QString());
    EXPECT_EQ(ExifTool(path, QStringLiteral("DateTimeOriginal")), QString());
}

TEST_F(EditPropTest, ClearingEveryFieldClearsHasExifInfo)
{
    const QString path = copyCamera(QStringLiteral("Canon_40D_photoshop_import.jpg"), QStringLiteral("photo.jpg"));
    TExifFields info = recordOf(path);
    // Put into the record alone, not into the file, so that the form has a maker to clear. The
    // other rows stay as loaded.
    info.EquipMake = QStringLiteral("Maker");
    ASSERT_TRUE(edit(path, info, [](TfEditProp& form) {
        form.SetValue(TfEditProp::rowMaker, QString());
        return int(QDialog::Accepted);
    }));
    EXPECT_EQ(info.EquipMake, QString());
    // The flag is worked out anew from the edited record, not carried over from when the file was
    // read.
    EXPECT_FALSE(info.HasExifInfo);
}

TEST_F(EditPropTest, FailedWriteIsShownAndChangesNothing)
{
    // A read-only file is refused before the user edits anything; a file
    // whose contents cannot take the edit fails only once it is written.
    const struct {
        const char* What;
        bool ReadOnly;
        // Whether the edit gets as far as its dialog: a read-only file is turned away first, a
        // damaged one is found out when writing.
        bool DialogShown;
    } cases[] = {
        {"read-only file", true, false},
        {"EXIF segment running past the end of the file", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const QString path = copyCamera(QStringLiteral("Canon_40D.jpg"), QStringLiteral("photo.jpg"));
        // Read before the file is damaged, so that in both cases the record starts with Canon and
        // orientation 1, which the checks below expect to find again.
        TExifFields info = recordOf(path);
        if (c.ReadOnly) {
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
        } else {
            QByteArray bytes = ReadAll(path);
            // FF E1 is the JPEG marker of the segment that holds EXIF. With the marker at offset n
            // the file now ends at n + 300, which leaves 298 bytes after the marker, fewer than
            // the segment's length field announces.
            bytes.truncate(bytes.indexOf("\xFF\xE1") + 300);
            ASSERT_TRUE(WriteAll(path, bytes));
        }
        // Taken after the case has prepared the file, so the comparison is with the damaged bytes
        // and not with the camera's.
        const QByteArray before = ReadAll(path);
        const TFileTime time = GetFileWriteTime(path);
        bool shown = false;
        EXPECT_FALSE(edit(path, info, [&](TfEditProp& form) {
            shown = true;
            form.SetValue(TfEditProp::rowMaker, QStringLiteral("New"));
            form.SetValue(TfEditProp::rowOrient, QStringLiteral("Levorotation 90 Degrees"));
            return int(QDialog::Accepted);
        }));
        EXPECT_EQ(shown, c.DialogShown);
        EXPECT_TRUE(ReadAll(path) == before);
        EXPECT_EQ(GetFileWriteTime(path), time);
        EXPECT_EQ(entries(), QStringList{QStringLiteral("photo.jpg")}) << "no backup of an edit that failed";
        // The form was given New and orientation 6, but the record may take them over only when
        // the file has been written.
        EXPECT_EQ(info.EquipMake, QStringLiteral("Canon"));
        EXPECT_EQ(info.Orientation, 1);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Caption, QStringLiteral("Error"));
        // Only the start of the message is fixed, up to and including the path; further text may
        // follow it.
        EXPECT_TRUE(boxes[0].Text.startsWith(QStringLiteral("The properties could not be written to the file.\n") + path))
            << boxes[0].Text.toStdString();
        EXPECT_EQ(boxes[0].Kind, TMessageBox::mbError);
        boxes.clear();
        // Clears the name for the next case's copy. On Unix this works for the read-only file too,
        // since removing depends on the folder's permissions.
        QFile::remove(path);
    }
}

TEST_F(EditPropTest, CameraFilesEditedAndReadBackThroughOurReader)
{
    // The folder is listed at run time, so a picture added to the camera data is tested without a
    // change here.
    const QStringList files = QDir(TestDataPath(QStringLiteral("camera")))
                                  .entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        // Each picture keeps its own name, so the copies do not collide and nothing has to be
        // removed between rounds.
        const QString path = copyCamera(name, name);
        TExifFields info = recordOf(path);
        ASSERT_TRUE(edit(path, info, [](TfEditProp& form) {
            form.SetValue(TfEditProp::rowMaker, QStringLiteral("Maker"));
            form.SetValue(TfEditProp::rowModel, QStringLiteral("Model"));
            form.SetValue(TfEditProp::rowFocal, QStringLiteral("35mm"));
            form.SetValue(TfEditProp::rowDate, QStringLiteral("2010-01-02 03:04:05"));
            form.SetValue(TfEditProp::rowOrient, QStringLiteral("Levorotation 270 Degrees"));
            return int(QDialog::Accepted);
        }));
        // Reads the file afresh with the program's own reader. What it finds must equal the record
        // the edit updated, so a listing read later shows the same as one kept in memory.
        const TExifFields read = recordOf(path);
        EXPECT_EQ(read.EquipMake, info.EquipMake);
        EXPECT_EQ(read.EquipModel, info.EquipModel);
        EXPECT_EQ(read.FocalLength, info.FocalLength);
        EXPECT_EQ(read.DTOrigin, info.DTOrigin);
        // Both sides are also held to the number 8, since two equal but wrong orientations would
        // pass a mere comparison.
        EXPECT_EQ(read.Orientation, 8);
        EXPECT_EQ(info.Orientation, 8);
    }
}

} // namespace
