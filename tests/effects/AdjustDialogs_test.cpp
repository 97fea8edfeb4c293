// The adjustment, resize and lamplight dialogs driven offscreen through their
// Show functions, by the object names of their controls.
#include <functional>
#include <memory>
#include <new>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "effects/Adjustments.h"
#include "effects/EffectFilters.h"
#include "effects/ResizeFromFile.h"
#include "effects/dialogs/UpDownEdit.h"
#include "effects/dialogs/fAdjBrightness.h"
#include "effects/dialogs/fAdjHue.h"
#include "effects/dialogs/fAdjRGB.h"
#include "effects/dialogs/fAdjSaturation.h"
#include "effects/dialogs/fAdjSize.h"
#include "effects/dialogs/fLightParam.h"
#include "effects/dialogs/frmDblView.h"
#include "imaging/GdipImage.h"
#include "support/VornTranslator.h"
#include "widgets/PaintBox.h"

namespace {

using DialogAction = std::function<void(QDialog&)>;

// Runs Action on the modal dialog as soon as it is up; fails the test and
// closes whatever is modal if none comes up.
void WhenModal(DialogAction action, int triesLeft = 200)
{
    // Must be queued before the Show call, which blocks in an event loop of its own; the timer
    // fires inside that loop. The first try comes at once and the next 200 are 10 ms apart, so the
    // search gives up after about two seconds. Actions may capture the test's locals by reference,
    // because Show returns only after the dialog has closed.
    QTimer::singleShot(triesLeft == 200 ? 0 : 10, [action, triesLeft] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            if (triesLeft > 0)
                WhenModal(action, triesLeft - 1);
            else
                ADD_FAILURE() << "no modal dialog came up";
            return;
        }
        action(*dialog);
    });
}

template <class T>
T* Child(QDialog& dialog, const char* name)
{
    T* child = dialog.findChild<T*>(QLatin1String(name));
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning
    // a pointer cannot do. The caller gets the null and has to cope with it.
    EXPECT_NE(child, nullptr) << name;
    return child;
}

void Click(QDialog& dialog, const char* button)
{
    // With the button missing the dialog is rejected instead; otherwise its event loop would run
    // on and the Show call in the test would never return.
    if (auto* b = Child<QPushButton>(dialog, button))
        b->click();
    else
        dialog.reject();
}

const TBitmap& AfterBmp(QDialog& dialog)
{
    // A reference into the dialog's own view: it follows each new preview and ends with the
    // dialog. Copy it to keep an earlier state.
    return dialog.findChild<TfrmDblView*>(QStringLiteral("frmAdjView"))->AfterBmp;
}

const TBitmap& BeforeBmp(QDialog& dialog)
{
    return dialog.findChild<TfrmDblView*>(QStringLiteral("frmAdjView"))->BeforeBmp;
}

// One preview dialog: its Show function, the track bar moved, where it is
// moved to and the core adjustment OK must equal.
struct PreviewCase {
    const char* name;
    // True when the dialog was left by OK, false after Cancel.
    bool (*show)(TBitmap&, QWidget*);
    const char* trackBar;
    const char* valueLabel;
    // Has to differ from the bar's start value, or the check that the preview changed would fail.
    int position;
    // Takes the source first, then a target already made in the source's size.
    std::function<void(const TBitmap&, TBitmap&)> adjust;
};

std::vector<PreviewCase> PreviewCases()
{
    // Each position appears again as a constant in its lambda, so change both together. ChangeRGB
    // takes red, green and blue, which puts the -77 of tkbGreen in the middle. The 360 given to
    // ChangeHue equals the top of the hue bar. Both brightness dialogs share the same control
    // names and differ only in the Show function and the adjustment.
    return {
        {"RGB", ShowAdjRGB, "tkbGreen", "lbGreenVal", -77, [](const TBitmap& s, TBitmap& d) { ChangeRGB(s, d, 0, -77, 0); }},
        {"Hue", ShowAdjHue, "tkbHue", "lbHueVal", 60, [](const TBitmap& s, TBitmap& d) { ChangeHue(s, d, 60, 360); }},
        {"Brightness", ShowAdjBrightness, "tkbBrightness", "lbBrightnessVal", 90,
         [](const TBitmap& s, TBitmap& d) { ChangeBrightness(s, d, 90); }},
        {"Brightness2", ShowAdjBrightness2, "tkbBrightness", "lbBrightnessVal", -128,
         [](const TBitmap& s, TBitmap& d) { ChangeBrightness2(s, d, -128); }},
        {"Saturation", ShowAdjSaturation, "tkbSaturation", "lbSaturationVal", 30,
         [](const TBitmap& s, TBitmap& d) { ChangeSaturation(s, d, 30); }},
    };
}

