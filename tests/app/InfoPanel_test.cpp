// The picture information panel: it follows the picture it is given and
// drops what comes late for one no longer shown, reads nothing while hidden,
// filters its rows, copies values, counts the histogram of the display
// bitmap, and keeps its visibility and width in the settings.
#include <memory>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "app/IniFile.h"
#include "app/InfoPanel.h"
#include "app/MainCommands.h"
#include "app/fMain.h"
#include "common/TestSupport.h"
#include "widgets/HistogramView.h"

namespace {

// Each test gets a fresh panel that is built but not yet shown. A test decides for itself when to
// call show(), because that is the moment reading may begin.
class InfoPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        panel = std::make_unique<TInfoPanel>();
        panel->resize(320, 600);
    }

    // Runs the event loop until the panel reports itself idle, for at most 20 seconds. It returns
    // false on timeout, so callers wrap it in ASSERT_TRUE rather than check a half-filled list.
    bool Settle() { return QTest::qWaitFor([&] { return panel->Idle(); }, 20000); }

    // The value of the row labelled Label, or "<none>".
    QString Value(const QString& label) const
    {
        QTreeWidget* tree = panel->Items();
        for (int g = 0; g < tree->topLevelItemCount(); ++g)
            for (int r = 0; r < tree->topLevelItem(g)->childCount(); ++r)
                if (tree->topLevelItem(g)->child(r)->text(0) == label)
                    return tree->topLevelItem(g)->child(r)->text(1);
        return QStringLiteral("<none>");
    }
    QTreeWidgetItem* Row(const QString& label) const
    {
        // The recursive match covers groups as well as rows, and it also finds items that the
        // filter has hidden. The result is null when no label matches, so a caller should check it
        // before use.
        const QList<QTreeWidgetItem*> found = panel->Items()->findItems(label, Qt::MatchExactly | Qt::MatchRecursive, 0);
        return found.isEmpty() ? nullptr : found.first();
    }
    QTreeWidgetItem* Group(const QString& title) const
    {
        // Without MatchRecursive only top-level items are compared, so a row that shares its label
        // with a group is not returned by mistake.
        const QList<QTreeWidgetItem*> found = panel->Items()->findItems(title, Qt::MatchExactly, 0);
        return found.isEmpty() ? nullptr : found.first();
    }

    std::unique_ptr<TInfoPanel> panel;
    const QString canon = TestDataPath(QStringLiteral("camera/Canon_PowerShot_S40.jpg"));
    const QString nikon = TestDataPath(QStringLiteral("camera/Nikon_D70.jpg"));
};

} // namespace

TEST_F(InfoPanelTest, ListsTheItemsOfThePictureInGroups)
{
    panel->show();
    panel->ShowPicture(canon, SolidBitmap(8, 8, {1, 2, 3}));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Value(QStringLiteral("Manufacturer")), QStringLiteral("Canon"));
    EXPECT_EQ(Value(QStringLiteral("Model")), QStringLiteral("Canon PowerShot S40"));
    EXPECT_EQ(Value(QStringLiteral("Exposure Time")), QStringLiteral("1/500 s"));
    EXPECT_EQ(Value(QStringLiteral("File Name")), QStringLiteral("Canon_PowerShot_S40.jpg"));
    QTreeWidget* tree = panel->Items();
    // Fatal on purpose: the checks below index the first and the last group, which must exist.
    ASSERT_GE(tree->topLevelItemCount(), 5);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Camera"));
    // The last index is taken from the count, since the number of groups is only known to be five
    // or more. What matters is that this group comes after all the others.
    EXPECT_EQ(tree->topLevelItem(tree->topLevelItemCount() - 1)->text(0), QStringLiteral("Maker Notes"));
    EXPECT_EQ(panel->Path(), canon);
}

