// The trash on disk: the file renamed into files/, its information file in
// info/ with the right Path= and DeletionDate=, names that collide, links
// moved as links, the trash of a second volume, and failures that leave the
// file where it was and nothing in the trash. Deleting for good.
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "common/LockedFolder.h"
#include "shell/Trash.h"

namespace {

// Points HOME and XDG_DATA_HOME into a temporary folder for each test, so that the home trash used
// is home/data/Trash and not the one of the person running the tests. TearDown puts both back,
// also after a test has changed them itself.
class TrashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        oldHome = qgetenv("HOME");
        oldData = qgetenv("XDG_DATA_HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
        QDir().mkpath(home.filePath(QStringLiteral("pictures")));
    }
    void TearDown() override
    {
        qputenv("HOME", oldHome);
        // qgetenv returns a null array for a variable that was not set, which differs from one set
        // to nothing. An unset variable has to be unset again, not left as an empty one.
        if (oldData.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", oldData);
    }
    QString picture(const QString& name) const { return home.filePath(QStringLiteral("pictures/") + name); }
    QString trash() const { return home.filePath(QStringLiteral("data/Trash")); }

    QTemporaryDir home;
    QByteArray oldHome;
    QByteArray oldData;
    // A fixed time handed to MoveToTrash makes the information file predictable to the byte. The
    // one-digit month, day and time parts also show that they are padded with zeros.
    const QDateTime when {QDate(2026, 3, 4), QTime(5, 6, 7)};
};

TEST_F(TrashTest, HomeTrashFolderFollowsTheDataHome)
{
    EXPECT_EQ(HomeTrashFolder(), home.filePath(QStringLiteral("data/Trash")));
    // A relative path is passed over, and the trash falls back to .local/share below HOME, just as
    // when the variable is not set at all.
    qputenv("XDG_DATA_HOME", "relative/is/ignored");
    EXPECT_EQ(HomeTrashFolder(), home.filePath(QStringLiteral(".local/share/Trash")));
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(HomeTrashFolder(), home.filePath(QStringLiteral(".local/share/Trash")));
}

TEST_F(TrashTest, FileGoesToTheHomeTrashWithItsInformation)
{
    // Names with shell and URI characters are recorded percent-encoded.
    const struct {
        const char* name;
        // The form expected in Path=. A semicolon becomes %3B and a space %20, the percent sign
        // itself %25, and the two UTF-8 bytes of é become %C3%A9, while dashes and dots stay.
        const char* encoded;
    } cases[] = {
        {"photo.jpg", "photo.jpg"},
        {"a;rm -rf x.jpg", "a%3Brm%20-rf%20x.jpg"},
        {"$(x)%.jpg", "%24%28x%29%25.jpg"},
        {"caf\xc3\xa9.png", "caf%C3%A9.png"},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteTestFile(picture(name), "picture bytes"));
        const TTrashResult result = MoveToTrash(picture(name), when);
        ASSERT_TRUE(result.Ok) << result.Error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(picture(name)));
        // The names differ from each other, so each is free in the trash and is kept without a
        // number.
        EXPECT_EQ(result.TrashedFile, trash() + QStringLiteral("/files/") + name);
        EXPECT_EQ(ReadTestFile(result.TrashedFile), QByteArray("picture bytes"));
        EXPECT_EQ(result.InfoFile, trash() + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"));
        // Compares the whole file, so an extra line or another order would fail. The slash is
        // excluded from the encoding because it separates the folders of the path.
        EXPECT_EQ(ReadTestFile(result.InfoFile),
            "[Trash Info]\nPath=" + QFile::encodeName(home.path()).toPercentEncoding("/") + "/pictures/" + c.encoded
                + "\nDeletionDate=2026-03-04T05:06:07\n");
    }
    struct stat st { };
    ASSERT_EQ(::stat(QFile::encodeName(trash()).constData(), &st), 0);
    // The trash folder did not exist before, so its mode is the one MoveToTrash gave it.
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "the trash made here is the user's alone";
}

