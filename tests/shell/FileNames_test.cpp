// Names that are not UTF-8 keep their bytes through the program's strings,
// show as replacement characters, and lead to their files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "shell/DirReader.h"
#include "shell/FileAccess.h"
#include "shell/FileNames.h"

TEST(FileNames, EveryByteStringComesBackAsItWas)
{
    // The cases mix valid UTF-8 with bytes that are not. U+1F480 is the UTF-16 pair D83D DC80, and
    // the bytes ED B2 80 would decode to a lone DC80, so both test that a low surrogate in a
    // string is turned back into the right bytes.
    const QByteArray cases[] = {
        QByteArray("plain.jpg"),
        QByteArray("lat\xe9.jpg"),                  // Latin-1
        QByteArray("\xff\xfe\x80"),                 // never valid
        QByteArray("caf\xc3\xa9 \xe2\x82\xac.png"), // valid UTF-8
        QByteArray("\xf0\x9f\x92\x80.gif"),         // U+1F480, whose low surrogate lies in the kept range
        QByteArray("cut\xe2\x82"),                  // a sequence cut short
        QByteArray("\xed\xb2\x80"),                 // an encoded surrogate is not UTF-8
        QByteArray("\xc0\xaf"),                     // an overlong slash
    };
    for (const QByteArray& bytes : cases) {
        const QString name = DecodeFileName(bytes);
        EXPECT_EQ(EncodeFileName(name), bytes) << bytes.toHex().constData();
    }
}

TEST(FileNames, ValidNamesAreQtsOwnAndOthersShowReplacementCharacters)
{
    const QByteArray valid("caf\xc3\xa9 \xf0\x9f\x92\x80.png");
    // For valid UTF-8 the result must equal Qt's own, so that such names can be mixed with paths
    // that come from Qt.
    EXPECT_EQ(DecodeFileName(valid), QFile::decodeName(valid));
    EXPECT_FALSE(HasRawBytes(DecodeFileName(valid)));
    EXPECT_EQ(DisplayFileName(DecodeFileName(valid)), QString::fromUtf8(valid));

    const QString latin = DecodeFileName(QByteArray("lat\xe9.jpg"));
    EXPECT_TRUE(HasRawBytes(latin));
    // The decoded string still carries the byte E9. Had it become U+FFFD at once, names differing
    // only in their bad bytes would be the same string and could not be encoded back.
    EXPECT_NE(latin, QString::fromUtf8("lat\xEF\xBF\xBD.jpg")) << "kept apart from a real U+FFFD";
    EXPECT_EQ(DisplayFileName(latin), QString::fromUtf8("lat\xEF\xBF\xBD.jpg"));
}

TEST(FileNames, FilesAndFoldersWithSuchNamesAreListedAndOpened)
{
    QTemporaryDir temp;
    // Declared after temp and therefore destroyed before it, while the folder still exists.
    const TByteNamesCleaner cleaner(temp.path());
    // The paths below are joined as bytes and given to the system calls directly, so the files get
    // the byte E9 without passing through the functions under test.
    const QByteArray base = QFile::encodeName(temp.path());
    ASSERT_EQ(::mkdir((base + "/d\xe9").constData(), 0755), 0);
    const int fd = ::open((base + "/d\xe9/lat\xe9.jpg").constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "12345", 5), 5);
    ::close(fd);

    QStringList folders;
    ASSERT_TRUE(ReadDirEntries(temp.path(), false, [&](const TDirEntry& e) {
        folders << e.Name;
        return true;
    }));
    // Asserted, not just expected, because folders[0] is read next and must exist.
    ASSERT_EQ(folders.size(), 1);
    EXPECT_EQ(EncodeFileName(folders[0]), QByteArray("d\xe9"));
    const QString folder = temp.path() + QLatin1Char('/') + folders[0] + QLatin1Char('/');
    QStringList files;
    ASSERT_TRUE(ReadDirEntries(folder, false, [&](const TDirEntry& e) {
        files << e.Name;
        return true;
    }));
    ASSERT_EQ(files.size(), 1);
    // Both parts come from the directory reader, so this path proves that listed names lead back
    // to the file when joined.
    const QString path = folder + files[0];
    EXPECT_EQ(StatFile(folder).Kind, TFileKind::Folder);
    EXPECT_TRUE(IsRegularFile(path));
    EXPECT_EQ(StatFile(path).Size, 5);
    QFile file;
    ASSERT_TRUE(OpenRegularFile(path, file));
    EXPECT_EQ(file.readAll(), QByteArray("12345"));
}

TEST(FileAccess, OnlyRegularFilesOpenAndPipesDoNotBlock)
{
    QTemporaryDir temp;
    const QString pipe = temp.filePath(QStringLiteral("pipe.jpg"));
    // Nobody writes to this pipe, so a plain blocking open for reading would wait forever and hang
    // the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QFile file;
    EXPECT_FALSE(OpenRegularFile(pipe, file));
    EXPECT_FALSE(OpenRegularFile(temp.path(), file));
    EXPECT_FALSE(OpenRegularFile(temp.filePath(QStringLiteral("missing")), file));
    EXPECT_EQ(StatFile(pipe).Kind, TFileKind::Other);
    EXPECT_EQ(StatFile(temp.filePath(QStringLiteral("missing"))).Kind, TFileKind::Missing);
    // The same QFile went through three refusals and must not be left open by any of them.
    EXPECT_FALSE(file.isOpen());
}

TEST(FileAccess, WholeFilesAreWrittenButNeverThroughALink)
{
    QTemporaryDir temp;
    const QString target = temp.filePath(QStringLiteral("target"));
    const QString link = temp.filePath(QStringLiteral("link"));
    ASSERT_TRUE(WriteWholeFile(target, QByteArray("old content")));
    // The second text is shorter on purpose: writing over the first without cutting it would leave
    // "new content".
    ASSERT_TRUE(WriteWholeFile(target, QByteArray("new")));
    QFile file;
    ASSERT_TRUE(OpenRegularFile(target, file));
    EXPECT_EQ(file.readAll(), QByteArray("new"));
    // Closed so that the same object can be opened again below.
    file.close();
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    EXPECT_FALSE(WriteWholeFile(link, QByteArray("through the link")));
    // Read through the real name, which shows that the refused write did not reach the file behind
    // the link either.
    ASSERT_TRUE(OpenRegularFile(target, file));
    EXPECT_EQ(file.readAll(), QByteArray("new"));
}
