// Runs the built mirel-tool's archive commands, with the plug-in built beside
// it, on archives made with bsdtar, and checks them against bsdtar.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/ArchiveFixtures.h"
#include "common/TestSupport.h"

namespace {

// Found relative to the test's own binary, so the working directory does not matter.
QString toolPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../src/tool/mirel-tool");
}

// Gives the listed names sorted, with empty lines dropped, so the tests do not depend on the order
// the tool prints. The exit code is passed on only when the caller hands in a place for it.
QStringList archiveLs(const QString& path, int* status = nullptr)
{
    QByteArray out;
    const int code = RunProgram(toolPath(), {QStringLiteral("archive"), QStringLiteral("ls"), path}, QString(), &out);
    if (status)
        *status = code;
    QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

class ToolArchive : public ::testing::Test {
protected:
    // The order matters: inner.7z is packed into the src folder first, because set.zip then takes
    // it in as one of its members. The picture b.jpg goes into inner.7z but not into set.zip
    // itself, so it can be reached only through the nested archive.
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Root = Dir.path() + QLatin1Char('/');
        MakePictureTree(Root + QStringLiteral("src"));
        ASSERT_TRUE(MakeArchive(Root + QStringLiteral("src/inner.7z"), Root + QStringLiteral("src"),
            {QStringLiteral("day1"), QStringLiteral("b.jpg")}));
        Archive = Root + QStringLiteral("set.zip");
        ASSERT_TRUE(MakeArchive(Archive, Root + QStringLiteral("src"),
            {QStringLiteral("a.jpg"), QStringLiteral("day1"), QStringLiteral("day2"), QStringLiteral("inner.7z")}));
        Out = Root + QStringLiteral("out");
        QDir().mkpath(Out);
    }

    QTemporaryDir Dir;
    // Root ends with a slash, so paths are made by plain appending. Out starts as an empty folder,
    // which lets tests check that a failed run left nothing there.
    QString Root, Archive, Out;
};

TEST_F(ToolArchive, LsListsOneLevelLikeBsdtar)
{
    for (const char* inner : {"", "day1", "day1/deep"}) {
        // A bar parts the archive from the path inside it, and a closing slash names a folder:
        // "day1/deep" becomes set.zip|day1/deep/. The top level is asked for with the bare archive
        // path.
        const QString path = *inner ? Archive + QLatin1Char('|') + QString::fromUtf8(inner) + QLatin1Char('/') : Archive;
        // Starts at -1 so that the 0 expected below has to come from the run.
        int status = -1;
        EXPECT_EQ(archiveLs(path, &status), BsdtarLevel(Archive, QString::fromUtf8(inner))) << inner;
        EXPECT_EQ(status, 0);
    }
}

TEST_F(ToolArchive, LsOpensANestedArchive)
{
    const QString inner = Root + QStringLiteral("src/inner.7z");
    // The nested archive is compared with the copy of inner.7z still lying in src, which bsdtar
    // can list directly. In the next line a second bar steps from the nested archive into its
    // folder.
    EXPECT_EQ(archiveLs(Archive + QStringLiteral("|inner.7z")), BsdtarLevel(inner, QString()));
    EXPECT_EQ(archiveLs(Archive + QStringLiteral("|inner.7z|day1/")), BsdtarLevel(inner, QStringLiteral("day1")));
}

TEST_F(ToolArchive, LsFailsOnWhatIsNoArchive)
{
    // Starts at 0, the opposite of what is expected, so a status that was never set would fail the
    // checks.
    int status = 0;
    EXPECT_TRUE(archiveLs(Root + QStringLiteral("src/a.jpg"), &status).isEmpty());
    EXPECT_NE(status, 0);
    archiveLs(Archive + QStringLiteral("|missing.zip"), &status);
    EXPECT_NE(status, 0);
}

