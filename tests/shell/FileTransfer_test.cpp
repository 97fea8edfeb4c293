// Copies and moves into another folder: a move on one file system keeps the
// file itself (a rename), a copy to another file system is whole with the
// original's time and mode, a taken name is asked about and never lost, and
// the rotation marker follows its picture.
#include <memory>
#include <vector>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "shell/AtomicFile.h"
#include "shell/FileTransfer.h"
#include "shell/FileWriteTime.h"
#include "shell/MarkerFile.h"

namespace {

// Gives 0 when the file cannot be read, so a target that is missing does not compare equal to the
// inode noted from a real file.
ino_t inodeOf(const QString& path)
{
    struct stat st { };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// The names in Folder, hidden ones too (a leftover temporary copy).
QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Gives each test two empty sibling folders under one temporary root, thus on one file system. The
// root removes everything when the fixture is destroyed.
class FileTransferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        from = root.filePath(QStringLiteral("from"));
        to = root.filePath(QStringLiteral("to"));
        QDir().mkpath(from);
        QDir().mkpath(to);
    }
    // Writes a file into the source folder and returns its full path. Calling it again with the
    // same name writes the file afresh, which the loop over the clash answers relies on.
    QString picture(const QString& name, const QByteArray& bytes)
    {
        const QString path = from + QLatin1Char('/') + name;
        EXPECT_TRUE(WriteTestFile(path, bytes));
        return path;
    }
    QTemporaryDir root;
    QString from;
    QString to;
};

// A folder on another file system than the temporary folder (/dev/shm is
// a tmpfs on most systems); empty when there is none.
std::unique_ptr<QTemporaryDir> otherVolumeFolder()
{
    for (const char* candidate : {"/dev/shm", "/run/user"}) {
        const QString base = QString::fromLatin1(candidate);
        // A candidate on the same file system is useless here, since a move to it could be a plain
        // rename and the copying path would go untested.
        if (!QFileInfo(base).isWritable() || TFileTransfer::SameFileSystem(base, QDir::tempPath()))
            continue;
        // The caller owns the folder. It is deleted with its contents when the pointer goes, so
        // the pointer has to outlive every use of the path.
        auto dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/mirel-transfer-XXXXXX"));
        if (dir->isValid())
            return dir;
    }
    return nullptr;
}

} // namespace

TEST_F(FileTransferTest, MoveOnOneFileSystemIsARenameAndTakesTheMarker)
{
    const QString a = picture(QStringLiteral("a.jpg"), "AAAA");
    // A marker is a file beside the picture, named after it with a tilde and the rotation: "a.jpg"
    // and "a.jpg~270".
    ASSERT_TRUE(CreateMarkerFile(a + QStringLiteral("~270")));
    // Noted before the move, because afterwards the old path no longer leads to the file.
    const ino_t inode = inodeOf(a);
    const TTransferResult result = TFileTransfer().Transfer(a, to, TTransferKind::Move);
    ASSERT_EQ(result.Status, TTransferResult::Done) << result.Error.toStdString();
    EXPECT_EQ(result.Target, to + QStringLiteral("/a.jpg"));
    EXPECT_EQ(inodeOf(result.Target), inode) << "a move on one file system must not copy";
    EXPECT_TRUE(IsMarkerFile(result.Target + QStringLiteral("~270")));
    // Empty means that both the picture and its marker have left; a marker left behind would show
    // up here.
    EXPECT_EQ(namesIn(from), QStringList());
}

