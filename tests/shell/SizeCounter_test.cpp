// Sizes of files and folder trees: nested folders, hard links counted once,
// links not followed, missing entries counted apart, and a stop request.
#include <atomic>

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "shell/SizeCounter.h"

namespace {

// The assertion returns from this helper only. The test is marked as failed but goes on, and its
// sums then come out wrong too.
void writeFile(const QString& file, int size)
{
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QByteArray(size, 'x'));
}

// Builds the same small tree for each test. The sizes 1000, 200, 30 and 4 each fill their own
// decimal place, so a wrong sum shows at once which file was missed or counted twice.
class SizeCounterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(dir.filePath(QStringLiteral("tree/a/b/c")));
        QDir().mkpath(dir.filePath(QStringLiteral("tree/empty")));
        writeFile(dir.filePath(QStringLiteral("tree/top.jpg")), 1000);
        writeFile(dir.filePath(QStringLiteral("tree/a/one.jpg")), 200);
        writeFile(dir.filePath(QStringLiteral("tree/a/b/two.jpg")), 30);
        writeFile(dir.filePath(QStringLiteral("tree/a/b/c/three.jpg")), 4);
        writeFile(dir.filePath(QStringLiteral("outside.bin")), 50000);
    }
    QString path(const char* relative) const { return dir.filePath(QString::fromLatin1(relative)); }

    QTemporaryDir dir;
    // Given to each count, which can thus be stopped from outside. It starts as false, so only the
    // test that sets it is cut short.
    std::atomic<bool> stop {false};
};

TEST_F(SizeCounterTest, AFolderCountsEverythingBelowIt)
{
    TSizeTotals totals;
    EXPECT_TRUE(CountSizes({path("tree")}, totals, stop));
    // 1000 + 200 + 30 + 4 = 1234. The file outside.bin lies beside the tree and must not be in it.
    EXPECT_EQ(totals.Bytes, 1234u);
    EXPECT_EQ(totals.Files, 4u);
    // The four are a, b, c and empty; the starting folder itself is not counted.
    EXPECT_EQ(totals.Folders, 4u);
    EXPECT_EQ(totals.Unreadable, 0u);
}

TEST_F(SizeCounterTest, FilesAndFoldersTogether)
{
    TSizeTotals totals;
    EXPECT_TRUE(CountSizes({path("outside.bin"), path("tree/a"), path("tree/top.jpg")}, totals, stop));
    // 50000 for the outside file, 234 for the three files below tree/a and 1000 for top.jpg.
    EXPECT_EQ(totals.Bytes, 51234u);
    EXPECT_EQ(totals.Files, 5u);
}

TEST_F(SizeCounterTest, HardLinksCountOnceAndLinksAreNotFollowed)
{
    ASSERT_TRUE(QFile::link(path("outside.bin"), path("tree/link.bin")));
    // This link points to a folder above the tree, so following it would lead back into the tree
    // again and again and also bring in outside.bin.
    ASSERT_TRUE(QFile::link(dir.path(), path("tree/loop")));
    ASSERT_EQ(::link(QFile::encodeName(path("tree/top.jpg")).constData(),
                  QFile::encodeName(path("tree/a/hard.jpg")).constData()),
        0);
    TSizeTotals totals;
    // top.jpg is reached three ways: in the tree, by its hard link, and as an entry of its own. It
    // may add its 1000 bytes only once.
    EXPECT_TRUE(CountSizes({path("tree"), path("tree/top.jpg")}, totals, stop));
    // The two links count by their own small sizes, the hard link not at all.
    const std::uint64_t links = QFile::encodeName(path("outside.bin")).size() + QFile::encodeName(dir.path()).size();
    // The size of a symbolic link is the length of the path stored in it, so the two encoded path
    // lengths come on top of the 1234 bytes.
    EXPECT_EQ(totals.Bytes, 1234u + links);
    // Four real files and the two symbolic links; the second name of top.jpg adds nothing.
    EXPECT_EQ(totals.Files, 6u);
}

TEST_F(SizeCounterTest, MissingEntriesAreCountedApart)
{
    TSizeTotals totals;
    // The result is still true: a missing entry does not end the count, it only raises Unreadable.
    // False is what a stopped count returns.
    EXPECT_TRUE(CountSizes({path("none.jpg"), path("tree/top.jpg")}, totals, stop));
    EXPECT_EQ(totals.Bytes, 1000u);
    EXPECT_EQ(totals.Unreadable, 1u);
}

TEST_F(SizeCounterTest, AStopRequestEndsTheCount)
{
    stop = true;
    TSizeTotals totals;
    EXPECT_FALSE(CountSizes({path("tree")}, totals, stop));
    EXPECT_EQ(totals.Files, 0u);
}

TEST_F(SizeCounterTest, ProgressEndsWithTheTotals)
{
    TSizeTotals last;
    int calls = 0;
    TSizeTotals totals;
    // Each report is copied over the one before, so last holds the final report, which has to be
    // the full sum.
    CountSizes({path("tree")}, totals, stop, [&](const TSizeTotals& now) {
        last = now;
        ++calls;
    });
    // Even a tree this small must report at least once; how many reports come in between is left
    // open.
    EXPECT_GE(calls, 1);
    EXPECT_EQ(last.Bytes, 1234u);
}

} // namespace
