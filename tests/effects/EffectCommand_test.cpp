// Runs the built mirel-tool on pictures written to a temporary folder.
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "EffectsTestSupport.h"
#include "common/TestSupport.h"
#include "effects/Adjustments.h"
#include "effects/Bitmap.h"
#include "effects/EffectFilters.h"
#include "imaging/PictureFiles.h"
#include "imaging/ResampleBilinear.h"

namespace {

// The path starts from the test binary's own folder, so the tests run from any working directory
// but rely on the build tree keeping the tool two levels across. applicationDirPath needs a living
// application object.
QString ToolPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../src/tool/mirel-tool");
}

// A status of -1 means there was no normal exit. It matches none of the codes 0, 1 and 2 the tests
// expect, so a tool that didn't start, hung or crashed fails them.
struct TRun {
    int status = -1;
    QString errors;
};

TRun RunTool(const QStringList& args)
{
    QProcess process;
    process.start(ToolPath(), QStringList {QStringLiteral("effect")} + args);
    TRun run;
    // The wait is in milliseconds and also returns false when the process could not start. After a
    // timeout the QProcess destructor kills the tool as this function returns.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.status = process.exitCode();
    run.errors = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// gtest builds a new fixture for each test, so each one has its own folder, removed with the
// fixture, and its own in.bmp. A failed assertion in SetUp keeps the test body from running.
class EffectCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFile::exists(ToolPath())) << ToolPath().toStdString();
        ASSERT_TRUE(dir.isValid());
        input = dir.filePath(QStringLiteral("in.bmp"));
        ASSERT_TRUE(SaveWorkingBitmap(input, picture));
    }

    QTemporaryDir dir;
    QString input;
    // A row of 37 pixels takes 111 bytes, so rows end in a padding byte, and unequal sides make
    // swapped dimensions visible.
    const TBitmap picture = NoiseBitmap(37, 23, 51);
};

// Gives the adjustments that write to a second bitmap the same shape as the in-place filters. The
// plain function pointer takes lambdas without captures only, so their parameters are fixed inside
// them.
TBitmap Adjusted(const TBitmap& source, void (*adjust)(const TBitmap&, TBitmap&))
{
    TBitmap dest(source.Width(), source.Height());
    adjust(source, dest);
    return dest;
}

} // namespace

TEST_F(EffectCommand, WritesWhatTheOperationComputes)
{
    // Each row pairs the words given to the tool with the direct call they must amount to. The
    // input and output paths are added in the loop.
    const struct {
        QStringList args;
        TBitmap (*expected)(const TBitmap&);
    } cases[] = {
        {{"GrayScale"},
            [](const TBitmap& b) {
                TBitmap r(b);
                GrayScale(r);
                return r;
            }},
        {{"BlurSoft"},
            [](const TBitmap& b) {
                TBitmap r(b);
                BlurSoft(r);
                return r;
            }},
        {{"Merge", "#FF8000"},
            [](const TBitmap& b) {
                TBitmap r(b);
                // The # form is read red first: FF, 80, 00 become 255, 128, 0.
                Merge(r, RGB(255, 128, 0));
                return r;
            }},
        {{"Cover", "8388608", "30"},
            [](const TBitmap& b) {
                TBitmap r(b);
                // A decimal colour is the plain colour number with blue in the high byte: 8388608
                // is 0x800000, blue 128, which is clNavy.
                Cover(r, clNavy, 30);
                return r;
            }},
        {{"Lamplight", "18", "11", "120", "2"},
            [](const TBitmap& b) {
                TBitmap r(b);
                Lamplight(r, 18, 11, 120, 2);
                return r;
            }},
        {{"BrightDark", "3"},
            [](const TBitmap& b) {
                TBitmap r(b);
                BrightDark(r, 3);
                return r;
            }},
        {{"ChangeRGB", "10", "-20", "0"},
            [](const TBitmap& b) {
                // The -20 has to arrive as a number and not be taken for an option.
                return Adjusted(b, [](const TBitmap& s, TBitmap& d) { ChangeRGB(s, d, 10, -20, 0); });
            }},
        {{"ChangeHue", "120", "360"},
            [](const TBitmap& b) {
                return Adjusted(b, [](const TBitmap& s, TBitmap& d) { ChangeHue(s, d, 120, 360); });
            }},
        {{"ChangeBrightness2", "-90"},
            [](const TBitmap& b) {
                return Adjusted(b, [](const TBitmap& s, TBitmap& d) { ChangeBrightness2(s, d, -90); });
            }},
        {{"ChangeSaturation", "0"},
            [](const TBitmap& b) {
                return Adjusted(b, [](const TBitmap& s, TBitmap& d) { ChangeSaturation(s, d, 0); });
            }},
        {{"WeakenContrast", "3"},
            [](const TBitmap& b) {
                TBitmap r(b);
                WeakenContrast(r, 3);
                return r;
            }},
        {{"Levorotation90"},
            [](const TBitmap& b) {
                TBitmap r(b);
                Levorotation90(r);
                return r;
            }},
        {{"ResampleBilinear", "7", "5"},
            [](const TBitmap& b) {
                // The target's size comes from the arguments, so it starts as an empty 7 by 5
                // picture and not as a copy of the source.
                TBitmap r(7, 5);
                ResampleBilinear(r, b);
                return r;
            }},
    };
    for (const auto& c : cases) {
        const QString output = dir.filePath(QStringLiteral("out.bmp"));
        // Without this, a run that wrote nothing could be judged by the file of the previous row.
        QFile::remove(output);
        const TRun run = RunTool(c.args + QStringList {input, output});
        ASSERT_EQ(run.status, 0) << c.args.join(' ').toStdString() << ": " << run.errors.toStdString();
        TBitmap written;
        ASSERT_TRUE(LoadWorkingBitmap(output, written)) << c.args.join(' ').toStdString();
        // Compares the picture read back from disk with the one computed in this process, so
        // argument parsing, loading and saving are covered along with the operation.
        EXPECT_SAME_BITMAP(written, c.expected(picture)) << c.args.join(' ').toStdString();
    }
}

