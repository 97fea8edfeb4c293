// The thumbnail list's selection of several pictures: ranges in list order
// across rows of cells, which item the owner is told to show after each
// click and key, a click into the empty area, and the removal of moved
// items from a selection of several.
#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include "VornThumbViewTestSupport.h"
#include "browse/VornThumbView.h"

using namespace thumbtest;

namespace {

class ThumbSelectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        View = std::make_unique<TVornThumbView>();
        View->resize(520, 400);
        View->show();
        for (int i = 0; i < 12; ++i)
            ASSERT_TRUE(WriteJpeg(Dir.path() + QString::asprintf("/p%02d.jpg", i), 8, 6));
        View->ListDir(Dir.path(), false, false);
        ASSERT_EQ(View->Count(), 12);
        View->OnSelectItem = [this](TVornThumbView*, int item, bool selected) {
            if (selected)
                Announced.push_back(item);
        };
        View->setFocus();
    }
    void TearDown() override
    {
        View->StopThreads();
        View.reset();
    }

    void Click(int item, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(View->viewport(), Qt::LeftButton, modifiers, View->ItemBoundsRect(item).center());
    }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(View.get(), static_cast<Qt::Key>(key), modifiers);
    }
    // Items per row of cells.
    int Columns() const
    {
        int n = 1;
        while (n < View->Count() && View->ItemBoundsRect(n).top() == View->ItemBoundsRect(0).top())
            ++n;
        return n;
    }
    std::vector<int> TakeAnnounced()
    {
        std::vector<int> taken;
        taken.swap(Announced);
        return taken;
    }

    QTemporaryDir Dir;
    std::unique_ptr<TVornThumbView> View;
    std::vector<int> Announced;
};

} // namespace

// Shift+click from the last cell of a row to the first of the next takes
// just those two, not the block of cells between their corners; a range
// starts where the current item is, also when the program moved it.
TEST_F(ThumbSelectionTest, ShiftClickTakesARangeInListOrderAcrossRows)
{
    const int columns = Columns();
    ASSERT_GE(columns, 2);
    ASSERT_LT(columns + 1, View->Count()) << "the cells do not wrap";
    Click(columns - 1);
    Click(columns, Qt::ShiftModifier);
    EXPECT_EQ(View->SelectedItems(), (std::vector<int> {columns - 1, columns}));
    // And backwards, from the second row up to the first cell.
    Click(columns + 1);
    Click(0, Qt::ShiftModifier);
    std::vector<int> all;
    for (int i = 0; i <= columns + 1; ++i)
        all.push_back(i);
    EXPECT_EQ(View->SelectedItems(), all);
    // Shift+Right shortens the range from the same anchor.
    Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(View->SelectedItems(), std::vector<int>(all.begin() + 1, all.end()));

    // The owner moved on to another picture (F4/F5 go there): a range
    // starts from it, not from the last clicked one.
    View->SetItemIndex(6);
    View->SetItemFocused(6);
    Click(8, Qt::ShiftModifier);
    EXPECT_EQ(View->SelectedItems(), (std::vector<int> {6, 7, 8}));
}