// Stepping on before the worker answers: only the picture shown last is
// listed, whatever comes back for the one before.
TEST_F(InfoPanelTest, ResultsForAPictureNoLongerShownAreDropped)
{
    panel->show();
    // Which answer arrives first is a matter of timing, so the same race is run five times on one
    // panel.
    for (int round = 0; round < 5; ++round) {
        panel->ShowPicture(canon, SolidBitmap(400, 300, {200, 0, 0}));
        // No wait stands between the two calls, so the first picture is replaced while its results
        // may still be on their way.
        panel->ShowPicture(nikon, SolidBitmap(30, 20, {0, 0, 200}));
        ASSERT_TRUE(Settle());
        EXPECT_EQ(Value(QStringLiteral("Manufacturer")), QStringLiteral("NIKON CORPORATION"));
        // The sizes tell the two bitmaps apart: 30 x 20 gives 600 pixels, while the first picture
        // would give 400 x 300 = 120000.
        EXPECT_EQ(panel->Histogram()->Histogram().Pixels, 600u);
        // A bitmap of one colour puts its whole count into a single bin per channel, here blue
        // 200.
        EXPECT_EQ(panel->Histogram()->Histogram().Counts[THistogram::Blue][200], 600u);
    }
}

TEST_F(InfoPanelTest, HiddenPanelReadsNothingUntilItShows)
{
    int wanted = 0;
    panel->OnWantPicture = [&] { ++wanted; };
    panel->ShowPicture(canon, SolidBitmap(8, 8, {1, 2, 3}));
    // That nothing happens can only be checked by giving it time to happen, hence a short fixed
    // wait instead of Settle().
    QTest::qWait(50);
    EXPECT_EQ(panel->Items()->topLevelItemCount(), 0);
    EXPECT_FALSE(panel->Histogram()->HasHistogram());
    EXPECT_EQ(wanted, 0);
    // There is no wait between show() and the check, so the request has to be made by the time
    // show() returns.
    panel->show();
    EXPECT_EQ(wanted, 1) << "the panel asks for the picture shown now";
}

TEST_F(InfoPanelTest, FilterKeepsTheMatchingRows)
{
    panel->show();
    // The rows come from the file alone, so an empty bitmap is enough for this test.
    panel->ShowPicture(nikon, TBitmap());
    ASSERT_TRUE(Settle());
    // Each case names one row that must stay and one that must go. "Photo.FNumber" is not part of
    // the label "FNumber", so that row can only match through its key. Likewise "Model" with the
    // value "NIKON D70" does not contain "camera" and stays only because of its group.
    const struct { const char* text; const char* shown; const char* hidden; } cases[] = {
        {"exposure", "Exposure Time", "Manufacturer"}, // label
        {"NIKON CORP", "Manufacturer", "Exposure Time"}, // value, without regard to case
        {"Photo.FNumber", "FNumber", "Model"},  // exiv2's key
        {"camera", "Model", "Exposure Time"},   // a group's title keeps all its rows
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The filter takes effect within setText(), as the checks follow without a wait. Each text
        // replaces the one before: "Manufacturer" is hidden by the first case and has to come back
        // for the second.
        panel->FilterEdit()->setText(QString::fromLatin1(c.text));
        QTreeWidgetItem* shown = Row(QLatin1String(c.shown));
        QTreeWidgetItem* hidden = Row(QLatin1String(c.hidden));
        ASSERT_NE(shown, nullptr);
        ASSERT_NE(hidden, nullptr);
        EXPECT_FALSE(shown->isHidden());
        // A row whose own flag is clear still cannot be seen under a hidden group, so the group is
        // checked too.
        EXPECT_FALSE(shown->parent()->isHidden());
        EXPECT_TRUE(hidden->isHidden());
    }
    panel->FilterEdit()->clear();
    EXPECT_FALSE(Row(QStringLiteral("Manufacturer"))->isHidden());
}

