// Runs the built mirel-tool's info and thumbs commands on the test pictures.
#include <cstdio>
#include <sys/stat.h>

#include <QColorSpace>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tool/ToolRun.h"
#include "common/ArchiveFixtures.h"
#include "common/TestSupport.h"
#include "imaging/ThumbnailCache.h"

TEST(ToolInfo, PrintsTheKeysInOrderForACameraFile)
{
    const QString file = TestDataPath(QStringLiteral("camera/Canon_40D.jpg"));
    const ToolRun run = RunTool({QStringLiteral("info"), file});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // The whole block is compared, so the order of the keys, the space after the empty "Delays:"
    // and the blank line at the end are all fixed here.
    const QString expected = QStringLiteral("File: ") + file +
                             QStringLiteral("\nImageInfo: 100X68*16M\nResolution: 72x72\nFrames: 1\nDelays: \n"
                                            "Make: Canon\nModel: Canon EOS 40D\nExposureTime: 1/160\nFocalLength: 135\n"
                                            "DTOrigin: 2008-05-30 15:56:01\nOrientation: 1\nHasThumbData: 1\n"
                                            "HasExifInfo: 1\n\n");
    EXPECT_EQ(run.out, expected);
}

TEST(ToolInfo, UnreadableFileGivesItsBlockAndMissingFileFailsAtTheEnd)
{
    QTemporaryDir dir;
    const QString junk = dir.filePath(QStringLiteral("junk.png"));
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture at all");
    file.close();
    const QString missing = dir.filePath(QStringLiteral("missing.jpg"));
    const QString good = TestDataPath(QStringLiteral("camera/Nikon_D70.jpg"));
    // The missing file stands in the middle, so the block of the good one proves that the run did
    // not stop there.
    const ToolRun run = RunTool({QStringLiteral("info"), junk, missing, good});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.contains(QStringLiteral("File: ") + junk + QStringLiteral("\nImageInfo: 0X0*??\n")))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("File: ") + good)) << "the files after a missing one are still read";
    // The missing file is named in the error output and gets no block of its own.
    EXPECT_FALSE(run.out.contains(missing));
    EXPECT_TRUE(run.err.contains(missing));
}

TEST(ToolThumbs, MakesABoxedThumbnailPerPictureAndCountsFailures)
{
    QTemporaryDir src;
    QTemporaryDir out;
    for (const char* name : {"Landscape_6.jpg", "Portrait_1.jpg"})
        QFile::copy(TestDataPath(QStringLiteral("orientation/") + QLatin1String(name)), src.filePath(QLatin1String(name)));
    QFile broken(src.filePath(QStringLiteral("broken.png")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // Only the eight bytes of the PNG signature, with no picture after them, so this is the one
    // file counted as failed.
    broken.write("\x89PNG\r\n\x1a\n", 8);
    broken.close();
    // The temporary QFile creates an empty file and closes it at the end of the statement. It is
    // no picture, so it is neither counted nor given a thumbnail.
    QFile(src.filePath(QStringLiteral("notes.txt"))).open(QIODevice::WriteOnly);

    const ToolRun run =
        RunTool({QStringLiteral("thumbs"), QStringLiteral("--jobs"), QStringLiteral("2"), src.path(), out.path()});
    // A picture that cannot be read does not fail the run; it appears only in the count.
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.trimmed().endsWith(QStringLiteral("2 thumbnails, 1 failed"))) << run.out.toStdString();
    // The thumbnail's name is the full name of the picture with .png added, so the old extension
    // stays in it.
    const QImage landscape(out.filePath(QStringLiteral("Landscape_6.jpg.png")));
    ASSERT_FALSE(landscape.isNull());
    // No --box is given, so 80 by 67 is the box used by default. A thumbnail may be smaller than
    // it, but not larger.
    EXPECT_LE(landscape.width(), 80);
    EXPECT_LE(landscape.height(), 67);
    EXPECT_GT(landscape.width(), landscape.height()) << "orientation 6 is turned upright";
    EXPECT_FALSE(QFile::exists(out.filePath(QStringLiteral("notes.txt.png"))));
}

TEST(ToolThumbs, BadArgumentsGiveUsage)
{
    // No folders given, a box that is no size, and a command that does not exist.
    const QStringList cases[] = {
        {QStringLiteral("thumbs")},
        {QStringLiteral("thumbs"), QStringLiteral("--box"), QStringLiteral("x"), QStringLiteral("/tmp"), QStringLiteral("/tmp")},
        {QStringLiteral("nosuchcommand")}};
    for (const QStringList& args : cases) {
        const ToolRun run = RunTool(args);
        EXPECT_EQ(run.status, 2) << args.join(QLatin1Char(' ')).toStdString();
    }
}

namespace {

// Runs the tool through the shell, which makes the byte 0xE9 of a Latin-1
// name itself: the name never passes through a QString on the way.
QByteArray runToolWithLatin1Name(const QString& script, const QString& dir, const QString& out = QString())
{
    QProcess process;
    // With sh -c, the arguments after the script become $0, $1 and $2: here the tool, the picture
    // folder and the output folder, which is empty when not given.
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script,
                                              QCoreApplication::applicationDirPath() +
                                                  QStringLiteral("/../src/tool/mirel-tool"),
                                              dir, out});
    // On a failure the result starts with "failed: ", so the caller's comparison fails and its
    // message shows what the tool wrote to its error output.
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return QByteArray("failed: ") + process.readAllStandardError();
    return process.readAllStandardOutput();
}

} // namespace

