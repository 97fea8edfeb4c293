/*
 * Checks how recently used folders are laid out over a fixed row of menu actions, and how a long
 * path is shortened to a pixel width. The fixture hands its own hidden actions to the list, and
 * the list tests fill slots before adding, moving or disabling entries, then read back path,
 * caption or visibility.
 */
#include <memory>
#include <vector>

#include <QAction>
#include <QFontMetrics>

#include <gtest/gtest.h>

#include "app/MinimizeName.h"
#include "app/RecentFolders.h"
#include "common/TestSupport.h"

namespace {

class RecentFoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::array<QAction*, TRecentFolders::Count> items{};
        for (int i = 0; i < TRecentFolders::Count; ++i) {
            actions.push_back(std::make_unique<QAction>());
            actions.back()->setVisible(false); // hidden as in the form
            items[static_cast<std::size_t>(i)] = actions.back().get();
        }
        recent.InitRecentItems(items);
    }
    // Writes straight into the slots, bypassing the reordering of AddRecentFolder, so slot i
    // starts out as /pi/.
    void fill(int count)
    {
        for (int i = 0; i < count; ++i)
            recent.SetRecentItem(i, QStringLiteral("/p%1/").arg(i));
    }
    std::vector<std::unique_ptr<QAction>> actions;
    // Declared after the actions because members are destroyed in reverse order: the list goes
    // while the pointers it got in SetUp are still valid.
    TRecentFolders recent;
};

} // namespace

TEST_F(RecentFoldersTest, CaptionsUseOneHexDigitAsAccelerator)
{
    // Both ends of the decimal and the letter range: slot 9 still shows 9, slot 10 turns into A
    // and slot 15 into F.
    const struct { int index; const char* prefix; } cases[] = {{0, "&0 "}, {9, "&9 "}, {10, "&A "}, {15, "&F "}};
    for (const auto& c : cases) {
        recent.SetRecentItem(c.index, QStringLiteral("/pictures/"));
        EXPECT_TRUE(recent.Item(c.index)->text().startsWith(QLatin1String(c.prefix))) << c.index;
        EXPECT_EQ(recent.PathOf(c.index), QStringLiteral("/pictures/"));
        EXPECT_TRUE(recent.Item(c.index)->isVisible());
    }
    recent.SetRecentItem(1, QStringLiteral("/a&b/"));
    EXPECT_EQ(recent.Item(1)->text(), QStringLiteral("&1 /a&&b/")) << "an ampersand in a path is no accelerator";
}

TEST_F(RecentFoldersTest, AddingAListedFolderMovesItFirst)
{
    fill(16);
    recent.AddRecentFolder(QStringLiteral("/p5")); // trailing slash added
    EXPECT_EQ(recent.PathOf(0), QStringLiteral("/p5/"));
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(recent.PathOf(i), QStringLiteral("/p%1/").arg(i - 1)) << i;
    // Taking /p5/ out left a hole at slot 5 that absorbed the shift of slots 0 to 4, so the later
    // entries stay put.
    for (int i = 6; i < 16; ++i)
        EXPECT_EQ(recent.PathOf(i), QStringLiteral("/p%1/").arg(i)) << i;
}

TEST_F(RecentFoldersTest, FoldersDifferingInCaseAloneAreTwoFolders)
{
    fill(3);
    recent.SetRecentItem(1, QStringLiteral("/a/Pics/"));
    recent.AddRecentFolder(QStringLiteral("/a/pics/"));
    EXPECT_EQ(recent.PathOf(0), QStringLiteral("/a/pics/"));
    EXPECT_EQ(recent.PathOf(1), QStringLiteral("/p0/"));
    EXPECT_EQ(recent.PathOf(2), QStringLiteral("/a/Pics/")) << "the other spelling stays listed";
    EXPECT_EQ(recent.PathOf(3), QStringLiteral("/p2/"));
    // The list is now /a/pics/, /p0/, /a/Pics/, /p2/. The exact match in slot 2 moves to the
    // front, so slot 3 is not disturbed.
    recent.AddRecentFolder(QStringLiteral("/a/Pics/"));
    EXPECT_EQ(recent.PathOf(0), QStringLiteral("/a/Pics/"));
    EXPECT_EQ(recent.PathOf(1), QStringLiteral("/a/pics/"));
    EXPECT_EQ(recent.PathOf(3), QStringLiteral("/p2/"));
}

TEST_F(RecentFoldersTest, NewFolderPushesTheLastOneOut)
{
    fill(16);
    recent.AddRecentFolder(QStringLiteral("/new/"));
    EXPECT_EQ(recent.PathOf(0), QStringLiteral("/new/"));
    EXPECT_EQ(recent.PathOf(15), QStringLiteral("/p14/"));
    recent.AddRecentFolder(QStringLiteral("/new/"));
    EXPECT_EQ(recent.PathOf(1), QStringLiteral("/p0/")) << "already first: nothing moves";
}

TEST_F(RecentFoldersTest, FewEntriesGrowWithoutGaps)
{
    fill(2);
    recent.AddRecentFolder(QStringLiteral("/x/"));
    EXPECT_EQ(recent.PathOf(0), QStringLiteral("/x/"));
    EXPECT_EQ(recent.PathOf(1), QStringLiteral("/p0/"));
    EXPECT_EQ(recent.PathOf(2), QStringLiteral("/p1/"));
    EXPECT_TRUE(recent.PathOf(3).isEmpty());
    EXPECT_FALSE(recent.Item(3)->isVisible());
}

TEST_F(RecentFoldersTest, DisabledListNeitherShowsNorChanges)
{
    fill(3);
    recent.SetEnabled(false);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(recent.Item(i)->isVisible());
    // Disabling hides the items but keeps their paths, and this add is dropped rather than queued
    // for later.
    recent.AddRecentFolder(QStringLiteral("/x/"));
    EXPECT_EQ(recent.PathOf(0), QStringLiteral("/p0/"));
    recent.SetEnabled(true);
    EXPECT_TRUE(recent.Item(2)->isVisible());
    EXPECT_FALSE(recent.Item(3)->isVisible());
}

TEST(MinimizeNameTest, DropsLeadingFoldersUntilItFits)
{
    const QFontMetrics metrics{QFont()};
    const QString path = QStringLiteral("/home/someone/pictures/holidays/2024/summer/beach/");
    EXPECT_EQ(MinimizeName(path, metrics, 10000), path);
    // The limit is the measured width of the expected result, so the test holds whatever font the
    // machine supplies.
    const QString shortened = MinimizeName(path, metrics, metrics.horizontalAdvance(QStringLiteral("/.../summer/beach/")));
    EXPECT_EQ(shortened, QStringLiteral("/.../summer/beach/"));
    EXPECT_LE(metrics.horizontalAdvance(MinimizeName(path, metrics, 30)), 30);
}