// Moves the track bar and checks the preview changed while the picture did not.
void MoveAndCheckPreview(QDialog& dialog, const PreviewCase& c)
{
    auto* bar = Child<QSlider>(dialog, c.trackBar);
    if (!bar)
        return;
    // A copy, since the bitmap behind AfterBmp changes when the bar moves.
    const TBitmap afterAtStart = AfterBmp(dialog);
    bar->setValue(c.position);
    EXPECT_EQ(Child<QLabel>(dialog, c.valueLabel)->text(), QString::number(c.position)) << c.name;
    EXPECT_FALSE(SamePixels(AfterBmp(dialog), afterAtStart)) << c.name << ": the preview follows the track bar";
    // The expected preview is computed from BeforeBmp, the picture as reduced for the view, and
    // not from the full picture: a 640 x 480 picture is larger than the view, so the two have
    // different sizes.
    TBitmap expected(BeforeBmp(dialog).Width(), BeforeBmp(dialog).Height());
    c.adjust(BeforeBmp(dialog), expected);
    EXPECT_TRUE(SamePixels(AfterBmp(dialog), expected)) << c.name << ": the preview runs on the reduced copy";
}

} // namespace

TEST(PreviewDialogs, CancelLeavesThePictureByteIdentical)
{
    for (const PreviewCase& c : PreviewCases()) {
        TBitmap picture = NoiseBitmap(640, 480, 7);
        const TBitmap original = picture;
        // The action runs while c.show below is still waiting, so the picture can be compared both
        // with the dialog open and after it has closed.
        WhenModal([&](QDialog& dialog) {
            MoveAndCheckPreview(dialog, c);
            EXPECT_TRUE(SamePixels(picture, original)) << c.name << ": the preview never touches the picture";
            Click(dialog, "btCancel");
        });
        EXPECT_FALSE(c.show(picture, nullptr)) << c.name;
        EXPECT_TRUE(SamePixels(picture, original)) << c.name;
    }
}

TEST(PreviewDialogs, OkAppliesTheCoreAdjustmentOnceToTheWholePicture)
{
    for (const PreviewCase& c : PreviewCases()) {
        TBitmap picture = NoiseBitmap(640, 480, 11);
        TBitmap expected(picture.Width(), picture.Height());
        // Computed before the dialog opens, because OK overwrites the picture. Applying the
        // adjustment on top of an earlier result, or enlarging the reduced preview, would give
        // other bytes than this single pass over the full picture.
        c.adjust(picture, expected);
        WhenModal([&](QDialog& dialog) {
            MoveAndCheckPreview(dialog, c);
            Click(dialog, "btOK");
        });
        EXPECT_TRUE(c.show(picture, nullptr)) << c.name;
        EXPECT_TRUE(SamePixels(picture, expected)) << c.name;
    }
}

TEST(PreviewDialogs, FirstPreviewOnlyForTricolorAndHue)
{
    // Hue starts at 180: cyan from red at once. Brightness and saturation
    // start as the plain copy (saturation 255 would shift some channels).
    struct Case {
        bool (*show)(TBitmap&, QWidget*);
        // The colour expected in the preview before a bar has been moved.
        Rgb after;
    };
    // Tricolor starts with its three bars at 0, so its first preview looks like the plain copy;
    // only hue shows a different colour here.
    const Case cases[] = {
        {ShowAdjRGB, {200, 40, 10}},
        {ShowAdjHue, {10, 200, 200}},
        {ShowAdjBrightness, {200, 40, 10}},
        {ShowAdjSaturation, {200, 40, 10}},
    };
    for (const Case& c : cases) {
        // Smaller than the view, so it is not reduced and pixel (5, 5) exists in both bitmaps.
        TBitmap picture = SolidBitmap(30, 20, {200, 40, 10});
        WhenModal([&](QDialog& dialog) {
            EXPECT_EQ(PixelAt(AfterBmp(dialog), 5, 5), c.after) << dialog.objectName().toStdString();
            EXPECT_EQ(PixelAt(BeforeBmp(dialog), 5, 5), (Rgb{200, 40, 10}));
            Click(dialog, "btCancel");
        });
        c.show(picture, nullptr);
    }
}

