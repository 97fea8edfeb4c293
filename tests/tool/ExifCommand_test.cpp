// mirel-tool exif: batches through the editor's writer, checked with exiftool.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tool/ToolRun.h"
#include "common/TestSupport.h"
#include "imaging/ExifTestSupport.h"
#include "shell/FileWriteTime.h"

namespace {

ToolRun runExif(const QStringList& args)
{
    return RunTool(QStringList{QStringLiteral("exif")} + args);
}

class ToolExifTest : public ::testing::Test {
protected:
    // Puts a picture from the test data into the test's folder under a new name. A bare name is
    // looked for in camera/, while one with a slash, such as makernote/canon_hdr_NO.jpg, is taken
    // from the test data root.
    QString copy(const QString& name, const QString& as)
    {
        const QString target = dir.filePath(as);
        EXPECT_TRUE(QFile::copy(TestDataPath(name.contains(QLatin1Char('/')) ? name : QStringLiteral("camera/") + name),
                                target));
        // QFile::copy takes over the permissions of its source, so a copy of a read-only test
        // picture could not be written without this.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        return target;
    }
    // Each test gets a fixture of its own and so an empty folder, which is what makes the file
    // counts below meaningful.
    QTemporaryDir dir;
};

TEST_F(ToolExifTest, OnlyGivenFieldsChangeTimeKeptBackupMade)
{
    const QString a = copy(QStringLiteral("Canon_40D.jpg"), QStringLiteral("a.jpg"));
    const QString b = copy(QStringLiteral("Nikon_D70.jpg"), QStringLiteral("b.jpeg"));
    // Content and write time are taken before the run, as afterwards they can be compared only
    // with these.
    const QByteArray originalA = ReadTestFile(a);
    const TFileTime timeA = GetFileWriteTime(a);
    // The files come first and the options after them here; the test without a backup has it the
    // other way round, so both orders must be accepted.
    const ToolRun run = runExif({a, b, QStringLiteral("--model"), QStringLiteral("Batch"), QStringLiteral("--focal"),
                                 QStringLiteral("5.8"), QStringLiteral("--date"), QStringLiteral("2005-03-12 10:20:30"),
                                 QStringLiteral("--orientation"), QStringLiteral("8")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, a + QStringLiteral(": written\n") + b + QStringLiteral(": written\n"));
    // Make was not given, so each file must keep its own, while the four given fields become the
    // same in both.
    EXPECT_EQ(ExifTool(a, QStringLiteral("Make")), QStringLiteral("Canon"));
    EXPECT_EQ(ExifTool(b, QStringLiteral("Make")), QStringLiteral("NIKON CORPORATION"));
    for (const QString& path : {a, b}) {
        EXPECT_EQ(ExifTool(path, QStringLiteral("Model")), QStringLiteral("Batch"));
        EXPECT_EQ(ExifTool(path, QStringLiteral("FocalLength")), QStringLiteral("5.8"));
        // The date is given with dashes, but EXIF stores it with colons: 2005-03-12 becomes
        // 2005:03:12.
        EXPECT_EQ(ExifTool(path, QStringLiteral("DateTimeOriginal")), QStringLiteral("2005:03:12 10:20:30"));
        EXPECT_EQ(ExifTool(path, QStringLiteral("Orientation")), QStringLiteral("8"));
    }
    // The content has changed by now, yet the write time must be the one from before the run.
    EXPECT_EQ(GetFileWriteTime(a), timeA);
    // The backup's name has a tilde before the extension, a.jpg giving a.~jpg and b.jpeg giving
    // b.~jpeg. It holds the bytes from before the change.
    EXPECT_TRUE(ReadTestFile(dir.filePath(QStringLiteral("a.~jpg"))) == originalA);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("b.~jpeg"))));
}

