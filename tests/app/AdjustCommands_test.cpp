// The adjustment, resize and lamplight commands of the real main window,
// offscreen, answering their dialogs by the names of the controls.
#include <functional>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/MainCommands.h"
#include "app/PictureView.h"
#include "app/fMain.h"
#include "common/TestSupport.h"
#include "effects/Adjustments.h"

namespace {

// Runs Action on the modal dialog once it is up.
void WhenModal(std::function<void(QDialog&)> action, int triesLeft = 200)
{
    // Must be called before the command is triggered, since the modal dialog blocks the test in
    // its own event loop, where this timer then fires. The first try comes at once and the up to
    // 200 others 10 ms apart, so a missing dialog is reported after about 2 seconds.
    QTimer::singleShot(triesLeft == 200 ? 0 : 10, [action, triesLeft] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            if (triesLeft > 0)
                WhenModal(action, triesLeft - 1);
            else
                ADD_FAILURE() << "no modal dialog came up";
            return;
        }
        // The action has to close the dialog, by OK or Cancel, or the triggering call does not
        // return.
        action(*dialog);
    });
}

class AdjustCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        w = std::make_unique<TfMain>(false);
        w->resize(900, 700);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        // The picture is shown from a copy in the temporary folder, so that nothing is written
        // beside the test data.
        ASSERT_TRUE(QFile::copy(TestDataPath(QStringLiteral("orientation/Landscape_1.jpg")),
                                dir.filePath(QStringLiteral("Landscape_1.jpg"))));
        w->PictureView().ShowPicture(dir.path() + QLatin1Char('/'), QStringLiteral("Landscape_1.jpg"));
        ASSERT_FALSE(w->FDispBitmap.Empty());
        ASSERT_GT(w->FPicWidth, 0);
    }

    // Declared before the window, so it is destroyed after it and the folder outlasts its user.
    QTemporaryDir dir;
    std::unique_ptr<TfMain> w;
};

} // namespace

TEST_F(AdjustCommandsTest, TricolorOkAdjustsTheShownPicture)
{
    // Worked out before the command runs, because the command replaces FDispBitmap. Green is 0
    // here and its slider is left alone below, so the test also needs that slider to start at 0.
    TBitmap expected(w->FDispBitmap.Width(), w->FDispBitmap.Height());
    ChangeRGB(w->FDispBitmap, expected, 50, 0, -20);
    WhenModal([](QDialog& dialog) {
        dialog.findChild<QSlider*>(QStringLiteral("tkbRed"))->setValue(50);
        dialog.findChild<QSlider*>(QStringLiteral("tkbBlue"))->setValue(-20);
        dialog.findChild<QPushButton*>(QStringLiteral("btOK"))->click();
    });
    w->Commands->actAdjRGB->trigger();
    EXPECT_TRUE(SamePixels(w->FDispBitmap, expected));
}

TEST_F(AdjustCommandsTest, ResizeRedrawsTheFileAndKeepsTheLockOnlyOnOk)
{
    ASSERT_TRUE(w->FScaleAdj);
    // The box is changed before Cancel is clicked; without the change the check below could not
    // tell a dropped setting from a stored one.
    WhenModal([](QDialog& dialog) {
        dialog.findChild<QCheckBox*>(QStringLiteral("ckbScaleAdj"))->setChecked(false);
        dialog.findChild<QPushButton*>(QStringLiteral("btCancel"))->click();
    });
    w->Commands->actAdjSize->trigger();
    EXPECT_TRUE(w->FScaleAdj) << "Cancel keeps the setting";

    // The same change again, now ended by OK, so the two runs differ only in the button and the
    // sizes.
    WhenModal([](QDialog& dialog) {
        dialog.findChild<QCheckBox*>(QStringLiteral("ckbScaleAdj"))->setChecked(false);
        dialog.findChild<QSpinBox*>(QStringLiteral("udImgWidth"))->setValue(120);
        dialog.findChild<QSpinBox*>(QStringLiteral("udImgHeight"))->setValue(80);
        dialog.findChild<QPushButton*>(QStringLiteral("btOK"))->click();
    });
    w->Commands->actAdjSize->trigger();
    EXPECT_FALSE(w->FScaleAdj);
    EXPECT_EQ(w->FDispBitmap.Width(), 120);
    EXPECT_EQ(w->FDispBitmap.Height(), 80);
}

TEST_F(AdjustCommandsTest, LamplightCancelKeepsTheSettingsAndThePicture)
{
    // Taken before the dialog opens, as are the four settings, so that a change made while it is
    // open would show up too.
    const TBitmap before = w->FDispBitmap;
    const int x = w->FLightX, y = w->FLightY, m = w->FLightM, n = w->FLightN;
    WhenModal([](QDialog& dialog) {
        dialog.findChild<QSpinBox*>(QStringLiteral("udX"))->setValue(3);
        dialog.findChild<QPushButton*>(QStringLiteral("btCancel"))->click();
    });
    w->Commands->actLight->trigger();
    EXPECT_EQ(w->FLightX, x);
    EXPECT_EQ(w->FLightY, y);
    EXPECT_EQ(w->FLightM, m);
    EXPECT_EQ(w->FLightN, n);
    EXPECT_TRUE(SamePixels(w->FDispBitmap, before));

    // The counterpart of the cancelled run: the same value 3 does reach FLightX by OK, which shows
    // that the control is connected and that Cancel was what held it back.
    WhenModal([](QDialog& dialog) {
        dialog.findChild<QSpinBox*>(QStringLiteral("udX"))->setValue(3);
        dialog.findChild<QPushButton*>(QStringLiteral("btOK"))->click();
    });
    w->Commands->actLight->trigger();
    EXPECT_EQ(w->FLightX, 3);
}