TEST_F(InfoPanelTest, CtrlCCopiesTheValueOfTheCurrentRow)
{
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    panel->ShowPicture(nikon, TBitmap());
    ASSERT_TRUE(Settle());
    QTreeWidget* tree = panel->Items();
    tree->setFocus();
    tree->setCurrentItem(Row(QStringLiteral("Model")));
    QTest::keyClick(tree, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("NIKON D70"));
    // A group's row copies its rows, one "label: value" a line.
    tree->setCurrentItem(Group(QStringLiteral("Camera")));
    QTest::keyClick(tree, Qt::Key_C, Qt::ControlModifier);
    // "Model" may stand in the middle of its group, followed by a line break, or be its last row
    // with none, so both endings are accepted.
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("Model: NIKON D70\n"))
                || QApplication::clipboard()->text().endsWith(QStringLiteral("Model: NIKON D70")));
}

TEST_F(InfoPanelTest, HistogramFollowsTheDisplayBitmap)
{
    panel->show();
    panel->ShowPicture(canon, SolidBitmap(20, 10, {255, 0, 0}));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(panel->Histogram()->HasHistogram());
    // 20 x 10 pixels of pure red give 200 in the topmost red bin.
    EXPECT_EQ(panel->Histogram()->Histogram().Counts[THistogram::Red][255], 200u);
    // An effect changed the display bitmap.
    panel->UpdateHistogram(SolidBitmap(20, 10, {0, 0, 128}));
    // A histogram is already there from before, so HasHistogram() could not tell old counts from
    // new ones. Waiting for the panel to be idle does.
    ASSERT_TRUE(Settle());
    EXPECT_EQ(panel->Histogram()->Histogram().Counts[THistogram::Blue][128], 200u);
    EXPECT_EQ(Value(QStringLiteral("Manufacturer")), QStringLiteral("Canon")) << "the items stay";
    // A picture that did not load has neither.
    panel->ShowPicture(QString(), TBitmap());
    // Both parts were filled a moment ago, so finding them empty shows that they were cleared and
    // not merely never filled.
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(panel->Histogram()->HasHistogram());
    EXPECT_EQ(panel->Items()->topLevelItemCount(), 0);
}

TEST(InfoPanelSettings, VisibilityAndWidthAreKept)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("mirel.ini"));
    {
        // The inner block closes the file, which puts its text on disk before the window reads it.
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Tree]\nInitPath=" + QFile::encodeName(dir.path()) + "/\n[Form]\nWidth=1200\nHeight=700\n"
                   "[View]\nInfoPanel=1\nInfoPanelWidth=333\n");
    }
    {
        // The window lives in a block of its own: its settings are in the file by the time it is
        // destroyed, so they are read back only after the block.
        auto w = std::make_unique<TfMain>(true, ini);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w->StartupBusy(); }, 30000));
        EXPECT_TRUE(w->Commands->actShowInfoPanel->isChecked());
        EXPECT_TRUE(w->InfoPanel->isVisible());
        // The dock layout has the last word on the exact width, so a few pixels of difference are
        // allowed.
        EXPECT_NEAR(w->InfoPanel->width(), 333, 4);
        // 280 differs from the 333 in the file, so the value found later cannot be a leftover.
        w->resizeDocks({w->InfoPanel}, {280}, Qt::Horizontal);
        QApplication::processEvents();
    }
    TIniFile saved(ini);
    // The fallback of -1 is never a valid setting and so exposes a key that was not written.
    EXPECT_EQ(saved.ReadInteger(QStringLiteral("View"), QStringLiteral("InfoPanel"), -1), 1);
    EXPECT_NEAR(saved.ReadInteger(QStringLiteral("View"), QStringLiteral("InfoPanelWidth"), -1), 280, 4);
    // Off by default.
    QFile::remove(ini);
    {
        auto w = std::make_unique<TfMain>(true, ini);
        w->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w->StartupBusy(); }, 30000));
        EXPECT_FALSE(w->InfoPanel->isVisible());
    }
    // Both keys are written even though the panel was never shown: off, and the default width of
    // 300.
    EXPECT_EQ(TIniFile(ini).ReadInteger(QStringLiteral("View"), QStringLiteral("InfoPanel"), -1), 0);
    EXPECT_EQ(TIniFile(ini).ReadInteger(QStringLiteral("View"), QStringLiteral("InfoPanelWidth"), -1), 300);
}