TEST(ToolNames, Latin1NamesAreReadAndWrittenByTheirBytes)
{
    QTemporaryDir src;
    QTemporaryDir out;
    // Both cleaners are declared after the folders, so they are destroyed first, while the folders
    // still exist.
    const TByteNamesCleaner cleaner(src.path());
    const TByteNamesCleaner cleanOut(out.path());
    const QByteArray raw = QFile::encodeName(src.path()) + "/lat\xe9.jpg";
    ASSERT_TRUE(QFile::copy(TestDataPath(QStringLiteral("camera/Canon_40D.jpg")), src.filePath(QStringLiteral("x"))));
    // QFile takes names as QString, so the picture is first copied under a plain name and then
    // renamed by the C call, which takes the bytes as they are. The single byte E9 before a dot is
    // not valid UTF-8.
    ASSERT_EQ(::rename(QFile::encodeName(src.filePath(QStringLiteral("x"))).constData(), raw.constData()), 0);

    // In the printf format \351 is octal for 233, the byte E9. The exec replaces the shell by the
    // tool, so the exit code seen is the tool's own.
    const QByteArray info =
        runToolWithLatin1Name(QStringLiteral("exec \"$0\" info \"$(printf '%s/lat\\351.jpg' \"$1\")\""), src.path());
    // Compared as bytes: the tool must print the name with the same E9 and not with a replacement
    // character.
    EXPECT_TRUE(info.startsWith("File: " + raw + "\nImageInfo: 100X68*16M\n")) << info.constData();

    const QByteArray thumbs =
        runToolWithLatin1Name(QStringLiteral("exec \"$0\" thumbs \"$1\" \"$2\""), src.path(), out.path());
    EXPECT_TRUE(thumbs.trimmed().endsWith("1 thumbnails, 0 failed")) << thumbs.constData();
    // The thumbnail is looked for with stat, which takes the byte name without a conversion.
    struct stat st {};
    const QByteArray thumb = QFile::encodeName(out.path()) + "/lat\xe9.jpg.png";
    EXPECT_EQ(::stat(thumb.constData(), &st), 0);
}

TEST(ToolInfo, HeicAvifAndJxlShowTheirExifFields)
{
    QTemporaryDir dir;
    const QString source = TestDataPath(QStringLiteral("camera/Canon_40D.jpg"));
    const QString heic = dir.filePath(QStringLiteral("canon.heic"));
    const QString avif = dir.filePath(QStringLiteral("canon.avif"));
    const QString jxl = dir.filePath(QStringLiteral("canon.jxl"));
    // The three files are made from one JPEG by command line encoders, which must be installed:
    // QProcess::execute gives a negative value when a program cannot be started, and the test then
    // fails here.
    ASSERT_EQ(QProcess::execute(QStringLiteral("heif-enc"), {QStringLiteral("-o"), heic, source}), 0);
    ASSERT_EQ(QProcess::execute(QStringLiteral("avifenc"), {QStringLiteral("-s"), QStringLiteral("10"), source, avif}), 0);
    ASSERT_EQ(QProcess::execute(QStringLiteral("cjxl"), {source, jxl}), 0);
    for (const QString& file : {heic, avif, jxl}) {
        SCOPED_TRACE(file.toStdString());
        const ToolRun run = RunTool({QStringLiteral("info"), file});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        // These are the values the JPEG itself shows, apart from HasThumbData, which is 1 there
        // and 0 here.
        for (const char* line : {"ImageInfo: 100X68*16M\n", "Frames: 1\n", "Make: Canon\n", "Model: Canon EOS 40D\n",
                                 "ExposureTime: 1/160\n", "FocalLength: 135\n", "DTOrigin: 2008-05-30 15:56:01\n",
                                 "Orientation: 1\n", "HasThumbData: 0\n", "HasExifInfo: 1\n"})
            EXPECT_TRUE(run.out.contains(QString::fromLatin1(line))) << line << run.out.toStdString();
    }
}