// After each step: what is selected, which item the list names as the
// selected one, and which items the owner was told to show (the current
// item, once, whenever it is selected).
TEST_F(ThumbSelectionTest, OnlyTheCurrentItemIsAnnouncedAndOnlyOnce)
{
    Click(2);
    EXPECT_EQ(TakeAnnounced(), (std::vector<int> {2}));
    Click(5, Qt::ShiftModifier);
    EXPECT_EQ(View->SelectedItems(), (std::vector<int> {2, 3, 4, 5}));
    EXPECT_EQ(TakeAnnounced(), (std::vector<int> {5})) << "a range showed more than its current item";
    EXPECT_EQ(View->ItemIndex(), 5);

    Click(3, Qt::ControlModifier);
    EXPECT_EQ(View->SelectedItems(), (std::vector<int> {2, 4, 5}));
    EXPECT_EQ(TakeAnnounced(), std::vector<int> {}) << "an item taken out of the selection was shown";
    EXPECT_EQ(View->ItemIndex(), 2) << "without a selected current item the first selected one stands";

    Click(8, Qt::ControlModifier);
    EXPECT_EQ(View->SelectedItems(), (std::vector<int> {2, 4, 5, 8}));
    EXPECT_EQ(TakeAnnounced(), (std::vector<int> {8}));

    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(View->SelectedItems().size(), 12u);
    EXPECT_EQ(TakeAnnounced(), std::vector<int> {}) << "Ctrl+A showed another picture";
    EXPECT_EQ(View->ItemIndex(), 8);

    // A plain click on an item of the selection keeps it for a drag until
    // the release, then leaves that item alone, shown once.
    Click(4);
    EXPECT_EQ(View->SelectedItems(), (std::vector<int> {4}));
    EXPECT_EQ(TakeAnnounced(), (std::vector<int> {4}));

    Key(Qt::Key_Right, Qt::ShiftModifier);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(View->SelectedItems(), (std::vector<int> {4, 5, 6}));
    EXPECT_EQ(TakeAnnounced(), (std::vector<int> {5, 6}));
    Key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(View->SelectedItems(), (std::vector<int> {4, 5}));
    EXPECT_EQ(TakeAnnounced(), (std::vector<int> {5})) << "the shown picture did not follow the current item back";

    Key(Qt::Key_Right);
    EXPECT_EQ(View->SelectedItems(), (std::vector<int> {6}));
    EXPECT_EQ(TakeAnnounced(), (std::vector<int> {6}));
}

// A click or right click into the empty area after the last cell leaves the
// selection as it was.
TEST_F(ThumbSelectionTest, ClickIntoTheEmptyAreaKeepsTheSelection)
{
    Click(1);
    Click(3, Qt::ControlModifier);
    TakeAnnounced();
    const QRect last = View->ItemBoundsRect(View->Count() - 1);
    const QPoint empty(View->viewport()->width() - 3,
        last.bottom() + 5 < View->viewport()->height() ? last.bottom() + 5 : View->viewport()->height() - 3);
    ASSERT_FALSE(View->indexAt(empty).isValid());
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        QTest::mouseClick(View->viewport(), button, Qt::NoModifier, empty);
        EXPECT_EQ(View->SelectedItems(), (std::vector<int> {1, 3})) << int(button);
    }
    EXPECT_EQ(TakeAnnounced(), std::vector<int> {});
}

// Moved items leave a selection of several: the selected current item that
// stayed stays alone without a word; when it went, the item in the first
// removed one's place is selected and announced.
TEST_F(ThumbSelectionTest, RemovingMovedItemsKeepsOrAnnouncesOne)
{
    struct Case {
        const char* what;
        std::vector<int> clicks; // the first plain, the others with Ctrl
        QStringList removed;
        QString selectedAfter;
        std::vector<int> announced;
    } cases[] = {
        {"current stays", {1, 4, 6}, {"p01.jpg", "p04.jpg"}, "p06.jpg", {}},
        {"current goes", {1, 4, 6}, {"p01.jpg", "p04.jpg", "p06.jpg"}, "p02.jpg", {1}},
        {"last ones go", {10, 11}, {"p10.jpg", "p11.jpg"}, "p09.jpg", {9}},
    };
    for (const Case& c : cases) {
        View->ListDir(Dir.path(), false, false);
        for (std::size_t i = 0; i < c.clicks.size(); ++i)
            Click(c.clicks[i], i == 0 ? Qt::NoModifier : Qt::ControlModifier);
        TakeAnnounced();
        View->RemoveItems(c.removed);
        EXPECT_EQ(View->Count(), 12 - c.removed.size()) << c.what;
        ASSERT_EQ(View->SelectedItems().size(), 1u) << c.what;
        EXPECT_EQ(View->ItemCaption(View->ItemIndex()), c.selectedAfter) << c.what;
        EXPECT_EQ(View->ItemFocused(), View->ItemIndex()) << c.what;
        EXPECT_EQ(TakeAnnounced(), c.announced) << c.what;
        // Files are not touched: the next listing brings the items back.
    }
}