TEST(PreviewDialogs, HueAt360IsTheMagentaSide)
{
    TBitmap picture = SolidBitmap(50, 50, {255, 0, 0});
    WhenModal([&](QDialog& dialog) {
        // The two ends of the bar are different colours: at 360 pure red becomes magenta and does
        // not come round to red again.
        Child<QSlider>(dialog, "tkbHue")->setValue(360);
        EXPECT_EQ(PixelAt(AfterBmp(dialog), 0, 0), (Rgb{255, 0, 255}));
        Click(dialog, "btOK");
    });
    ASSERT_TRUE(ShowAdjHue(picture, nullptr));
    // The last pixel, so the adjustment has to reach the far corner of the picture and not only
    // the preview.
    EXPECT_EQ(PixelAt(picture, 49, 49), (Rgb{255, 0, 255}));
}

TEST(PreviewDialogs, ControlsAsDesigned)
{
    struct Case {
        // Returns a new dialog that the caller owns; the loop hands it to a unique_ptr at once.
        // The dialogs are only constructed, never shown, so these are the values they have before
        // a picture is set.
        std::function<TfAdjPreview*()> make;
        const char* caption;
        const char* trackBar;
        int min, max, start;
        const char* valueLabel;
        int clientHeight;
    };
    // Tricolor is taller than the others because it holds three bars; one of them stands for all
    // three here. Saturation runs from 0 to 511 with its start at 255, while the signed bars start
    // in their middle at 0.
    const Case cases[] = {
        {[] { return new TfAdjRGB; }, "Adjust Tricolor", "tkbBlue", -255, 255, 0, "lbBlueVal", 423},
        {[] { return new TfAdjHue; }, "Adjust Color Hue", "tkbHue", 0, 360, 180, "lbHueVal", 347},
        {[] { return new TfAdjBrightness; }, "Adjust Brightness", "tkbBrightness", -255, 255, 0, "lbBrightnessVal", 347},
        {[] { return new TfAdjSaturation; }, "Adjust Saturation", "tkbSaturation", 0, 511, 255, "lbSaturationVal", 347},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TfAdjPreview> dialog(c.make());
        EXPECT_EQ(dialog->windowTitle(), QLatin1String(c.caption));
        EXPECT_EQ(dialog->size(), QSize(430, c.clientHeight));
        auto* bar = dialog->findChild<QSlider*>(QLatin1String(c.trackBar));
        ASSERT_NE(bar, nullptr) << c.trackBar;
        EXPECT_EQ(bar->minimum(), c.min);
        EXPECT_EQ(bar->maximum(), c.max);
        EXPECT_EQ(bar->value(), c.start);
        EXPECT_EQ(bar->pageStep(), 10);
        EXPECT_EQ(bar->tickInterval(), 10);
        auto* label = dialog->findChild<QLabel*>(QLatin1String(c.valueLabel));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QString::number(c.start));
        EXPECT_EQ(label->property("Tag").toInt(), -1) << "kept away from the translator";
    }
}

TEST(PreviewDialogs, TricolorLabelsFollowTheirOwnTrackBar)
{
    TBitmap picture = SolidBitmap(10, 10, {100, 100, 100});
    WhenModal([&](QDialog& dialog) {
        Child<QSlider>(dialog, "tkbBlue")->setValue(-40);
        EXPECT_EQ(Child<QLabel>(dialog, "lbBlueVal")->text(), QStringLiteral("-40"));
        EXPECT_EQ(Child<QLabel>(dialog, "lbRedVal")->text(), QStringLiteral("0"));
        EXPECT_EQ(Child<QLabel>(dialog, "lbGreenVal")->text(), QStringLiteral("0"));
        Child<QSlider>(dialog, "tkbRed")->setValue(255);
        // Blue is 100 - 40 = 60 and red 100 + 255 = 355, held at 255. Blue keeps its 60 after the
        // red bar moves, so a preview takes the values of all bars and not just that of the last
        // one moved.
        EXPECT_EQ(PixelAt(AfterBmp(dialog), 0, 0), (Rgb{255, 100, 60})) << "all three bars count";
        Click(dialog, "btOK");
    });
    ASSERT_TRUE(ShowAdjRGB(picture, nullptr));
    EXPECT_EQ(PixelAt(picture, 9, 9), (Rgb{255, 100, 60}));
}

