// mirel-tool transform: lossless turns of files from the command line,
// checked against jpegtran's scan data and exiftool.
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tool/ToolRun.h"
#include "common/TestSupport.h"
#include "imaging/ExifTestSupport.h"
#include "shell/FileWriteTime.h"
#include "shell/MarkerFile.h"

namespace {

// Puts the subcommand first and passes the rest on in the caller's order, so a test can place
// options before or after the file names. A status of -1 comes from RunTool's timeout and so fails
// every status check here.
ToolRun runTransform(const QStringList& args)
{
    return RunTool(QStringList{QStringLiteral("transform")} + args);
}

// Gives the reference result as bytes. No output file is named, so jpegtran writes to standard
// output and leaves the source as it was; "-copy all" carries the extra markers, Exif included,
// over to the result.
QByteArray jpegtran(const QStringList& args, const QString& source)
{
    QProcess process;
    process.start(QStringLiteral("jpegtran"), QStringList{QStringLiteral("-copy"), QStringLiteral("all")} << args
                                                                                                       << source);
    process.waitForFinished(60000);
    return process.readAllStandardOutput();
}

// Google Test builds a new fixture for each test, so each gets its own empty directory, which is
// removed with its files when the test ends.
class ToolTransformTest : public ::testing::Test {
protected:
    // The 4:2:0 camera file cut to whole 16x16 blocks.
    QString wholeBlocks(const QString& as)
    {
        // Opening with WriteOnly truncates, so calling this again with the same name replaces a
        // file that an earlier run has turned. The check is EXPECT because ASSERT cannot be used
        // in a function that returns a value.
        const QString target = dir.filePath(as);
        QFile file(target);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // 480x352 is 30 by 22 blocks of 16, so no partial block is left at an edge and every turn
        // can be done without trimming.
        file.write(jpegtran({QStringLiteral("-crop"), QStringLiteral("480x352+0+0")},
                            TestDataPath(QStringLiteral("camera/Canon_PowerShot_S40.jpg"))));
        // The file is closed as it goes out of scope here, which flushes the data before another
        // process reads it.
        return target;
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(ToolTransformTest, RotateAndFlipMatchJpegtranAndKeepTheTime)
{
    struct Case {
        QStringList Ours, Jpegtran;
    };
    const std::vector<Case> cases = {
        {{QStringLiteral("--rotate"), QStringLiteral("90")}, {QStringLiteral("-rotate"), QStringLiteral("90")}},
        {{QStringLiteral("--rotate"), QStringLiteral("270")}, {QStringLiteral("-rotate"), QStringLiteral("270")}},
        {{QStringLiteral("--flip"), QStringLiteral("h")}, {QStringLiteral("-flip"), QStringLiteral("horizontal")}},
        {{QStringLiteral("--flip"), QStringLiteral("v")}, {QStringLiteral("-flip"), QStringLiteral("vertical")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Ours.join(QLatin1Char(' ')).toStdString());
        const QString a = wholeBlocks(QStringLiteral("a.jpg"));
        const QString b = wholeBlocks(QStringLiteral("b.jpg"));
        // Must come before the run, which rewrites the file in place. Both files start with the
        // same bytes, so one expected result serves for both.
        const QByteArray expected = ScanData(jpegtran(c.Jpegtran, a));
        // Set last before the run, so that finding the same time afterwards shows the tool kept it
        // across the rewrite.
        ASSERT_TRUE(SetFileWriteTime(a, TFileTime(1500000000000000000)));
        const ToolRun run = runTransform(QStringList{a, b} + c.Ours);
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(a + QStringLiteral(": turned"))) << run.out.toStdString();
        EXPECT_EQ(ScanData(ReadTestFile(a)), expected);
        EXPECT_EQ(ScanData(ReadTestFile(b)), expected);
        EXPECT_EQ(GetFileWriteTime(a), TFileTime(1500000000000000000));
    }
}

TEST_F(ToolTransformTest, AutoTurnsByOrientationAndMarker)
{
    const QString file = wholeBlocks(QStringLiteral("auto.jpg"));
    QProcess::execute(QStringLiteral("exiftool"), {QStringLiteral("-q"), QStringLiteral("-n"),
                                                  QStringLiteral("-overwrite_original"), QStringLiteral("-Orientation=8"),
                                                  file});
    // The exit code of exiftool is not looked at above, so this stops the test if the tag was not
    // written.
    ASSERT_EQ(ExifTool(file, QStringLiteral("Orientation")), QStringLiteral("8"));
    ASSERT_TRUE(CreateMarkerFile(file + QStringLiteral("~180")));
    // Orientation 8 asks for 270 degrees clockwise and the marker adds 180: 450 less a full turn
    // is 90.
    const QByteArray expected = ScanData(jpegtran({QStringLiteral("-rotate"), QStringLiteral("90")}, file));
    const ToolRun run = runTransform({QStringLiteral("--auto"), file});
    EXPECT_EQ(run.status, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_EQ(ScanData(ReadTestFile(file)), expected);
    // The turn is now in the pixels, so the tag must go back to 1 and the marker must vanish;
    // otherwise the next run would turn the picture again.
    EXPECT_EQ(ExifTool(file, QStringLiteral("Orientation")), QStringLiteral("1"));
    EXPECT_FALSE(QFile::exists(file + QStringLiteral("~180")));
    const ToolRun again = runTransform({QStringLiteral("--auto"), file});
    EXPECT_EQ(again.status, 0);
    EXPECT_TRUE(again.out.contains(QStringLiteral("upright already"))) << again.out.toStdString();
}

TEST_F(ToolTransformTest, PartialEdgeNeedsTrimAndBadArgumentsAreUsageErrors)
{
    const QString file = dir.filePath(QStringLiteral("edge.jpg"));
    ASSERT_TRUE(QFile::copy(TestDataPath(QStringLiteral("camera/Canon_40D.jpg")), file));
    // QFile::copy takes over the permissions of the source, and the tool could not rewrite a copy
    // of read-only test data.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    const QByteArray before = ReadTestFile(file);
    // A half turn would bring partial blocks from the right or bottom edge to the left or top,
    // where JPEG cannot hold them. Without --trim the tool refuses with status 1 and leaves the
    // file byte for byte the same.
    const ToolRun refused = runTransform({file, QStringLiteral("--rotate"), QStringLiteral("180")});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.out.contains(QStringLiteral("--trim"))) << refused.out.toStdString();
    EXPECT_EQ(ReadTestFile(file), before);
    const ToolRun trimmed = runTransform({file, QStringLiteral("--rotate"), QStringLiteral("180"), QStringLiteral("--trim")});
    EXPECT_EQ(trimmed.status, 0);
    // The reference is made from the test data, as the working copy has been turned by now.
    EXPECT_EQ(ScanData(ReadTestFile(file)),
              ScanData(jpegtran({QStringLiteral("-trim"), QStringLiteral("-rotate"), QStringLiteral("180")},
                                TestDataPath(QStringLiteral("camera/Canon_40D.jpg")))));

    // In order: no turn given, an angle that is no quarter turn, an unknown flip direction, two
    // ways of turning at once, no file, a missing value and an unknown option. Status 2 sets these
    // apart from the refusal above, which ends with 1.
    for (const QStringList& args :
         {QStringList{file}, QStringList{file, QStringLiteral("--rotate"), QStringLiteral("45")},
          QStringList{file, QStringLiteral("--flip"), QStringLiteral("x")},
          QStringList{file, QStringLiteral("--rotate"), QStringLiteral("90"), QStringLiteral("--auto")},
          QStringList{QStringLiteral("--auto")}, QStringList{file, QStringLiteral("--rotate")},
          QStringList{file, QStringLiteral("--bogus"), QStringLiteral("--auto")}}) {
        const ToolRun run = runTransform(args);
        EXPECT_EQ(run.status, 2) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("Usage:")));
    }
}
