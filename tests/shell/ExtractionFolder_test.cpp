/*
 * Runs PrepareExtractionFolder and TExtractionFolder against real temporary folders and checks
 * what is on disk afterwards. The first tests cover the shared base folder: its private mode, its
 * reuse, and the fallback to another name when the wanted one is a link, a file or someone else's
 * folder. The later ones cover the per-instance folders inside that base, which go when their
 * object is destroyed and are cleared by the next instance when the owning process was killed.
 * That last case needs a real child process, a pipe to learn its folder and a fixed order of kill,
 * wait and restart.
 */
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "shell/ExtractionFolder.h"

namespace {

// Uses lstat, so a link reports itself and not the folder it points to. The struct starts zeroed,
// so a missing path gives mode 0 and fails the S_ISDIR checks.
mode_t modeOf(const QString& path)
{
    struct stat st {};
    lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode;
}

} // namespace

TEST(ExtractionFolder, MadePrivateUnderTheTemporaryFolder)
{
    QTemporaryDir tmp;
    const QString folder = PrepareExtractionFolder(tmp.path());
    EXPECT_EQ(folder, tmp.path() + QStringLiteral("/~Mirel/"));
    EXPECT_TRUE(S_ISDIR(modeOf(folder)));
    EXPECT_EQ(modeOf(folder) & 0777, 0700u);
    EXPECT_EQ(PrepareExtractionFolder(tmp.path()), folder) << "an existing private folder is reused";
}

TEST(ExtractionFolder, OpenFolderIsClosedAgain)
{
    QTemporaryDir tmp;
    const QString wanted = tmp.path() + QStringLiteral("/~Mirel");
    QDir().mkdir(wanted);
    // Sets the mode apart from mkdir, because the umask would cut the mode of a new folder but
    // does not touch chmod.
    chmod(QFile::encodeName(wanted).constData(), 0777);
    EXPECT_EQ(PrepareExtractionFolder(tmp.path()), wanted + QLatin1Char('/'));
    EXPECT_EQ(modeOf(wanted) & 0777, 0700u);
}

TEST(ExtractionFolder, PlantedLinkOrFileIsNotUsed)
{
    const char* kinds[] = {"link", "file"};
    for (const char* kind : kinds) {
        // Both folders are made anew for each kind, so the name planted for "link" is not there
        // for "file".
        QTemporaryDir tmp;
        QTemporaryDir elsewhere;
        const QString wanted = tmp.path() + QStringLiteral("/~Mirel");
        if (QByteArray(kind) == "link")
            QFile::link(elsewhere.path(), wanted);
        else {
            QFile f(wanted);
            f.open(QIODevice::WriteOnly);
        }
        const QString folder = PrepareExtractionFolder(tmp.path());
        ASSERT_FALSE(folder.isEmpty()) << kind;
        EXPECT_NE(folder, wanted + QLatin1Char('/')) << kind;
        // The substitute keeps the wanted name as its prefix and adds a dash and more, still under
        // the same parent.
        EXPECT_TRUE(folder.startsWith(tmp.path() + QStringLiteral("/~Mirel-"))) << kind;
        EXPECT_TRUE(S_ISDIR(modeOf(folder))) << kind;
        EXPECT_EQ(modeOf(folder) & 0777, 0700u) << kind;
    }
}

TEST(ExtractionFolder, FolderOfAnotherUserIsNotUsed)
{
    // Only root may hand a folder to another owner, so an ordinary user skips this test.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give a folder away";
    QTemporaryDir tmp;
    const QString wanted = tmp.path() + QStringLiteral("/~Mirel");
    QDir().mkdir(wanted);
    ASSERT_EQ(chown(QFile::encodeName(wanted).constData(), 65534, 65534), 0);
    const QString folder = PrepareExtractionFolder(tmp.path());
    EXPECT_NE(folder, wanted + QLatin1Char('/'));
    EXPECT_FALSE(folder.isEmpty());
}

namespace {

// Lists hidden names such as ".new-qwerty" and, through QDir::System, dangling links too. The
// sorting lets callers compare whole lists.
QStringList entriesOf(const QString& folder)
{
    QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    entries.sort();
    return entries;
}

} // namespace