TEST(PreviewDialogs, SecondBrightnessCaptionCarriesItsRemark)
{
    TBitmap picture = SolidBitmap(10, 10, {100, 100, 100});
    // Filled while the dialog is up and checked after Show has returned, when the dialog can no
    // longer be asked.
    QString caption;
    WhenModal([&](QDialog& dialog) {
        caption = dialog.windowTitle();
        Click(dialog, "btCancel");
    });
    ShowAdjBrightness2(picture, nullptr);
    EXPECT_EQ(caption, QStringLiteral("Adjust Brightness (proportional method)"));
}

namespace {

// A hue dialog whose first preview runs out of memory.
class TOutOfMemoryHue : public TfAdjHue {
protected:
    // Stands in for a picture too large for the memory left, thrown at the point where the dialog
    // is being shown.
    void FirstPreview() override { throw std::bad_alloc(); }
};

} // namespace

TEST(PreviewDialogs, ExceptionInsideTheDialogClosesItAndLeavesExecute)
{
    TOutOfMemoryHue dialog;
    TBitmap picture = NoiseBitmap(300, 200, 6);
    dialog.Picture = &picture;
    // Guard against a hang: if the exception were swallowed and the dialog stayed open, this
    // closes it after five seconds and EXPECT_THROW fails. With the dialog as context object the
    // timer dies with it.
    QTimer::singleShot(5000, &dialog, &QDialog::reject);
    // Qt does not support exceptions thrown through its event loop, so Execute has to bring this
    // one out to its caller itself, with the dialog closed.
    EXPECT_THROW(dialog.Execute(), std::bad_alloc);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(PreviewDialogs, TranslatedExceptForTheValueLabels)
{
    auto tr = std::make_unique<TVornTranslator>();
    // The keys are the object names of forms and controls, except for the remark in the second
    // brightness caption, which has a key of its own. The value labels get a translation on
    // purpose: if \"nie\" showed up, the translator would have reached a label that must keep its
    // number.
    tr->Strings.Add(QStringLiteral("fAdjBrightness"), QStringLiteral("Helligkeit"));
    tr->Strings.Add(QStringLiteral("gbBrightness"), QStringLiteral("Helligkeit anpassen"));
    tr->Strings.Add(QStringLiteral("lbBrightnessVal"), QStringLiteral("nie"));
    tr->Strings.Add(QStringLiteral("proportional method"), QStringLiteral("anteilig"));
    tr->Strings.Add(QStringLiteral("fAdjRGB"), QStringLiteral("Dreifarben"));
    tr->Strings.Add(QStringLiteral("lbRedVal"), QStringLiteral("nie"));
    SetTranslator(std::move(tr));
    TBitmap picture = SolidBitmap(10, 10, {1, 2, 3});
    WhenModal([&](QDialog& dialog) {
        // Put together from two entries: the form's caption and, in the brackets, the remark.
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Helligkeit (anteilig)"));
        EXPECT_EQ(Child<QGroupBox>(dialog, "gbBrightness")->title(), QStringLiteral("Helligkeit anpassen"));
        EXPECT_EQ(Child<QLabel>(dialog, "lbBrightnessVal")->text(), QStringLiteral("0"));
        Click(dialog, "btCancel");
    });
    ShowAdjBrightness2(picture, nullptr);
    WhenModal([&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Dreifarben")) << "translated when shown";
        EXPECT_EQ(Child<QLabel>(dialog, "lbRedVal")->text(), QStringLiteral("0"));
        Click(dialog, "btCancel");
    });
    ShowAdjRGB(picture, nullptr);
    // The translator is shared by the whole process; left in place, it would change the captions
    // that later tests expect in English.
    SetTranslator(nullptr);
}

TEST(PreviewDialogs, ReducedCopyAndPaintBoxSizes)
{
    // Box geometry is relative to its 203 x 203 panel.
    struct Case {
        int width, height;
        QSize copy;
        QRect box;
    };
    // The copy fits into 203 x 203 and the box into 201 x 201, fractions cut off and nothing
    // enlarged. For 406 x 203 the copy is 203 x 101 (101.5 cut) and the box 201 x 100, centred at
    // y = (203 - 100) / 2 = 51. For 100 x 50 both keep the size and the box sits at (51, 76). For
    // 10000 x 20 the height would be 0.4, so it is held at 1.
    const Case cases[] = {
        {100, 50, {100, 50}, {51, 76, 100, 50}},
        {406, 203, {203, 101}, {1, 51, 201, 100}},
        {203, 203, {203, 203}, {1, 1, 201, 201}},
        {1, 1, {1, 1}, {101, 101, 1, 1}},
        // Long, thin pictures keep at least one pixel across.
        {1, 5000, {1, 203}, {101, 1, 1, 201}},
        {5000, 1, {203, 1}, {1, 101, 201, 1}},
        {10000, 20, {203, 1}, {1, 101, 201, 1}},
    };
    for (const Case& c : cases) {
        TfAdjSaturation dialog;
        TBitmap picture = NoiseBitmap(c.width, c.height, 3);
        dialog.Picture = &picture;
        // Called directly, without opening a window; Picture has to be set before, since the
        // reduced copies are made from it.
        dialog.FormShow();
        TfrmDblView& view = *dialog.frmAdjView;
        const std::string where = std::to_string(c.width) + "x" + std::to_string(c.height);
        EXPECT_EQ(QSize(view.BeforeBmp.Width(), view.BeforeBmp.Height()), c.copy) << where;
        // Holds for this dialog because saturation starts as the plain copy; the hue dialog's two
        // bitmaps would differ from the start.
        EXPECT_TRUE(SamePixels(view.BeforeBmp, view.AfterBmp)) << where;
        EXPECT_EQ(view.pbBeforeAdj->geometry(), c.box) << where;
        EXPECT_EQ(view.pbAfterAdj->geometry(), c.box) << where;
    }
}

TEST(PreviewDialogs, UnscaledCopyIsThePictureItself)
{
    TfAdjHue dialog;
    TBitmap picture = NoiseBitmap(100, 50, 5);
    dialog.Picture = &picture;
    // 100 x 50 fits the view, so the copy must match byte for byte, without passing through a
    // scaling step.
    dialog.FormShow();
    EXPECT_TRUE(SamePixels(dialog.frmAdjView->BeforeBmp, picture));
}

TEST(PreviewDialogs, LongThinPicturesOpenEveryDialog)
{
    for (QSize size : {QSize(1, 5000), QSize(5000, 1)}) {
        for (const PreviewCase& c : PreviewCases()) {
            TBitmap picture = NoiseBitmap(size.width(), size.height(), 9);
            TBitmap expected(picture.Width(), picture.Height());
            c.adjust(picture, expected);
            WhenModal([&](QDialog& dialog) {
                Child<QSlider>(dialog, c.trackBar)->setValue(c.position);
                // Paints at once, while the dialog is still open, so that drawing a bitmap one
                // pixel wide or high is covered too.
                dialog.repaint();
                Click(dialog, "btOK");
            });
            EXPECT_TRUE(c.show(picture, nullptr)) << c.name;
            EXPECT_TRUE(SamePixels(picture, expected)) << c.name;
        }
        // The resize and lamplight dialogs have other parameters than PreviewCase allows, so they
        // are opened by hand on a fresh picture of the same size.
        TBitmap picture = NoiseBitmap(size.width(), size.height(), 9);
        bool scale = true;
        WhenModal([&](QDialog& dialog) { Click(dialog, "btCancel"); });
        EXPECT_FALSE(ShowAdjSize(picture, clWhite, QString(), scale, size.width(), size.height(), nullptr));
        int x = 230, y = 160, m = 200, n = 6;
        WhenModal([&](QDialog& dialog) { Click(dialog, "btOK"); });
        EXPECT_TRUE(ShowLightParam(picture, 1.0, x, y, m, n, nullptr));
    }
}

// The resize dialog.

namespace {

// Types Text into the edit named Edit and moves the focus away from it.
void TypeAndLeave(QDialog& dialog, const char* edit, const QString& text, const char* next)
{
    // The dialog must already be shown and active: the typed value is taken over when the focus
    // leaves the edit, and focus moves only in an active window. Real key presses are used instead
    // of setText, so that the edit can refuse characters as it does for a user.
    dialog.activateWindow();
    auto* line = Child<QLineEdit>(dialog, edit);
    line->setFocus();
    line->clear();
    QTest::keyClicks(line, text);
    Child<QWidget>(dialog, next)->setFocus();
}

} // namespace

TEST(AdjSizeDialog, LinkedEditingFollowsTheLock)
{
    struct Case {
        bool lock;
        const char* edit;
        QString typed;
        const char* next;
        QSize expected;
    };
    // The picture is 800 x 600, a ratio of 4 : 3. With the lock, width 400 gives height 300 and
    // height 150 gives width 200; without it the other side keeps its 600 or 800.
    const Case cases[] = {
        {true, "edImgWidth", QStringLiteral("400"), "edImgHeight", {400, 300}},
        {false, "edImgWidth", QStringLiteral("400"), "edImgHeight", {400, 600}},
        {true, "edImgHeight", QStringLiteral("150"), "edImgWidth", {200, 150}},
        {false, "edImgHeight", QStringLiteral("150"), "edImgWidth", {800, 150}},
    };
    for (const Case& c : cases) {
        TfAdjSize dialog;
        dialog.ckbScaleAdj->setChecked(c.lock);
        dialog.SetPictureSize(800, 600);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        TypeAndLeave(dialog, c.edit, c.typed, c.next);
        EXPECT_EQ(QSize(dialog.udImgWidth->value(), dialog.udImgHeight->value()), c.expected)
            << c.edit << " lock " << c.lock;
    }
}

TEST(AdjSizeDialog, ArrowStepsLinkTheValueShownAfterTheStep)
{
    TfAdjSize dialog;
    dialog.ckbScaleAdj->setChecked(true);
    dialog.SetPictureSize(800, 600);
    EXPECT_DOUBLE_EQ(dialog.Ratio, 800.0 / 600.0);
    dialog.udImgWidth->stepBy(1);
    dialog.udImgWidth->stepBy(1);
    EXPECT_EQ(dialog.udImgWidth->value(), 802);
    EXPECT_EQ(dialog.udImgHeight->value(), 602) << "Round(802 / 1.333...) = Round(601.5), ties to even";
    // 602 - 2 = 600 gives back exactly 800, because the ratio stays that of the picture. A ratio
    // taken again from 802 x 602 would give 799.
    dialog.udImgHeight->stepBy(-2);
    EXPECT_EQ(dialog.udImgHeight->value(), 600);
    EXPECT_EQ(dialog.udImgWidth->value(), 800);
    dialog.ckbScaleAdj->setChecked(false);
    // The height goes to 605 while the width stays: steps link the sides only while the box is
    // checked.
    dialog.udImgHeight->stepBy(5);
    EXPECT_EQ(dialog.udImgWidth->value(), 800);
}

TEST(AdjSizeDialog, ValuesOutsideTheRangeAreClampedByTheControls)
{
    TfAdjSize dialog;
    dialog.ckbScaleAdj->setChecked(true);
    // The label shows the true width and the spin box its limit of 10000. The ratio is 12000 / 3 =
    // 4000, so a small change in height asks for a very large width.
    dialog.SetPictureSize(12000, 3);
    EXPECT_EQ(dialog.lbOrgWidth->text(), QStringLiteral("12000"));
    EXPECT_EQ(dialog.udImgWidth->value(), 10000);
    EXPECT_EQ(dialog.udImgHeight->value(), 3);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // Up to 10000 wide the linked height is at most 2.5, close to the lower limit of 1 that the
    // test checks.
    TypeAndLeave(dialog, "edImgWidth", QStringLiteral("99999"), "edImgHeight");
    EXPECT_LE(dialog.udImgWidth->value(), 10000);
    EXPECT_GE(dialog.udImgHeight->value(), 1) << "a linked side below 1 is kept at 1";
    TypeAndLeave(dialog, "edImgHeight", QStringLiteral("9000"), "edImgWidth");
    EXPECT_EQ(dialog.udImgHeight->value(), 9000);
    EXPECT_EQ(dialog.udImgWidth->value(), 10000) << "9000 x 4000 is clamped to the range";
}

TEST(AdjSizeDialog, OkRedrawsTheFileAndStoresTheLock)
{
    const QString file = TestDataPath(QStringLiteral("orientation/Landscape_1.jpg"));
    const TGdipImage image = TGdipImage::FromFile(file);
    ASSERT_TRUE(image.IsValid());
    // Unlike the file in size and content, so the expected result can only come from drawing the
    // file again, not from scaling this bitmap.
    TBitmap picture(10, 10);
    bool scaleAdj = true;
    WhenModal([&](QDialog& dialog) {
        // The lock goes off first: 120 x 50 is not the ratio of the picture, and a locked side
        // could be moved by the other.
        Child<QCheckBox>(dialog, "ckbScaleAdj")->setChecked(false);
        Child<QSpinBox>(dialog, "udImgWidth")->setValue(120);
        Child<QSpinBox>(dialog, "udImgHeight")->setValue(50);
        Click(dialog, "btOK");
    });
    ASSERT_TRUE(ShowAdjSize(picture, clBlack, file, scaleAdj, image.Width(), image.Height(), nullptr));
    // The lock is both input and output: it sets the check box on opening and takes its state back
    // on OK.
    EXPECT_FALSE(scaleAdj);
    TBitmap expected(120, 50);
    image.DrawImage(expected, 0, 0, 120, 50);
    EXPECT_TRUE(SamePixels(picture, expected));
}

TEST(AdjSizeDialog, CancelChangesNeitherPictureNorLock)
{
    TBitmap picture = NoiseBitmap(40, 30, 1);
    const TBitmap original = picture;
    bool scaleAdj = true;
    WhenModal([&](QDialog& dialog) {
        Child<QCheckBox>(dialog, "ckbScaleAdj")->setChecked(false);
        Child<QSpinBox>(dialog, "udImgWidth")->setValue(20);
        Click(dialog, "btCancel");
    });
    // The path names no file, and none is needed, since Cancel must leave before the picture is
    // redrawn. The lock stays true although the box was cleared in the dialog.
    EXPECT_FALSE(ShowAdjSize(picture, clBlack, QStringLiteral("/nonexistent.jpg"), scaleAdj, 40, 30, nullptr));
    EXPECT_TRUE(scaleAdj);
    EXPECT_TRUE(SamePixels(picture, original));
}

TEST(ResizeFromFile, DeletedFileGivesTheBackgroundAtTheRequestedSize)
{
    QTemporaryDir dir;
    // Copied and then removed, so the path lies in a folder that exists and only the file is gone
    // when the resize asks for it.
    const QString file = dir.filePath(QStringLiteral("gone.jpg"));
    ASSERT_TRUE(QFile::copy(TestDataPath(QStringLiteral("orientation/Landscape_1.jpg")), file));
    ASSERT_TRUE(QFile::remove(file));
    // Starts in another size and full of noise, so that neither the old size nor an old pixel can
    // pass for the expected 33 x 17 background.
    TBitmap picture = NoiseBitmap(64, 48, 2);
    ResizeFromFile(picture, RGB(10, 20, 30), file, 33, 17);
    EXPECT_TRUE(SamePixels(picture, SolidBitmap(33, 17, {10, 20, 30})));
}

// The lamplight dialog.

TEST(LightParamDialog, CancelLeavesTheFourValuesAndThePicture)
{
    TBitmap picture = NoiseBitmap(80, 60, 4);
    const TBitmap original = picture;
    int x = 11, y = 22, m = 33, n = 4;
    WhenModal([&](QDialog& dialog) {
        // The dialog must open with the caller's values; its own stored ones are 230 for udX and 6
        // for udN.
        EXPECT_EQ(Child<QSpinBox>(dialog, "udX")->value(), 11);
        EXPECT_EQ(Child<QSpinBox>(dialog, "udN")->value(), 4);
        Child<QSpinBox>(dialog, "udX")->setValue(40);
        Child<QSpinBox>(dialog, "udM")->setValue(250);
        Click(dialog, "btCancel");
    });
    EXPECT_FALSE(ShowLightParam(picture, 1.0, x, y, m, n, nullptr));
    EXPECT_EQ(x, 11);
    EXPECT_EQ(y, 22);
    EXPECT_EQ(m, 33);
    EXPECT_EQ(n, 4);
    EXPECT_TRUE(SamePixels(picture, original));
}

TEST(LightParamDialog, OkWritesTheValuesBackAndLightsThePicture)
{
    TBitmap picture = NoiseBitmap(80, 60, 4);
    TBitmap expected = picture;
    // Computed from a copy beforehand, in the order x, y, m, n. With 1.0 passed to ShowLightParam,
    // the values are expected to reach Lamplight just as they were set.
    Lamplight(expected, 40, 30, 250, 3);
    int x = 11, y = 22, m = 33, n = 4;
    WhenModal([&](QDialog& dialog) {
        Child<QSpinBox>(dialog, "udX")->setValue(40);
        Child<QSpinBox>(dialog, "udY")->setValue(30);
        Child<QSpinBox>(dialog, "udM")->setValue(250);
        Child<QSpinBox>(dialog, "udN")->setValue(3);
        Click(dialog, "btOK");
    });
    EXPECT_TRUE(ShowLightParam(picture, 1.0, x, y, m, n, nullptr));
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 30);
    EXPECT_EQ(m, 250);
    EXPECT_EQ(n, 3);
    EXPECT_TRUE(SamePixels(picture, expected));
}

