// "Edit &Exif Properties" (F2) on the real main window, offscreen: nothing
// without a selection, the hint refreshed, the picture shown again and the
// thumbnail made again when the orientation changed.
#include <memory>

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "app/MainCommands.h"
#include "app/fMain.h"
#include "browse/VornThumbView.h"
#include "common/TestSupport.h"
#include "imaging/dialogs/fEditProp.h"
#include "widgets/PaintBox.h"

namespace {

// Drives the Exif edit command of a real main window against a picture copied into a temporary
// folder. The fixture answers the dialog through the window's OnExecDialog hook: it counts the
// call, fills in the values a test has put in the shared strings, and accepts. A test therefore
// selects a picture and sets those strings before it triggers the action, then checks the window,
// the file info and the thumbnail.
class EditExifCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        w = std::make_unique<TfMain>(false);
        w->resize(900, 700);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        w->Commands->actQuickShow->setChecked(true);
        action = w->findChild<QAction*>(QStringLiteral("actEditExif"));
        ASSERT_NE(action, nullptr);
        // Runs in place of the modal dialog, so nothing waits for a user. The count goes up before
        // the type check, so a dialog of another type is counted too, then rejected.
        w->OnExecDialog = [this](QDialog& dialog) {
            ++dialogs;
            auto* form = qobject_cast<TfEditProp*>(&dialog);
            if (!form)
                return int(QDialog::Rejected);
            // An empty string leaves that row as the form loaded it, which lets a test change one
            // property alone.
            if (!orientation.isEmpty())
                form->SetValue(TfEditProp::rowOrient, orientation);
            if (!date.isEmpty())
                form->SetValue(TfEditProp::rowDate, date);
            return int(QDialog::Accepted);
        };
    }

    // Returns the picture's index in the folder's list, negative if it is not listed; callers must
    // assert on it before using it.
    int selectCopy(const QString& name)
    {
        QFile::copy(TestDataPath(QStringLiteral("camera/") + name), dir.filePath(name));
        // QFile::copy carries the source's permissions over, so a read-only test picture would
        // give a copy that cannot be edited.
        QFile::setPermissions(dir.filePath(name), QFile::ReadOwner | QFile::WriteOwner);
        w->OpenFolder(dir.path());
        const int index = w->ThumbView->FileInfos().IndexOf(name);
        if (index >= 0) {
            w->ThumbView->SetItemIndex(index);
            w->ThumbView->SetSelected(index, true);
        }
        return index;
    }

    std::unique_ptr<TfMain> w;
    QTemporaryDir dir;
    // Not owned: a child of the window, gone when the window is.
    QAction* action = nullptr;
    int dialogs = 0;
    QString orientation;
    QString date;
};

TEST_F(EditExifCommandTest, ActionIsF2InCategoryOther)
{
    EXPECT_EQ(action->text(), QStringLiteral("Edit &Exif Properties"));
    EXPECT_EQ(action->statusTip(), QStringLiteral("Edit exif properties"));
    EXPECT_EQ(action->shortcut(), QKeySequence(Qt::Key_F2));
    EXPECT_EQ(action->property("category").toString(), QStringLiteral("Other"));
}

TEST_F(EditExifCommandTest, NothingWithoutASelection)
{
    QFile::copy(TestDataPath(QStringLiteral("camera/Canon_40D.jpg")), dir.filePath(QStringLiteral("a.jpg")));
    w->OpenFolder(dir.path());
    ASSERT_EQ(w->ThumbView->ItemIndex(), -1);
    action->trigger();
    EXPECT_EQ(dialogs, 0);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("a.~jpg"))));
}

TEST_F(EditExifCommandTest, NewOrientationShowsThePictureAgainAndRemakesTheThumbnail)
{
    const int index = selectCopy(QStringLiteral("Canon_40D.jpg"));
    ASSERT_GE(index, 0);
    ASSERT_EQ(w->FOrientation, 1);
    ASSERT_EQ(w->PaintBox1->size(), QSize(100, 68));
    TVornFileInfo* info = w->ThumbView->FileInfos().Items(index);
    // The thumbnail arrives later, while the event loop runs, so wait for it before taking its
    // size.
    ASSERT_TRUE(QTest::qWaitFor([&] { return info->Thumbnail.has_value(); }, 10000));
    const QSize thumbBefore = info->Thumbnail->size();
    ASSERT_GT(thumbBefore.width(), thumbBefore.height());

    orientation = QStringLiteral("Levorotation 90 Degrees");
    date = QStringLiteral("2005-03-12 10:20:30");
    action->trigger();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(info->Orientation, 6);
    EXPECT_EQ(w->FOrientation, 6);
    // Orientation 6 is a quarter turn, so the 100 x 68 box becomes 68 x 100.
    EXPECT_EQ(w->PaintBox1->size(), QSize(68, 100)) << "shown upright in its new orientation";
    EXPECT_TRUE(w->PaintBox1->toolTip().contains(QStringLiteral("2005-03-12 10:20")));
    EXPECT_TRUE(w->PaintBox1->toolTip().contains(QStringLiteral("Levorotation 90 Degrees")));
    // Checked before the event loop runs again; after a wait the new thumbnail could already be
    // there.
    EXPECT_FALSE(info->Thumbnail.has_value()) << "the thumbnail is dropped";
    ASSERT_TRUE(QTest::qWaitFor([&] { return info->Thumbnail.has_value(); }, 10000));
    EXPECT_LT(info->Thumbnail->width(), info->Thumbnail->height()) << "made again, upright";
}

TEST_F(EditExifCommandTest, SameOrientationRefreshesOnlyTheHint)
{
    const int index = selectCopy(QStringLiteral("Canon_40D.jpg"));
    ASSERT_GE(index, 0);
    TVornFileInfo* info = w->ThumbView->FileInfos().Items(index);
    // Without a thumbnail to begin with, the check that it is kept would prove nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return info->Thumbnail.has_value(); }, 10000));
    // The orientation string stays empty, so only the date row is changed.
    date = QStringLiteral("1999-12-31 23:59:58");
    action->trigger();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(info->DTOrigin, QStringLiteral("1999-12-31 23:59:58"));
    EXPECT_TRUE(w->PaintBox1->toolTip().contains(QStringLiteral("1999-12-31 23:59")));
    EXPECT_TRUE(info->Thumbnail.has_value()) << "the thumbnail is kept";
    EXPECT_EQ(w->PaintBox1->size(), QSize(100, 68));
}

} // namespace