TEST_F(ToolArchive, GetCopiesTheMemberAndPrintsItsPath)
{
    // A member in a subfolder, a member of a nested archive, and the nested archive taken as a
    // plain file. Only the last part of the path is kept in the target: day1/deep/d.jpg arrives as
    // d.jpg directly in Out.
    const struct {
        const char* Path;
        const char* Name;
    } cases[] = {{"|day1/deep/d.jpg", "d.jpg"}, {"|inner.7z|day1/c.jpg", "c.jpg"}, {"|inner.7z", "inner.7z"}};
    for (const auto& c : cases) {
        QByteArray out;
        const QString path = Archive + QString::fromUtf8(c.Path);
        EXPECT_EQ(RunProgram(toolPath(), {QStringLiteral("archive"), QStringLiteral("get"), path, Out}, QString(), &out), 0)
            << c.Path;
        const QString target = Out + QLatin1Char('/') + QString::fromUtf8(c.Name);
        // The printed path ends with a line break, which trimmed() takes off before the
        // comparison.
        EXPECT_EQ(QString::fromUtf8(out).trimmed(), target);
        EXPECT_TRUE(QFileInfo(target).isFile());
    }
    EXPECT_EQ(ReadTestFile(Out + QStringLiteral("/d.jpg")), BsdtarMember(Archive, QStringLiteral("day1/deep/d.jpg")));
    EXPECT_EQ(ReadTestFile(Out + QStringLiteral("/c.jpg")),
        BsdtarMember(Root + QStringLiteral("src/inner.7z"), QStringLiteral("day1/c.jpg")));
}

TEST_F(ToolArchive, GetFailsWhenTheResultIsNotTheWantedFile)
{
    // In turn: a member that does not exist, a folder, a path into a picture as if it were an
    // archive, a path leading upwards, and an archive with no member named.
    for (const char* tail : {"|missing.jpg", "|day1", "|a.jpg|x.jpg", "|../a.jpg", ""}) {
        const QString path = Archive + QString::fromUtf8(tail);
        EXPECT_NE(RunProgram(toolPath(), {QStringLiteral("archive"), QStringLiteral("get"), path, Out}), 0) << tail;
    }
    // Checked once after the loop, since a file left by any of the five runs would still be there.
    EXPECT_TRUE(QDir(Out).isEmpty());
}