TEST_F(TrashTest, SameNamesGetNumberedNamesAndKeepTheirPaths)
{
    // Files of the same name need different folders, hence the subfolder.
    QDir().mkpath(home.filePath(QStringLiteral("pictures/other")));
    ASSERT_TRUE(WriteTestFile(picture(QStringLiteral("a.jpg")), "first"));
    ASSERT_TRUE(WriteTestFile(picture(QStringLiteral("other/a.jpg")), "second"));
    ASSERT_TRUE(WriteTestFile(picture(QStringLiteral("noext")), "third"));
    ASSERT_TRUE(WriteTestFile(picture(QStringLiteral("other/noext")), "fourth"));
    ASSERT_TRUE(MoveToTrash(picture(QStringLiteral("a.jpg")), when).Ok);
    const TTrashResult second = MoveToTrash(picture(QStringLiteral("other/a.jpg")), when);
    ASSERT_TRUE(second.Ok);
    // The number goes before the extension and counts from 2, so the second a.jpg becomes a.2.jpg.
    // Without an extension it goes at the end, as in noext.2 below.
    EXPECT_EQ(QFileInfo(second.TrashedFile).fileName(), QStringLiteral("a.2.jpg"));
    EXPECT_EQ(ReadTestFile(trash() + QStringLiteral("/files/a.jpg")), QByteArray("first"));
    EXPECT_EQ(ReadTestFile(second.TrashedFile), QByteArray("second"));
    // The information keeps the original path with the original name. The number exists only in
    // the trash, and the way back does not depend on it.
    EXPECT_TRUE(ReadTestFile(second.InfoFile).contains("/pictures/other/a.jpg\n"));
    ASSERT_TRUE(MoveToTrash(picture(QStringLiteral("noext")), when).Ok);
    const TTrashResult fourth = MoveToTrash(picture(QStringLiteral("other/noext")), when);
    ASSERT_TRUE(fourth.Ok);
    EXPECT_EQ(QFileInfo(fourth.TrashedFile).fileName(), QStringLiteral("noext.2"));
}

TEST_F(TrashTest, ManySameNamesStillFindAPlace)
{
    // Both folders are made beforehand and only info/ is filled, so the names are taken by their
    // information files alone while files/ is empty.
    QDir().mkpath(trash() + QStringLiteral("/info"));
    QDir().mkpath(trash() + QStringLiteral("/files"));
    // A hundred and more earlier pictures of that name.
    WriteTestFile(trash() + QStringLiteral("/info/IMG.JPG.trashinfo"), "x");
    // Together with the plain name this takes 120 names, IMG.2.JPG up to IMG.120.JPG, so trying a
    // few numbers is not enough.
    for (int i = 2; i <= 120; ++i)
        WriteTestFile(trash() + QStringLiteral("/info/IMG.%1.JPG.trashinfo").arg(i), "x");
    ASSERT_TRUE(WriteTestFile(picture(QStringLiteral("IMG.JPG")), "newest"));
    const TTrashResult result = MoveToTrash(picture(QStringLiteral("IMG.JPG")), when);
    ASSERT_TRUE(result.Ok) << result.Error.toStdString();
    EXPECT_EQ(ReadTestFile(result.TrashedFile), QByteArray("newest"));
    // Only the start and the end of the name are checked, which leaves open what is put in between
    // once the low numbers are gone.
    EXPECT_TRUE(QFileInfo(result.TrashedFile).fileName().startsWith(QStringLiteral("IMG.")));
    EXPECT_TRUE(QFileInfo(result.TrashedFile).fileName().endsWith(QStringLiteral(".JPG")));
    // A file and its information belong together by name alone, so whatever name was chosen has to
    // be the same in both folders.
    EXPECT_EQ(QFileInfo(result.InfoFile).fileName(), QFileInfo(result.TrashedFile).fileName() + ".trashinfo");
}

TEST_F(TrashTest, RelativeNamesAndLinkedFoldersAreResolved)
{
    ASSERT_TRUE(WriteTestFile(picture(QStringLiteral("b.jpg")), "b"));
    ASSERT_TRUE(QFile::link(home.filePath(QStringLiteral("pictures")), home.filePath(QStringLiteral("linked"))));
    const TTrashResult result = MoveToTrash(home.filePath(QStringLiteral("linked/b.jpg")), when);
    ASSERT_TRUE(result.Ok) << result.Error.toStdString();
    const QByteArray realFolder
        = QFile::encodeName(QFileInfo(home.filePath(QStringLiteral("pictures"))).canonicalFilePath());
    // The recorded path goes through the real folder and not through "linked", so it stays right
    // when the link is removed. The expected value is made canonical too, since the temporary
    // folder may itself lie behind a link.
    EXPECT_TRUE(ReadTestFile(result.InfoFile).contains("Path=" + realFolder.toPercentEncoding("/") + "/b.jpg\n"));
}

TEST_F(TrashTest, ALinkIsTrashedItselfNotItsTarget)
{
    ASSERT_TRUE(WriteTestFile(picture(QStringLiteral("target.jpg")), "kept"));
    ASSERT_TRUE(QFile::link(picture(QStringLiteral("target.jpg")), picture(QStringLiteral("link.jpg"))));
    const TTrashResult result = MoveToTrash(picture(QStringLiteral("link.jpg")), when);
    ASSERT_TRUE(result.Ok);
    // isSymLink looks at the trashed entry itself, so this fails if a copy of the picture was put
    // there in place of the link.
    EXPECT_TRUE(QFileInfo(result.TrashedFile).isSymLink());
    EXPECT_EQ(ReadTestFile(picture(QStringLiteral("target.jpg"))), QByteArray("kept"));
}

