// The folder tree's mask list: its text, splitting and matching.
#include <gtest/gtest.h>

#include "browse/FileTypeMasks.h"
#include "common/TestSupport.h"

namespace {

// Checks how a mask list parses a delimited string and which file names it then accepts. Each test
// starts from its own new TFileTypeMasks, so no text carries over from one to the next.
TEST(FileTypeMasks, StartsWithEveryFile)
{
    TFileTypeMasks masks;
    EXPECT_EQ(masks.Text(), QStringLiteral("*.*"));
    EXPECT_TRUE(masks.Matches(QStringLiteral("noext")));
    EXPECT_TRUE(masks.Matches(QStringLiteral("a.jpg")));
}

TEST(FileTypeMasks, SplitsAtDelimiterAndBlanksSortedWithoutDuplicates)
{
    TFileTypeMasks masks;
    ASSERT_TRUE(masks.SetText(QStringLiteral("*.png|*.JPG \"my *.gif\"|*.jpg||"), QLatin1Char('|')));
    // Quotes keep "my *.gif" whole although it holds a blank. "*.jpg" repeats "*.JPG" apart from
    // case, so the first spelling stays, and the empty pieces of "||" add nothing.
    EXPECT_EQ(
        masks.Masks(), QStringList({QStringLiteral("*.JPG"), QStringLiteral("*.png"), QStringLiteral("my *.gif")}));
    EXPECT_TRUE(masks.Matches(QStringLiteral("a.jpg")));
    EXPECT_TRUE(masks.Matches(QStringLiteral("my x.GIF")));
    EXPECT_FALSE(masks.Matches(QStringLiteral("a.bmp")));
    EXPECT_FALSE(masks.Matches(QStringLiteral("noext")));
}

TEST(FileTypeMasks, IgnoresEmptyAndSameTextAndReadsBackWithDelimiter)
{
    TFileTypeMasks masks;
    ASSERT_TRUE(masks.SetText(QStringLiteral("*.jpg;*.png\n"), QLatin1Char(';')));
    EXPECT_EQ(masks.Text(), QStringLiteral("*.jpg;*.png"));
    EXPECT_FALSE(masks.SetText(QString(), QLatin1Char(';')));
    // The comparison ignores case and the trailing newline, so this counts as the text already set
    // and returns false.
    EXPECT_FALSE(masks.SetText(QStringLiteral("*.JPG;*.PNG\n"), QLatin1Char(';')));
    EXPECT_EQ(masks.Masks().size(), 2);
    // A list holding "*.*" lists every file, names without extension too.
    ASSERT_TRUE(masks.SetText(QStringLiteral("*.jpg|*.*"), QLatin1Char('|')));
    EXPECT_TRUE(masks.Matches(QStringLiteral("noext")));
}

TEST(FileTypeMasks, MaskWithoutExtensionListsBareNames)
{
    TFileTypeMasks masks;
    ASSERT_TRUE(masks.SetText(QStringLiteral("*."), QLatin1Char('|')));
    // "*." asks for names without a dot, so "README" passes and "a.jpg" does not.
    EXPECT_TRUE(masks.Matches(QStringLiteral("README")));
    EXPECT_FALSE(masks.Matches(QStringLiteral("a.jpg")));
}

} // namespace
