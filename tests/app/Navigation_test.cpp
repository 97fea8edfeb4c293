// Previous/next picture and auto browse on the real main window, offscreen.
#include <memory>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/MainCommands.h"
#include "app/PictureNavigator.h"
#include "app/dialogs/fSetAutoBrowse.h"
#include "app/fMain.h"
#include "browse/VornThumbView.h"
#include "common/TestSupport.h"

namespace {

// Each test gets a shown and exposed window and an empty temporary folder, which it fills before
// opening it.
class NavigationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        w = std::make_unique<TfMain>(false);
        w->resize(900, 700);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    }
    // Copies the pictures first and opens the folder afterwards. The count is checked without a
    // wait, so the listing is complete when OpenFolder() returns.
    void openWith(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            QFile::copy(TestDataPath(QStringLiteral("camera/") + QLatin1String(name)), dir.filePath(QLatin1String(name)));
        w->OpenFolder(dir.path());
        ASSERT_EQ(w->ThumbView->Count(), static_cast<int>(names.size()));
    }
    // Gives -1 when nothing is selected, which is the state right after a folder is opened.
    int selected() const { return w->ThumbView->ItemIndex(); }

    // Members are destroyed in reverse order, so the window goes first while its folder still
    // exists.
    QTemporaryDir dir;
    std::unique_ptr<TfMain> w;
};

} // namespace

TEST_F(NavigationTest, PreviousAndNextWrapAround)
{
    openWith({"Canon_40D.jpg", "Nikon_D70.jpg", "Pentax_K10D.jpg"});
    ASSERT_EQ(selected(), -1);
    w->Commands->actNextPicture->trigger();
    EXPECT_EQ(selected(), 0);
    EXPECT_EQ(w->FCurFileName, QStringLiteral("Canon_40D.jpg")) << "the selection shows the picture";
    // This action steps back by one and does not jump to the end: from 0 it wraps round to 2, and
    // the next step forward returns to 0.
    w->Commands->actLastPicture->trigger();
    EXPECT_EQ(selected(), 2);
    EXPECT_EQ(w->FCurFileName, QStringLiteral("Pentax_K10D.jpg"));
    w->Commands->actNextPicture->trigger();
    EXPECT_EQ(selected(), 0);
    w->ThumbView->SetSelected(0, false);
    ASSERT_EQ(selected(), -1);
    w->Commands->actLastPicture->trigger();
    EXPECT_EQ(selected(), 2) << "nothing selected: F4 takes the last";
}

TEST_F(NavigationTest, OnePictureDoesNothing)
{
    openWith({"Canon_40D.jpg"});
    // With a single picture there is nowhere to step to, so it is not even selected.
    w->Commands->actNextPicture->trigger();
    EXPECT_EQ(selected(), -1);
    w->Commands->actLastPicture->trigger();
    EXPECT_EQ(selected(), -1);
}

TEST_F(NavigationTest, AutoBrowseStopsAtTheLastWithoutCycling)
{
    openWith({"Canon_40D.jpg", "Nikon_D70.jpg", "Pentax_K10D.jpg"});
    w->FCycleBrowse = false;
    // Five milliseconds keep the run through three pictures short.
    w->tmAutoBrowse->setInterval(5);
    w->Commands->actAutoBrowse->trigger();
    ASSERT_TRUE(w->tmAutoBrowse->isActive());
    // The action unchecks itself once the last picture is reached, and that is the sign that
    // browsing has ended.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w->Commands->actAutoBrowse->isChecked(); }, 10000));
    EXPECT_EQ(selected(), 2);
    EXPECT_FALSE(w->tmAutoBrowse->isActive());
}

TEST_F(NavigationTest, AutoBrowseCyclesFromTheLastToTheFirst)
{
    openWith({"Canon_40D.jpg", "Nikon_D70.jpg"});
    w->FCycleBrowse = true;
    // Starts on the last picture, so the very first step has to wrap.
    w->ThumbView->SetItemIndex(1);
    w->ThumbView->SetSelected(1, true);
    w->Commands->actAutoBrowse->setChecked(true);
    // The timer's handler is called directly, which makes each step happen at once instead of
    // after the interval. With two pictures the selection goes from 1 to 0 and back to 1.
    w->Navigator().tmAutoBrowseTimer();
    EXPECT_EQ(selected(), 0);
    EXPECT_TRUE(w->tmAutoBrowse->isActive());
    w->Navigator().tmAutoBrowseTimer();
    EXPECT_EQ(selected(), 1);
    // The action is checked at this point, so triggering it unchecks it and stops the timer.
    w->Commands->actAutoBrowse->trigger();
    EXPECT_FALSE(w->tmAutoBrowse->isActive());
}

TEST_F(NavigationTest, EmptyListLeavesTheTimerOffButTheActionOn)
{
    w->OpenFolder(dir.path());
    w->Commands->actAutoBrowse->trigger();
    // Calling the handler by hand shows that a step over an empty list neither fails nor starts
    // the timer.
    w->Navigator().tmAutoBrowseTimer();
    EXPECT_FALSE(w->tmAutoBrowse->isActive());
    EXPECT_TRUE(w->Commands->actAutoBrowse->isChecked());
}

TEST_F(NavigationTest, SettingsDialogOpensWithTheTimersIntervalAndAppliesOnOk)
{
    int shownInterval = 0;
    bool shownCycle = false;
    // Stands in for running the dialog: it receives the dialog already filled, can read and change
    // its fields, and its return value counts as the user's answer.
    w->OnExecDialog = [&](QDialog& dialog) {
        auto& d = static_cast<TfSetAutoBrowse&>(dialog);
        shownInterval = d.sedInterval->value();
        shownCycle = d.ckbCycleBrowse->isChecked();
        d.sedInterval->setValue(70000); // past the maximum: the spin box keeps 60000
        d.ckbCycleBrowse->setChecked(false);
        return int(QDialog::Accepted);
    };
    w->Commands->actSetAutoBrowse->trigger();
    EXPECT_EQ(shownInterval, 3000);
    EXPECT_TRUE(shownCycle);
    // The dialog was given 70000 but its spin box held 60000, and that value is what reaches the
    // timer.
    EXPECT_EQ(w->tmAutoBrowse->interval(), 60000);
    EXPECT_FALSE(w->FCycleBrowse);

    // The second dialog changes a field and is then rejected, so 1000 must not reach the timer.
    w->OnExecDialog = [](QDialog& dialog) {
        static_cast<TfSetAutoBrowse&>(dialog).sedInterval->setValue(1000);
        return int(QDialog::Rejected);
    };
    w->Commands->actSetAutoBrowse->trigger();
    EXPECT_EQ(w->tmAutoBrowse->interval(), 60000) << "cancel changes nothing";
}