TEST_F(TrashTest, AFailedTrashLeavesTheFileAndNoTrashEntry)
{
    ASSERT_TRUE(WriteTestFile(picture(QStringLiteral("stuck.jpg")), "stuck"));
    // Only the folder of the picture is locked. The trash lies under home/data and can still be
    // written, so an entry could be begun there before the file refuses to move, and it must not
    // remain.
    TLockedFolder lock(home.filePath(QStringLiteral("pictures")));
    if (!lock.Ok())
        GTEST_SKIP() << "the folder cannot be locked here";
    const TTrashResult result = MoveToTrash(picture(QStringLiteral("stuck.jpg")), when);
    EXPECT_FALSE(result.Ok);
    EXPECT_FALSE(result.Error.isEmpty());
    EXPECT_EQ(ReadTestFile(picture(QStringLiteral("stuck.jpg"))), QByteArray("stuck"));
    // Hidden names are listed as well, so a temporary file with a leading dot would also count as
    // something left behind.
    EXPECT_TRUE(QDir(trash() + QStringLiteral("/info")).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(QDir(trash() + QStringLiteral("/files"))
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                    .isEmpty());
}

TEST_F(TrashTest, AMissingFileFails)
{
    const TTrashResult result = MoveToTrash(picture(QStringLiteral("none.jpg")), when);
    EXPECT_FALSE(result.Ok);
    EXPECT_FALSE(result.Error.isEmpty());
}

// A file on another volume goes to that volume's own trash, by rename, with
// its path relative to the volume's top. /dev/shm is such a volume where it
// is a file system of its own.
TEST_F(TrashTest, AFileOnAnotherVolumeGoesToThatVolumesTrash)
{
    struct stat shm { };
    struct stat here { };
    // Needs /dev/shm to exist, to be on another device than the home folder and to be writable;
    // otherwise this would only test the home trash again.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(QFile::encodeName(home.path()).constData(), &here) != 0
        || shm.st_dev == here.st_dev || ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second volume to write on";
    struct stat above { };
    // If /dev has the same device number, the volume begins higher up, and its trash would not be
    // in /dev/shm where this test looks.
    if (::stat("/dev", &above) == 0 && above.st_dev == shm.st_dev)
        GTEST_SKIP() << "/dev/shm is not the top of its volume";
    QTemporaryDir folder(QStringLiteral("/dev/shm/mirel-trash-XXXXXX"));
    ASSERT_TRUE(folder.isValid());
    const QString volumeTrash = QStringLiteral("/dev/shm/.Trash-%1").arg(::getuid());
    // This trash lies outside the temporary folders and may already be in use, so the test
    // remembers whether it was there and removes the whole folder at the end only if it was not.
    const bool trashExisted = QFileInfo::exists(volumeTrash);
    const QString file = folder.filePath(QStringLiteral("far away.jpg"));
    ASSERT_TRUE(WriteTestFile(file, "far"));
    const TTrashResult result = MoveToTrash(file, when);
    ASSERT_TRUE(result.Ok) << result.Error.toStdString();
    EXPECT_TRUE(result.TrashedFile.startsWith(volumeTrash + QStringLiteral("/files/")));
    EXPECT_EQ(ReadTestFile(result.TrashedFile), QByteArray("far"));
    // The path starts at the top of the volume, without a leading slash and without /dev/shm: the
    // temporary folder's name followed by far%20away.jpg.
    const QByteArray relative = QFile::encodeName(QFileInfo(folder.path()).fileName()) + "/far%20away.jpg";
    EXPECT_EQ(ReadTestFile(result.InfoFile), "[Trash Info]\nPath=" + relative + "\nDeletionDate=2026-03-04T05:06:07\n");
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("data/Trash/files/far away.jpg"))));
    // The file has left the temporary folder and no destructor will remove it, so both parts are
    // deleted by hand.
    QFile::remove(result.TrashedFile);
    QFile::remove(result.InfoFile);
    if (!trashExisted)
        QDir(volumeTrash).removeRecursively();
}

TEST_F(TrashTest, DeletingForGoodTakesReadOnlyFilesAndFailsInLockedFolders)
{
    const QString file = picture(QStringLiteral("readonly.jpg"));
    ASSERT_TRUE(WriteTestFile(file, "x"));
    // Takes away the write permission of the file alone. On POSIX systems removing a name depends
    // on the permissions of its folder, so deleting still has to work.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    QString error;
    EXPECT_TRUE(DeleteFileForGood(file, &error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(file));

    // The file is made again before the folder is locked, since creating it needs the same write
    // access to the folder as deleting it.
    ASSERT_TRUE(WriteTestFile(file, "y"));
    TLockedFolder lock(home.filePath(QStringLiteral("pictures")));
    if (!lock.Ok())
        GTEST_SKIP() << "the folder cannot be locked here";
    EXPECT_FALSE(DeleteFileForGood(file, &error));
    EXPECT_FALSE(error.isEmpty());
    // After the refusal the file must still be there, so a failure reported with an error text
    // also means that nothing was deleted.
    EXPECT_TRUE(QFileInfo::exists(file));
}

} // namespace