TEST(ExtractionFolder, EachInstanceHasItsOwnFolderAndRemovesIt)
{
    QTemporaryDir tmp;
    const QString base = tmp.path() + QStringLiteral("/~Mirel/");
    QString firstPath;
    {
        TExtractionFolder first(tmp.path());
        firstPath = first.Path();
        // The process id is part of the name: process 123 gets a folder beginning with "run-123-".
        // The part after it has to differ, since two instances here share one process.
        ASSERT_TRUE(firstPath.startsWith(base + QStringLiteral("run-%1-").arg(getpid()))) << firstPath.toStdString();
        EXPECT_TRUE(firstPath.endsWith(QLatin1Char('/')));
        EXPECT_EQ(modeOf(firstPath) & 0777, 0700u);
        ASSERT_TRUE(QFile(firstPath + QStringLiteral("a.jpg")).open(QIODevice::WriteOnly));
        {
            // A second instance leaves the first one's folder alone.
            TExtractionFolder second(tmp.path());
            EXPECT_NE(second.Path(), firstPath);
            EXPECT_TRUE(QFileInfo::exists(firstPath + QStringLiteral("a.jpg")));
            EXPECT_EQ(entriesOf(base).size(), 2);
        }
        // Path() ends in a slash, and fileName() of such a path is empty, so the last character is
        // cut first.
        EXPECT_EQ(entriesOf(base), QStringList {QFileInfo(firstPath.chopped(1)).fileName()});
    }
    EXPECT_FALSE(QFileInfo::exists(firstPath));
    EXPECT_TRUE(entriesOf(base).isEmpty());
}

TEST(ExtractionFolder, WhatInstancesThatAreGoneLeftIsRemovedAtStart)
{
    QTemporaryDir tmp;
    const QString base = PrepareExtractionFolder(tmp.path());
    ASSERT_FALSE(base.isEmpty());
    // An instance that was killed: its folder is there, its lock is not.
    QDir().mkpath(base + QStringLiteral("run-4000000-abcdef/sub"));
    // Opening a temporary QFile for writing creates the empty file, and its destructor closes it
    // at the end of the statement.
    QFile(base + QStringLiteral("run-4000000-abcdef/sub/big.jpg")).open(QIODevice::WriteOnly);
    // Files of the time before instances had folders.
    QFile(base + QStringLiteral("old.jpg")).open(QIODevice::WriteOnly);
    QDir().mkpath(base + QStringLiteral("old/inner"));
    // A link is removed, never followed.
    QTemporaryDir elsewhere;
    QFile(elsewhere.path() + QStringLiteral("/keep.jpg")).open(QIODevice::WriteOnly);
    QFile::link(elsewhere.path(), base + QStringLiteral("link"));
    // Another instance making its folder just now.
    QDir().mkpath(base + QStringLiteral(".new-qwerty"));
    // This instance stays alive while the next one starts, so its folder has to survive that
    // cleanup.
    TExtractionFolder running(tmp.path());

    TExtractionFolder starting(tmp.path());
    // Three names may remain: the folder being made and those of the two living instances. The
    // killed run, the old file, the old folder and the link must be gone.
    QStringList expected = {QStringLiteral(".new-qwerty"), QFileInfo(running.Path().chopped(1)).fileName(),
        QFileInfo(starting.Path().chopped(1)).fileName()};
    expected.sort();
    EXPECT_EQ(entriesOf(base), expected);
    EXPECT_TRUE(QFileInfo::exists(elsewhere.path() + QStringLiteral("/keep.jpg")));
}

TEST(ExtractionFolder, FolderOfAKilledProcessIsRemovedByTheNextOne)
{
    QTemporaryDir tmp;
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child leaves only by _exit or by the signal. Returning would run the destructor of its
    // copy of tmp, which would remove the folder the parent is testing.
    if (child == 0) {
        // The child makes its folder, fills it, says where, and waits to be killed.
        close(channel[0]);
        TExtractionFolder mine(tmp.path());
        QFile(mine.Path() + QStringLiteral("member.jpg")).open(QIODevice::WriteOnly);
        // The newline marks the end of the path, because the child keeps its end of the pipe open
        // and the parent would otherwise wait for more.
        const QByteArray path = QFile::encodeName(mine.Path()) + '\n';
        if (write(channel[1], path.constData(), static_cast<size_t>(path.size())) < 0)
            _exit(1);
        for (;;)
            pause();
    }
    // With the parent's own write end closed, read returns 0 if the child dies early, and the loop
    // ends instead of hanging.
    close(channel[1]);
    QByteArray path;
    char c = 0;
    while (read(channel[0], &c, 1) == 1 && c != '\n')
        path += c;
    close(channel[0]);
    ASSERT_FALSE(path.isEmpty());
    const QString childFolder = QFile::decodeName(path);
    EXPECT_TRUE(QFileInfo::exists(childFolder + QStringLiteral("member.jpg")));
    {
        // While it runs, its folder stays.
        TExtractionFolder next(tmp.path());
        EXPECT_TRUE(QFileInfo::exists(childFolder + QStringLiteral("member.jpg")));
    }
    kill(child, SIGKILL);
    int status = 0;
    // Waiting makes sure the process has ended and its descriptors are closed before the next
    // instance looks at the folder.
    waitpid(child, &status, 0);
    TExtractionFolder next(tmp.path());
    EXPECT_FALSE(QFileInfo::exists(childFolder));
    EXPECT_EQ(entriesOf(tmp.path() + QStringLiteral("/~Mirel")), QStringList {QFileInfo(next.Path().chopped(1)).fileName()});
}
