#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "shell/ExtractionFolder.h"

namespace {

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
    chmod(QFile::encodeName(wanted).constData(), 0777);
    EXPECT_EQ(PrepareExtractionFolder(tmp.path()), wanted + QLatin1Char('/'));
    EXPECT_EQ(modeOf(wanted) & 0777, 0700u);
}

TEST(ExtractionFolder, PlantedLinkOrFileIsNotUsed)
{
    const char* kinds[] = {"link", "file"};
    for (const char* kind : kinds) {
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
        EXPECT_TRUE(folder.startsWith(tmp.path() + QStringLiteral("/~Mirel-"))) << kind;
        EXPECT_TRUE(S_ISDIR(modeOf(folder))) << kind;
        EXPECT_EQ(modeOf(folder) & 0777, 0700u) << kind;
    }
}

TEST(ExtractionFolder, FolderOfAnotherUserIsNotUsed)
{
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