TEST(LightParamDialog, ControlsAsDesigned)
{
    TfLightParam dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Set Parameters of Light Effect"));
    struct Case {
        const char* upDown;
        const char* edit;
        int max;
        // The value right after construction, before ShowLightParam puts in the caller's.
        int stored;
    };
    // A spin box and its edit have names of their own: tests type into the one and read the number
    // from the other.
    const Case cases[] = {
        {"udX", "edX", 30000, 230},
        {"udY", "edY", 30000, 160},
        {"udM", "edM", 10000, 200},
        {"udN", "edN", 1000, 6},
    };
    for (const Case& c : cases) {
        auto* upDown = dialog.findChild<QSpinBox*>(QLatin1String(c.upDown));
        ASSERT_NE(upDown, nullptr);
        EXPECT_EQ(upDown->minimum(), 0);
        EXPECT_EQ(upDown->maximum(), c.max);
        EXPECT_EQ(upDown->value(), c.stored);
        EXPECT_NE(dialog.findChild<QLineEdit*>(QLatin1String(c.edit)), nullptr);
    }
    EXPECT_EQ(dialog.pnTip->title(), QStringLiteral("Algorithm of Light Filter"));
    EXPECT_TRUE(dialog.lbTip1->text().startsWith(QStringLiteral("  Take a point source")));
    EXPECT_TRUE(dialog.lbTip2->text().endsWith(QStringLiteral("from the light source.")));
}