TEST_F(ToolArchive, LeavesNothingInTheTemporaryFolder)
{
    // A temporary folder of its own: others' runs come and go in the shared one.
    const QString temp = Root + QStringLiteral("tmp");
    QDir().mkpath(temp);
    // The wanted picture lies in the nested archive, so the run has to work through two archives
    // with TMPDIR pointing to the new folder.
    ASSERT_EQ(RunProgramWith(toolPath(),
                  {QStringLiteral("archive"), QStringLiteral("get"), Archive + QStringLiteral("|inner.7z|b.jpg"), Out},
                  {QStringLiteral("TMPDIR=") + temp}, 60000),
        0);
    // The ~Mirel folder itself may stay, but nothing in it. Hidden entries are counted in both
    // checks, so a leftover with a dot name would be noticed.
    EXPECT_EQ(QDir(temp).entryList({QStringLiteral("*Mirel*")}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList {QStringLiteral("~Mirel")});
    EXPECT_TRUE(QDir(temp + QStringLiteral("/~Mirel")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_EQ(ReadTestFile(Out + QStringLiteral("/b.jpg")), BsdtarMember(Root + QStringLiteral("src/inner.7z"), QStringLiteral("b.jpg")));
}

TEST_F(ToolArchive, MemberThatFailsItsCheckIsNotDelivered)
{
    const QByteArray picture = ReadTestFile(TestDataPath(QStringLiteral("camera/Canon_40D.jpg")));
    const QString archive = Root + QStringLiteral("badcrc.zip");
    ASSERT_TRUE(MakeZipAsNamed(archive, {{QStringLiteral("a.jpg"), picture}}));
    ASSERT_TRUE(DamageStoredData(archive, picture));
    // A file with known content already stands under the target name, so the test can see that a
    // failed get neither overwrites nor removes it.
    WriteTestFile(Out + QStringLiteral("/a.jpg"), "kept");
    EXPECT_NE(RunProgram(toolPath(), {QStringLiteral("archive"), QStringLiteral("get"), archive + QStringLiteral("|a.jpg"), Out}),
        0);
    EXPECT_EQ(ReadTestFile(Out + QStringLiteral("/a.jpg")), QByteArray("kept")) << "a file in the way stays as it was";
    // Nor may an unfinished copy remain beside it under another name.
    EXPECT_EQ(QDir(Out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList {QStringLiteral("a.jpg")});
}

TEST_F(ToolArchive, NamesOutsideAsciiAreListedInTheCLocale)
{
    const QString stage = Root + QStringLiteral("names");
    WriteTestFile(stage + QStringLiteral("/Bäume.jpg"), "a");
    WriteTestFile(stage + QStringLiteral("/日本.jpg"), "b");
    WriteTestFile(stage + QStringLiteral("/plain.jpg"), "c");
    const QString archive = Root + QStringLiteral("names.7z");
    ASSERT_TRUE(MakeArchive(archive, stage, {QStringLiteral("Bäume.jpg"), QStringLiteral("日本.jpg"), QStringLiteral("plain.jpg")}));
    QByteArray out;
    ASSERT_EQ(RunProgramWith(toolPath(), {QStringLiteral("archive"), QStringLiteral("ls"), archive},
                  {QStringLiteral("LC_ALL=C"), QStringLiteral("LANG=C")}, 60000, &out),
        0);
    // The output is decoded as UTF-8, so the names match only if the tool writes UTF-8 even where
    // the locale is C.
    QStringList listed = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    listed.sort();
    // The sort goes by character code, hence the capital B before p, and the Japanese name last.
    EXPECT_EQ(listed, QStringList({QStringLiteral("Bäume.jpg"), QStringLiteral("plain.jpg"), QStringLiteral("日本.jpg")}));
    // The same name now goes the other way, as an argument, and must still find its member in the
    // C locale.
    ASSERT_EQ(RunProgramWith(toolPath(), {QStringLiteral("archive"), QStringLiteral("get"), archive + QStringLiteral("|日本.jpg"), Out},
                  {QStringLiteral("LC_ALL=C"), QStringLiteral("LANG=C")}, 60000),
        0);
    EXPECT_EQ(ReadTestFile(Out + QStringLiteral("/日本.jpg")), QByteArray("b"));
}

TEST_F(ToolArchive, DotPartsAreDroppedAndNamesHoldingBarsLeftOut)
{
    const QString archive = Root + QStringLiteral("dots.zip");
    // MakeZipAsNamed is used here because the member names themselves are under test: two hold a
    // "." part and one a bar.
    ASSERT_TRUE(MakeZipAsNamed(archive, {{QStringLiteral("dir/./z.jpg"), "z"}, {QStringLiteral("a/./b.jpg"), "b"},
                                            {QStringLiteral("bar|c.jpg"), "c"}, {QStringLiteral("ok.jpg"), "o"}}));
    const struct {
        const char* Level;
        // In the order archiveLs sorts them. The member dir/./z.jpg shows up as z.jpg in dir/, and
        // bar|c.jpg is in none of the lists.
        QStringList Listed;
    } levels[] = {{"", {"a/", "dir/", "ok.jpg"}}, {"|dir/", {"z.jpg"}}, {"|a/", {"b.jpg"}}};
    for (const auto& level : levels)
        EXPECT_EQ(archiveLs(archive + QString::fromUtf8(level.Level)), level.Listed) << level.Level;
    EXPECT_EQ(RunProgram(toolPath(), {QStringLiteral("archive"), QStringLiteral("get"), archive + QStringLiteral("|dir/z.jpg"), Out}), 0);
    EXPECT_EQ(ReadTestFile(Out + QStringLiteral("/z.jpg")), QByteArray("z"));
    // With the bar as separator this reads as c.jpg inside a member called bar, so the left-out
    // member cannot be fetched either.
    EXPECT_NE(RunProgram(toolPath(), {QStringLiteral("archive"), QStringLiteral("get"), archive + QStringLiteral("|bar|c.jpg"), Out}), 0);
}

} // namespace
