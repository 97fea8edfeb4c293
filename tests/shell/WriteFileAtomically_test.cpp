// Whole-file writes for saving pictures: a new file gets the umask's mode, an
// existing one is replaced and keeps its mode, a failure leaves the old
// contents and no temporary file.
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "common/LockedFolder.h"
#include "shell/AtomicFile.h"

namespace {

TEST(WriteFileAtomically, NewFilesFollowTheUmask)
{
    QTemporaryDir dir;
    // The mask 027 takes write from the group and everything from others: 0666 without 027 is
    // 0640. It applies to the whole process, so the old one is put back before an assertion can
    // leave the test.
    const mode_t old = ::umask(027);
    QString error;
    const bool ok = WriteFileAtomically(dir.filePath(QStringLiteral("new.jpg")), "new", &error);
    ::umask(old);
    ASSERT_TRUE(ok) << error.toStdString();
    EXPECT_EQ(ReadTestFile(dir.filePath(QStringLiteral("new.jpg"))), QByteArray("new"));
    EXPECT_EQ(FilePermissionBits(dir.filePath(QStringLiteral("new.jpg"))), 0640);
}

TEST(WriteFileAtomically, AnExistingFileIsReplacedAndKeepsItsMode)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("old.bmp"));
    ASSERT_TRUE(WriteFileAtomically(file, "old"));
    // Makes the mode 0604, which a new file would not get under a common umask, so finding it
    // afterwards shows that it was carried over.
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    ASSERT_TRUE(WriteFileAtomically(file, "replaced"));
    EXPECT_EQ(ReadTestFile(file), QByteArray("replaced"));
    EXPECT_EQ(FilePermissionBits(file), 0604);
    // Hidden files are counted too, so a leftover temporary file with a leading dot would be
    // noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(WriteFileAtomically, AFailureKeepsTheOldContents)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("locked")));
    const QString file = dir.filePath(QStringLiteral("locked/kept.jpg"));
    ASSERT_TRUE(WriteFileAtomically(file, "kept"));
    // Locked only after the first write, which needs the folder writable.
    TLockedFolder lock(dir.filePath(QStringLiteral("locked")));
    if (!lock.Ok())
        GTEST_SKIP() << "the folder cannot be locked here";
    QString error;
    EXPECT_FALSE(WriteFileAtomically(file, "lost?", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadTestFile(file), QByteArray("kept"));
    EXPECT_FALSE(WriteFileAtomically(dir.filePath(QStringLiteral("locked/new.jpg")), "new", &error));
    // Still just kept.jpg: neither failed write left a new.jpg or a temporary file.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("locked"))).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

} // namespace