TEST_F(ToolExifTest, NoBackupOption)
{
    const QString a = copy(QStringLiteral("Canon_40D.jpg"), QStringLiteral("a.jpg"));
    const ToolRun run = runExif({QStringLiteral("--no-backup"), QStringLiteral("--make"), QStringLiteral("X"), a});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(ExifTool(a, QStringLiteral("Make")), QStringLiteral("X"));
    // The one file is the picture itself; a backup or a leftover, hidden or not, would make it
    // two.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(ToolExifTest, NonJpegAndMissingFilesFailTheRunButOthersAreWritten)
{
    // The content is a JPEG and only the name says PNG, so the refusal expected below goes by the
    // name.
    const QString png = copy(QStringLiteral("Canon_40D.jpg"), QStringLiteral("p.png"));
    const QString good = copy(QStringLiteral("Canon_40D.jpg"), QStringLiteral("g.jpg"));
    const QString missing = dir.filePath(QStringLiteral("missing.jpg"));
    const QByteArray pngBytes = ReadTestFile(png);
    const ToolRun run = runExif({png, missing, good, QStringLiteral("--make"), QStringLiteral("Y")});
    // Status 1 means that some file failed while the run went on; arguments that cannot be used
    // give 2 instead.
    EXPECT_EQ(run.status, 1);
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], png + QStringLiteral(": The Picture is not JPEG Format, can't Edit it's properties."));
    // Only the start is compared, which leaves the wording of the reason open.
    EXPECT_TRUE(lines[1].startsWith(missing + QStringLiteral(": ")));
    EXPECT_EQ(lines[2], good + QStringLiteral(": written"));
    EXPECT_TRUE(ReadTestFile(png) == pngBytes);
    EXPECT_EQ(ExifTool(good, QStringLiteral("Make")), QStringLiteral("Y"));
}

TEST_F(ToolExifTest, BadArgumentsAreRefusedBeforeAnyWrite)
{
    const QString a = copy(QStringLiteral("Canon_40D.jpg"), QStringLiteral("a.jpg"));
    const QByteArray before = ReadTestFile(a);
    // An orientation beyond the EXIF values 1 to 8, one that is no number, a focal length that is
    // no number, a month 13, an option without its value, an unknown option, and a change with no
    // file to make it in.
    const QList<QStringList> cases = {
        {a, QStringLiteral("--orientation"), QStringLiteral("9")},
        {a, QStringLiteral("--orientation"), QStringLiteral("six")},
        {a, QStringLiteral("--focal"), QStringLiteral("long")},
        {a, QStringLiteral("--date"), QStringLiteral("2005-13-01 00:00:00")},
        {a, QStringLiteral("--make")},
        {a, QStringLiteral("--colour"), QStringLiteral("red")},
        {QStringLiteral("--make"), QStringLiteral("X")},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const ToolRun run = runExif(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.err.contains(QStringLiteral("Usage: mirel-tool exif")));
    }
    // One check after the loop serves all the cases: a write in any of them would have changed the
    // bytes or left a backup beside the file.
    EXPECT_TRUE(ReadTestFile(a) == before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(ToolExifTest, TurnedPhotoKeepsMakerNotesWhoseOffsetsCountFromElsewhere)
{
    const QString c = copy(QStringLiteral("makernote/canon_hdr_NO.jpg"), QStringLiteral("c.jpg"));
    // Collects the tags of the Canon group as "key=value" texts. QJsonObject goes through its keys
    // in sorted order, so two lists can be compared directly.
    const auto canonTags = [](const QJsonObject& tags) {
        QStringList keys;
        for (auto it = tags.begin(); it != tags.end(); ++it)
            if (it.key().startsWith(QLatin1String("Canon:")))
                keys << it.key() + QLatin1Char('=') + it.value().toVariant().toString();
        return keys;
    };
    const QStringList before = canonTags(ExifToolTags(c));
    // Guards the comparison below, which two empty lists would pass as well.
    ASSERT_GE(before.size(), 80);
    const ToolRun run = runExif({c, QStringLiteral("--orientation"), QStringLiteral("3")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(ExifTool(c, QStringLiteral("Orientation")), QStringLiteral("3"));
    // Writing the new orientation may move data within the file, so each maker note value must
    // still read the same afterwards.
    EXPECT_EQ(canonTags(ExifToolTags(c)), before);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("c.~jpg"))));
}

TEST_F(ToolExifTest, ReadOnlyFileIsReportedAndGetsNoBackup)
{
    const QString a = copy(QStringLiteral("Canon_40D.jpg"), QStringLiteral("a.jpg"));
    // Only the file is made read-only. The folder can still be written to, so a backup made too
    // early would show in the listing at the end.
    QFile::setPermissions(a, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    const QByteArray before = ReadTestFile(a);
    const ToolRun run = runExif({a, QStringLiteral("--orientation"), QStringLiteral("3")});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.startsWith(a + QStringLiteral(": not written: "))) << run.out.toStdString();
    EXPECT_TRUE(ReadTestFile(a) == before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.jpg")});
}

} // namespace