TEST_F(FileTransferTest, CopyAndMoveToAnotherFileSystemAreWholeWithTimeAndMode)
{
    const auto holder = otherVolumeFolder();
    if (!holder)
        GTEST_SKIP() << "no second file system to copy to";
    const QString other = holder->path();
    // The size is 3145745 bytes, 17 more than three whole mebibytes, so a copy working in blocks
    // must also handle a short last one.
    QByteArray bytes(3 * 1024 * 1024 + 17, '\0');
    // The term i * 7 alone repeats every 256 bytes, so all blocks would look alike. Adding i /
    // 4096 shifts each 4096-byte block by one: byte 0 is 0 and byte 4096 is 1. A block that is
    // lost, repeated or swapped with its neighbour therefore shows.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + i / 4096);
    const QString a = picture(QStringLiteral("a.jpg"), bytes);
    // Owner read and write plus read for others makes 0604, an odd mode that a newly created file
    // would hardly get by default, so finding it on the copy means it was carried over.
    ASSERT_TRUE(QFile::setPermissions(a, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    // The last digits are not zero, so a copy that kept the time only roughly would fail the exact
    // comparison.
    ASSERT_TRUE(SetFileWriteTime(a, TFileTime(1400000000123456789)));
    ASSERT_TRUE(CreateMarkerFile(a + QStringLiteral("~90")));

    const TTransferResult copied = TFileTransfer().Transfer(a, other, TTransferKind::Copy);
    ASSERT_EQ(copied.Status, TTransferResult::Done) << copied.Error.toStdString();
    EXPECT_EQ(ReadTestFile(copied.Target), bytes);
    EXPECT_EQ(GetFileWriteTime(copied.Target), TFileTime(1400000000123456789));
    EXPECT_EQ(FilePermissionBits(copied.Target), 0604);
    EXPECT_TRUE(IsMarkerFile(copied.Target + QStringLiteral("~90")));
    // The source is compared as well, with its marker, because a copy must leave both as they
    // were.
    EXPECT_EQ(ReadTestFile(a), bytes) << "a copy changed the original";
    EXPECT_TRUE(IsMarkerFile(a + QStringLiteral("~90")));

    // A subfolder of the second volume: the name a.jpg is free there, although the copy made above
    // still holds it one level up, and the move still crosses file systems.
    const QString moveTo = other + QStringLiteral("/moved");
    QDir().mkpath(moveTo);
    const TTransferResult moved = TFileTransfer().Transfer(a, moveTo, TTransferKind::Move);
    ASSERT_EQ(moved.Status, TTransferResult::Done) << moved.Error.toStdString();
    EXPECT_TRUE(moved.Error.isEmpty());
    EXPECT_EQ(ReadTestFile(moved.Target), bytes);
    EXPECT_EQ(namesIn(from), QStringList()) << "the original and its marker go after a move";
    EXPECT_EQ(namesIn(moveTo), (QStringList{QStringLiteral("a.jpg"), QStringLiteral("a.jpg~90")}));
}

// Each answer to a taken name, for a copy and for a move: nothing is ever
// lost, and Replace also drops the replaced picture's own marker.
TEST_F(FileTransferTest, TakenNamesAreAskedAbout)
{
    // One row of the table: the answer given, the kind of transfer, and what both folders must
    // hold afterwards. TargetNames has to be in the order namesIn returns, sorted by name.
    struct Case {
        TClashAnswer Answer;
        TTransferKind Kind;
        QStringList TargetNames;
        QByteArray TargetBytes; // of to/a.jpg
        bool SourceStays;
    };
    // "a (2).jpg" stands before "a.jpg" because a space sorts before a dot. The source has no
    // marker here, so the ~180 file belongs to the old target: it stays as long as the old picture
    // does and goes when that is replaced.
    const std::vector<Case> cases = {
        {TClashAnswer::Skip, TTransferKind::Move, {"a.jpg", "a.jpg~180"}, "OLD", true},
        {TClashAnswer::KeepBoth, TTransferKind::Copy, {"a (2).jpg", "a.jpg", "a.jpg~180"}, "OLD", true},
        {TClashAnswer::KeepBoth, TTransferKind::Move, {"a (2).jpg", "a.jpg", "a.jpg~180"}, "OLD", false},
        {TClashAnswer::Replace, TTransferKind::Copy, {"a.jpg"}, "NEW", true},
        {TClashAnswer::Replace, TTransferKind::Move, {"a.jpg"}, "NEW", false},
    };
    for (const Case& c : cases) {
        // Packs both enum values into one number, the answer in the tens and the kind in the
        // units, to tell which row failed.
        SCOPED_TRACE(int(c.Answer) * 10 + int(c.Kind));
        // Clears what the previous row left in the target folder. The source needs no clearing, as
        // picture() writes it again.
        for (const QString& name : namesIn(to))
            QFile::remove(to + QLatin1Char('/') + name);
        const QString a = picture(QStringLiteral("a.jpg"), "NEW");
        ASSERT_TRUE(WriteTestFile(to + QStringLiteral("/a.jpg"), "OLD"));
        ASSERT_TRUE(CreateMarkerFile(to + QStringLiteral("/a.jpg~180")));
        TFileTransfer transfer;
        int asked = 0;
        // The callback captures the loop's variables by reference, which holds because transfer
        // lives only for this one round.
        transfer.OnClash = [&](const QString& source, const QString& target) {
            ++asked;
            EXPECT_EQ(source, a);
            EXPECT_EQ(target, to + QStringLiteral("/a.jpg"));
            return c.Answer;
        };
        const TTransferResult result = transfer.Transfer(a, to, c.Kind);
        // Exactly one question: none would mean the clash was settled silently, two that the
        // answer did not settle it.
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(result.Error, QString()) << "a taken name answered is no failure";
        EXPECT_EQ(result.Status, c.Answer == TClashAnswer::Skip ? TTransferResult::Skipped : TTransferResult::Done);
        EXPECT_EQ(namesIn(to), c.TargetNames);
        EXPECT_EQ(ReadTestFile(to + QStringLiteral("/a.jpg")), c.TargetBytes);
        if (c.Answer == TClashAnswer::KeepBoth) {
            EXPECT_EQ(ReadTestFile(to + QStringLiteral("/a (2).jpg")), QByteArray("NEW"));
        }
        // Only a move that went through takes the source away. A skipped move leaves it, as a copy
        // does.
        EXPECT_EQ(QFile::exists(a), c.SourceStays);
    }
}

TEST_F(FileTransferTest, ACopyIntoItsOwnFolderKeepsBothOrNothing)
{
    const QString a = picture(QStringLiteral("a.jpg"), "SELF");
    TFileTransfer transfer;
    // Source and target are the same file here, so carrying out Replace would put the only copy at
    // risk. The transfer reports Skipped and the content stays.
    transfer.OnClash = [](const QString&, const QString&) { return TClashAnswer::Replace; };
    EXPECT_EQ(transfer.Transfer(a, from, TTransferKind::Copy).Status, TTransferResult::Skipped);
    EXPECT_EQ(ReadTestFile(a), QByteArray("SELF"));
    transfer.OnClash = [](const QString&, const QString&) { return TClashAnswer::KeepBoth; };
    const TTransferResult result = transfer.Transfer(a, from, TTransferKind::Copy);
    ASSERT_EQ(result.Status, TTransferResult::Done);
    EXPECT_EQ(namesIn(from), (QStringList{QStringLiteral("a (2).jpg"), QStringLiteral("a.jpg")}));
    // Both a.jpg and a (2).jpg exist by now, so the next number is 3. It goes before the
    // extension.
    EXPECT_EQ(TFileTransfer::FreeName(from, QStringLiteral("a.jpg")), QStringLiteral("a (3).jpg"));
    // No file called noext exists, yet the answer is "noext (2)": numbering starts at 2 and the
    // bare name is not offered. Without an extension the number goes at the end.
    EXPECT_EQ(TFileTransfer::FreeName(from, QStringLiteral("noext")), QStringLiteral("noext (2)"));
}

// Failures leave the original where it was and no partial copy behind.
TEST_F(FileTransferTest, FailuresLeaveTheOriginalAndNoPartialCopy)
{
    const QString a = picture(QStringLiteral("a.jpg"), "KEEP");
    // The folder "nowhere" was never created. The transfer must fail and not make it or use the
    // name for a file.
    const TTransferResult missingFolder =
        TFileTransfer().Transfer(a, root.filePath(QStringLiteral("nowhere")), TTransferKind::Move);
    EXPECT_EQ(missingFolder.Status, TTransferResult::Failed);
    EXPECT_FALSE(missingFolder.Error.isEmpty());
    const TTransferResult missingFile =
        TFileTransfer().Transfer(from + QStringLiteral("/gone.jpg"), to, TTransferKind::Copy);
    EXPECT_EQ(missingFile.Status, TTransferResult::Failed);
    // Something that is no regular file cannot be copied.
    ASSERT_EQ(::mkfifo(QFile::encodeName(from + QStringLiteral("/pipe.jpg")).constData(), 0600), 0);
    // The pipe is sent to another file system because only there does a move have to copy the
    // content. Without a second volume this part is left out and the checks below still run.
    if (const auto holder = otherVolumeFolder()) {
        const QString other = holder->path();
        const TTransferResult pipe = TFileTransfer().Transfer(from + QStringLiteral("/pipe.jpg"), other, TTransferKind::Move);
        EXPECT_EQ(pipe.Status, TTransferResult::Failed);
        // The listing includes hidden and special files, so neither a half-made temporary copy nor
        // a pipe made on the other side would go unseen.
        EXPECT_EQ(namesIn(other), QStringList());
    }
    EXPECT_EQ(ReadTestFile(a), QByteArray("KEEP"));
    EXPECT_EQ(namesIn(to), QStringList());
}

// One transfer moving a folder's pictures one after another, as Move To
// Folder does: each takes its own marker and no other, a taken name found
// by the rename itself is still asked about, and a target folder that goes
// midway fails the rest, each picture staying where it was.
TEST_F(FileTransferTest, ManyPicturesOfOneFolderMoveWithTheirOwnMarkers)
{
    // Each file contains its own name, so the checks below can tell which picture ended up under
    // which name.
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"})
        picture(QString::fromLatin1(name), name);
    ASSERT_TRUE(CreateMarkerFile(from + QStringLiteral("/b.jpg~90")));
    ASSERT_TRUE(CreateMarkerFile(from + QStringLiteral("/d.jpg~180")));
    // The name begins like a marker of c.jpg but has an extra letter at the end, so it must not be
    // taken along with the picture.
    ASSERT_TRUE(WriteTestFile(from + QStringLiteral("/c.jpg~90x"), "not a marker"));
    ASSERT_TRUE(WriteTestFile(to + QStringLiteral("/c.jpg"), "OLD"));
    // One object serves all the moves, so anything it keeps from one call to the next has to stay
    // right for other pictures and for a changed folder.
    TFileTransfer transfer;
    QStringList asked;
    transfer.OnClash = [&](const QString& source, const QString&) {
        // Keeps only the part after the last slash, giving the bare file name.
        asked << source.mid(source.lastIndexOf(QLatin1Char('/')) + 1);
        return TClashAnswer::KeepBoth;
    };
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) {
        SCOPED_TRACE(name);
        const TTransferResult result = transfer.Transfer(from + QLatin1Char('/') + QLatin1String(name), to, TTransferKind::Move);
        EXPECT_EQ(result.Status, TTransferResult::Done) << result.Error.toStdString();
    }
    // Only c.jpg was taken, so the three free names must not have raised a question.
    EXPECT_EQ(asked, QStringList {QStringLiteral("c.jpg")});
    EXPECT_EQ(namesIn(to), (QStringList {QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("b.jpg~90"),
                                          QStringLiteral("c (2).jpg"), QStringLiteral("c.jpg"), QStringLiteral("d.jpg"),
                                          QStringLiteral("d.jpg~180")}));
    // The moved picture is the one that gets the number, while the file that was there first keeps
    // its name and content.
    EXPECT_EQ(ReadTestFile(to + QStringLiteral("/c (2).jpg")), QByteArray("c.jpg"));
    EXPECT_EQ(ReadTestFile(to + QStringLiteral("/c.jpg")), QByteArray("OLD"));
    // The false marker stayed, and e.jpg was deliberately not moved, so that it can serve the last
    // step.
    EXPECT_EQ(namesIn(from), (QStringList {QStringLiteral("c.jpg~90x"), QStringLiteral("e.jpg")}));

    // The folder goes after the same object has already moved files into it, so a check made
    // earlier no longer holds and the next move has to notice.
    ASSERT_TRUE(QDir(to).removeRecursively());
    const TTransferResult gone = transfer.Transfer(from + QStringLiteral("/e.jpg"), to, TTransferKind::Move);
    EXPECT_EQ(gone.Status, TTransferResult::Failed);
    EXPECT_FALSE(gone.Error.isEmpty());
    EXPECT_EQ(ReadTestFile(from + QStringLiteral("/e.jpg")), QByteArray("e.jpg"));
}
