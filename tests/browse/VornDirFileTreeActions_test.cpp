// What the folder tree does on top of the tree widget when the user works it:
// keys, clicks, double-clicks, the right button and the context menu, bold
// folders.
#include <QApplication>
#include <QContextMenuEvent>
#include <QLocale>
#include <QTest>

#include <gtest/gtest.h>

#include "VornDirFileTreeTestSupport.h"
#include "common/TestSupport.h"

namespace {

// Drives a shown tree with simulated keys and mouse events and checks which node ends up selected,
// current and previous. SetUp builds folders in a temporary directory and describes them as two
// volumes: a ready disk at Base and a CD that is not ready. Tests pick a node through SelectPath
// or Drive, turn it into a viewport position with Center, and send the event there. Error texts
// land in Errors instead of being shown, so a test can compare them.
class TreeActions : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        ASSERT_TRUE(Temp.isValid());
        Base = Temp.path() + QStringLiteral("/disk");
        // "cd/" lies beside "disk/", not below it, so the two mount points do not nest.
        for (const char* entry : {"disk/top/leaf/", "disk/top/other/", "cd/"})
            MakeEntry(Temp.path(), QString::fromUtf8(entry));
        Volumes.State->MountInfo += MountLine(2, "8:20", Base, "ext4", QStringLiteral("/dev/sdt1"));
        Volumes.State->MountInfo
            += MountLine(3, "11:0", Temp.path() + QStringLiteral("/cd"), "iso9660", QStringLiteral("/dev/sr0"));
        // Only the disk gets details. The CD's root stays unlisted in the state, which makes its
        // ReadDetails answer "not ready", as for an empty drive.
        Volumes.SetReady(Base + QLatin1Char('/'), 0xd15c);
        Tree = MakeTree(Volumes);
        // Replaces the handler MakeTree installed, which drops the text. Setting bHandled tells
        // the tree that the error has been dealt with.
        Tree->OnError = [this](QObject*, QString& sErr, bool& bHandled) {
            Errors << sErr;
            bHandled = true;
        };
        Tree->resize(600, 400);
        Tree->show();
        // The mouse tests need real item rectangles, so the window has to be laid out before any
        // position is taken.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Tree.get()));
        Tree->setFocus();
    }
    QString Dir(const QString& relative) const { return Base + QLatin1Char('/') + relative; }
    // Compares the root stored in the node's data rather than its caption, and returns null when
    // no drive has that root. Roots end in "/", as in "<temp>/cd/".
    QTreeWidgetItem* Drive(const QString& root) const
    {
        for (int i = 0; i < Tree->RootNode()->childCount(); ++i) {
            if (Tree->RootNode()->child(i)->data(0, TVornDirFileTree::DriveRootRole).toString() == root)
                return Tree->RootNode()->child(i);
        }
        return nullptr;
    }
    QPoint Center(QTreeWidgetItem* node) const
    {
        // Scrolling comes first because visualItemRect depends on the scroll position. A point
        // taken earlier may no longer hit its node after another call has scrolled.
        Tree->scrollToItem(node);
        return Tree->visualItemRect(node).center();
    }

    QTemporaryDir Temp;
    QString Base;
    TFixedVolumes Volumes;
    // Declared after Temp, so the tree is destroyed before the folders it reads are removed.
    std::unique_ptr<TVornDirFileTree> Tree;
    QStringList Errors;
};

TEST_F(TreeActions, KeyDownOntoEmptyDriveReportsAndGoesBack)
{
    QTreeWidgetItem* cd = Drive(Temp.path() + QStringLiteral("/cd/"));
    ASSERT_NE(cd, nullptr);
    // Starting on the row directly above the CD makes a single Key_Down land on it.
    QTreeWidgetItem* above = Tree->itemAbove(cd);
    QTest::mouseClick(Tree->viewport(), Qt::LeftButton, {}, Center(above));
    ASSERT_EQ(Tree->CurrentNode(), above);
    QTest::keyClick(Tree.get(), Qt::Key_Down);
    EXPECT_EQ(Errors, QStringList({rsNoCdromTip}));
    // The CD could not be opened, so the selection must be back on the node the key left.
    EXPECT_EQ(Tree->Selected(), above);
}

TEST_F(TreeActions, KeyRightReadsANodeWithoutChildrenAgain)
{
    QTreeWidgetItem* top = nullptr;
    Tree->SelectPath(Dir(QStringLiteral("top")));
    top = Tree->Selected();
    QTreeWidgetItem* leaf = top->child(0);
    ASSERT_EQ(leaf->text(0), QStringLiteral("leaf"));
    ASSERT_EQ(leaf->childCount(), 0);
    // Made after the tree has read leaf as empty, so "new" can show up only if the key makes the
    // tree read the folder again.
    MakeEntry(Base, QStringLiteral("top/leaf/new/"));
    Tree->setCurrentItem(leaf);
    QTest::keyClick(Tree.get(), Qt::Key_Right);
    EXPECT_EQ(ChildCaptions(leaf), QStringList({QStringLiteral("new")}));
}