TEST_F(EffectCommand, UnknownNamesAndBadArgumentsGiveUsageAndStatus2)
{
    const QString output = dir.filePath(QStringLiteral("never.bmp"));
    // Names are case-sensitive and the argument count must fit exactly. "#0x1234" and "#+12345"
    // have six characters after the #, yet a lenient number parser would take them, so each one
    // must be a hex digit. 4294967296 is 2^32, one more than 32 bits hold.
    const QStringList cases[] = {
        {},
        {"Blur", input, output},
        {"grayscale", input, output},
        {"GrayScale", input},
        {"GrayScale", "extra", input, output},
        {"Merge", input, output},
        {"Merge", "#12345", input, output},
        {"Merge", "#0x1234", input, output},
        {"Merge", "#+12345", input, output},
        {"Merge", "#GG0000", input, output},
        {"Merge", "4294967296", input, output},
        {"Cover", "#000000", "half", input, output},
        {"CanvasOut", "0", input, output},
        {"BrightDark", "0", input, output},
        {"Lamplight", "1", "2", "3", input, output},
        {"ChangeHue", "1.5", "360", input, output},
        {"ResampleBilinear", "0", "5", input, output},
        {"ResampleBilinear", "5", "70000", input, output},
    };
    for (const QStringList& args : cases) {
        const TRun run = RunTool(args);
        EXPECT_EQ(run.status, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(run.errors.contains(QStringLiteral("Usage"))) << args.join(' ').toStdString();
        // All rows share one output path, so a file written by one bad call would also fail the
        // rows after it.
        EXPECT_FALSE(QFile::exists(output)) << args.join(' ').toStdString();
    }
}

TEST_F(EffectCommand, UnreadableInputFailsWithoutWriting)
{
    const QString output = dir.filePath(QStringLiteral("out.bmp"));
    // This file exists and can be opened, so the failure has to come from decoding its contents,
    // unlike the missing file.
    const QString garbage = dir.filePath(QStringLiteral("garbage.jpg"));
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    // Closing flushes the bytes to disk before another process reads them.
    file.close();
    for (const QString& in : {dir.filePath(QStringLiteral("missing.bmp")), garbage}) {
        const TRun run = RunTool({QStringLiteral("GrayScale"), in, output});
        // The arguments are well formed here, so the status is 1 and not the 2 of a usage error.
        EXPECT_EQ(run.status, 1) << in.toStdString();
        EXPECT_FALSE(QFile::exists(output));
    }
}