// Pictures keep their own values unless colour management is asked for.
TEST(ToolColourManage, ConvertsEmbeddedProfilesOnlyWhenAsked)
{
    QTemporaryDir dir;
    QImage patch(16, 8, QImage::Format_RGB32);
    patch.fill(qRgb(200, 60, 40));
    // This only labels the picture; the pixel values stay 200, 60, 40 and now mean Adobe RGB
    // colours.
    patch.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    const QString in = dir.filePath(QStringLiteral("adobe.png"));
    ASSERT_TRUE(patch.save(in, "PNG"));
    const QString plain = dir.filePath(QStringLiteral("plain.bmp"));
    const QString managed = dir.filePath(QStringLiteral("managed.bmp"));
    // The patch has a single colour, so mirroring it changes no pixel, and a difference between
    // the two results can come only from colour management.
    ToolRun run = RunTool({QStringLiteral("effect"), QStringLiteral("HorzMirror"), in, plain});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // The switch stands before the command, as an option of the tool and not of the effect.
    run = RunTool({QStringLiteral("--colour-manage"), QStringLiteral("effect"), QStringLiteral("HorzMirror"), in, managed});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QColor own = QImage(plain).pixelColor(3, 3);
    const QColor srgb = QImage(managed).pixelColor(3, 3);
    EXPECT_EQ(own, QColor(200, 60, 40));
    EXPECT_GT(srgb.red() - own.red(), 10) << "Adobe RGB's red is redder than sRGB's";
    EXPECT_LT(srgb.green(), own.green());
}

TEST(ToolThumbs, PipePlantedInTheThumbnailCacheIsPassedBy)
{
    // A pipe in the cache under the name of a picture's entry: opening it
    // for reading would wait for a writer that never comes.
    for (const char* folder : {"normal", "large"}) {
        SCOPED_TRACE(folder);
        // A new home for each round, so the second folder is tested without anything the first run
        // left in the cache.
        QTemporaryDir home;
        const QString pictures = home.filePath(QStringLiteral("pictures"));
        QDir().mkpath(pictures);
        const QString picture = pictures + QStringLiteral("/r.jpg");
        QImage image(640, 480, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(picture, "JPEG"));
        // XDG_CACHE_HOME is set to home's cache folder below, so this is where the run looks for
        // its entries.
        const QString entries = home.filePath(QStringLiteral("cache/thumbnails/")) + QLatin1String(folder);
        QDir().mkpath(entries);
        // The entry's name is derived from the picture's URI, so it is made with the cache's own
        // functions; under any other name the pipe would not stand in the way.
        const QString entry = entries + QLatin1Char('/') + TThumbnailCache::CacheName(TThumbnailCache::FileUri(picture));
        ASSERT_EQ(mkfifo(QFile::encodeName(entry).constData(), 0600), 0);

        QByteArray out;
        // The limit of 20000 keeps a run stuck on the pipe from blocking the tests; it then shows
        // as a status other than 0.
        const int status = RunProgramWith(QCoreApplication::applicationDirPath() + QStringLiteral("/../src/tool/mirel-tool"),
            {QStringLiteral("thumbs"), QStringLiteral("--cache"), pictures, home.filePath(QStringLiteral("out"))},
            {QStringLiteral("XDG_CACHE_HOME=") + home.filePath(QStringLiteral("cache"))}, 20000, &out);
        ASSERT_EQ(status, 0) << "the tool hung on the pipe (or failed)";
        // The thumbnail must still be made, from the picture itself, and the pipe must not count
        // as a failure.
        EXPECT_EQ(QString::fromUtf8(out).trimmed(), QStringLiteral("1 thumbnails, 0 failed"));
    }
}