TEST_F(TreeActions, DoubleClickReadsANodeWithoutChildren)
{
    Tree->SelectPath(Dir(QStringLiteral("top")));
    QTreeWidgetItem* other = Tree->Selected()->child(1);
    ASSERT_EQ(other->childCount(), 0);
    MakeEntry(Base, QStringLiteral("top/other/inside/"));
    int doubles = 0;
    QObject::connect(Tree.get(), &QTreeWidget::itemDoubleClicked, [&] { ++doubles; });
    // A plain click selects the node first, as a user's double-click would. The counter below then
    // proves that the tree's own handling still lets itemDoubleClicked through exactly once.
    QTest::mouseClick(Tree->viewport(), Qt::LeftButton, {}, Center(other));
    QTest::mouseDClick(Tree->viewport(), Qt::LeftButton, {}, Center(other));
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(Tree->Selected(), other);
    EXPECT_EQ(ChildCaptions(other), QStringList({QStringLiteral("inside")}));
}

TEST_F(TreeActions, ClickMakesTheNodeCurrentAndKeepsThePrevious)
{
    Tree->SelectPath(Dir(QStringLiteral("top")));
    QTreeWidgetItem* top = Tree->Selected();
    QTreeWidgetItem* leaf = top->child(0);
    QTest::mouseClick(Tree->viewport(), Qt::LeftButton, {}, Center(leaf));
    EXPECT_EQ(Tree->Selected(), leaf);
    EXPECT_EQ(Tree->CurrentNode(), leaf);
    // SelectPath left top as the current node, so the click moves it into the previous slot.
    EXPECT_EQ(Tree->PreviousNode(), top);
}

TEST_F(TreeActions, RightButtonKeepsSelectionContextMenuSelectsNodeUnderMouse)
{
    Tree->SelectPath(Dir(QStringLiteral("top")));
    QTreeWidgetItem* top = Tree->Selected();
    QTreeWidgetItem* other = top->child(1);
    int changes = 0;
    // Installed after SelectPath, so the count covers only what the right button and the menu
    // cause.
    Tree->OnChange = [&](TVornDirFileTree*, QTreeWidgetItem*) { ++changes; };
    QTest::mousePress(Tree->viewport(), Qt::RightButton, {}, Center(other));
    QTest::mouseRelease(Tree->viewport(), Qt::RightButton, {}, Center(other));
    EXPECT_EQ(Tree->Selected(), top);
    EXPECT_EQ(changes, 0);

    QPoint popupAt;
    Tree->OnContextPopup = [&](QObject*, const QPoint& pos, bool&) { popupAt = pos; };
    // The menu event is sent separately from the button events above, which shows that the menu,
    // not the press, moves the selection. It carries the viewport position and the matching screen
    // position.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, Center(other), Tree->viewport()->mapToGlobal(Center(other)));
    QApplication::sendEvent(Tree->viewport(), &menu);
    EXPECT_EQ(popupAt, Center(other));
    EXPECT_EQ(Tree->Selected(), other);
    EXPECT_EQ(Tree->CurrentNode(), other);
    EXPECT_EQ(Tree->PreviousNode(), top);
    // One menu on a new node gives one change, even though selected, current and previous node all
    // move.
    EXPECT_EQ(changes, 1);

    // Without right-click selection the menu acts on the selected node.
    Tree->SetRightClickSelect(false);
    QTreeWidgetItem* leaf = top->child(0);
    QContextMenuEvent again(QContextMenuEvent::Mouse, Center(leaf), Tree->viewport()->mapToGlobal(Center(leaf)));
    QApplication::sendEvent(Tree->viewport(), &again);
    EXPECT_EQ(Tree->Selected(), other);
    EXPECT_EQ(Tree->CurrentNode(), other);
}

TEST_F(TreeActions, RightButtonReturnsTheSelectionToTheCurrentNode)
{
    Tree->SelectPath(Dir(QStringLiteral("top")));
    QTreeWidgetItem* top = Tree->Selected();
    ASSERT_EQ(Tree->CurrentNode(), top);
    QTreeWidgetItem* leaf = top->child(0);
    QTreeWidgetItem* other = top->child(1);
    // The selection moved away without the current node following.
    Tree->selectionModel()->select(Tree->indexFromItem(leaf), QItemSelectionModel::ClearAndSelect);
    // Confirms the split state before the click: leaf is selected while top is still current.
    // Without it the test would pass trivially.
    ASSERT_EQ(Tree->Selected(), leaf);
    ASSERT_EQ(Tree->CurrentNode(), top);

    QTest::mousePress(Tree->viewport(), Qt::RightButton, {}, Center(other));
    QTest::mouseRelease(Tree->viewport(), Qt::RightButton, {}, Center(other));
    // The press hits other, yet neither other nor leaf wins: the selection goes back to top, the
    // current node.
    EXPECT_EQ(Tree->Selected(), top);
    EXPECT_TRUE(top->isSelected());
    EXPECT_FALSE(leaf->isSelected());
    EXPECT_EQ(Tree->CurrentNode(), top);
}

TEST_F(TreeActions, BoldFontOfDirChangesHowFoldersAreDrawn)
{
    Tree->SelectPath(Dir(QStringLiteral("top")));
    // With no current item, the two pictures compare the folder font and not the look of a
    // selected row.
    Tree->setCurrentItem(nullptr);
    const QImage plain = Tree->viewport()->grab().toImage();
    Tree->SetBoldFontOfDir(true);
    const QImage bold = Tree->viewport()->grab().toImage();
    EXPECT_NE(plain, bold);
    Tree->SetBoldFontOfDir(false);
    EXPECT_EQ(Tree->viewport()->grab().toImage(), plain);
}

} // namespace