TEST(LightParamDialog, EditsTakeDigitsOnlyAndValuesInRange)
{
    TfLightParam dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    struct Case {
        const char* upDown;
        const char* edit;
        QString typed;
        int expected;
    };
    // Refused characters are skipped and the rest is kept: \"-5\" gives 5 and \"1a2\" gives 12. In
    // \"99999\" the fifth digit would pass the limit of 10000, so it is refused and 9999 stays.
    const Case cases[] = {
        {"udX", "edX", QStringLiteral("-5"), 5},
        {"udY", "edY", QStringLiteral("1a2"), 12},
        {"udM", "edM", QStringLiteral("99999"), 9999},
        {"udN", "edN", QStringLiteral("+7"), 7},
    };
    for (const Case& c : cases) {
        auto* line = dialog.findChild<QLineEdit*>(QLatin1String(c.edit));
        line->setFocus();
        line->clear();
        QTest::keyClicks(line, c.typed);
        // Leaving the edit for the button ends the input, as TypeAndLeave does, before the spin
        // box is read.
        dialog.btOK->setFocus();
        EXPECT_EQ(dialog.findChild<QSpinBox*>(QLatin1String(c.upDown))->value(), c.expected) << c.edit;
    }
    // Values from the caller do not pass through the keyboard, so here the limits of the spin
    // boxes hold them: 50000 becomes 30000 and -3 becomes 0. OK writes the held values back even
    // though nothing was edited.
    int x = 50000, y = -3, m = 20000, n = 5000;
    TBitmap picture = NoiseBitmap(20, 20, 1);
    WhenModal([&](QDialog& d) { Click(d, "btOK"); });
    EXPECT_TRUE(ShowLightParam(picture, 1.0, x, y, m, n, nullptr));
    EXPECT_EQ(x, 30000);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(m, 10000);
    EXPECT_EQ(n, 1000);
}
