// The archive plug-in that ships with the program, through the registry:
// levels and members checked against bsdtar, nested archives, reuse of an
// unchanged extraction, clean-up, and archives that try to write elsewhere.
#include <sys/stat.h>
#include <utime.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "archive/Zippers.h"
#include "common/ArchiveFixtures.h"
#include "common/TestSupport.h"

namespace {

class Arkona : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        Root = FDir.path() + QLatin1Char('/');
        const QString plugins = Root + QStringLiteral("plugins/");
        QDir().mkpath(plugins);
        ASSERT_TRUE(QFile::copy(QStringLiteral(MIREL_ARKONA_PATH), plugins + QStringLiteral("Arkona.so")));
        UnZip = Root + QStringLiteral("x/");
        QDir().mkpath(UnZip);
        chmod(QFile::encodeName(UnZip).constData(), 0700);
        Source = Root + QStringLiteral("src");
        MakePictureTree(Source);
        Zippers = std::make_unique<TZippers>();
        Zippers->SetPluginFolder(plugins);
        Zippers->SetUnZipFolder(UnZip);
        ASSERT_GT(Zippers->Count(), 0);
    }

    QString Archive(const QString& name, const QStringList& members = {QStringLiteral("a.jpg"),
                                             QStringLiteral("b.jpg"), QStringLiteral("day1"), QStringLiteral("day2"),
                                             QStringLiteral("notes.txt")})
    {
        const QString path = Root + name;
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(MakeArchive(path, Source, members)) << path.toStdString();
        return path;
    }

    // One level as the plug-in lists it: names as given, folders with "/".
    QStringList Level(const QString& archive, const QString& inner, int* calls = nullptr, bool probe = false,
        bool accept = true)
    {
        int k = -1;
        EXPECT_TRUE(Zippers->FindArchiveType(archive, k));
        QStringList names;
        int count = 0;
        Zippers->EnumZipFiles(k, archive, inner, probe, [&](const QString& name, bool isFolder) {
            ++count;
            names << name.mid(name.lastIndexOf(QLatin1Char('/')) + 1) + (isFolder ? QStringLiteral("/") : QString());
            return accept;
        });
        if (calls)
            *calls = count;
        names.sort();
        return names;
    }

    QStringList FilesBelow(const QString& folder) const
    {
        QStringList files;
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
            QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    }

    QTemporaryDir FDir;
    QString Root, UnZip, Source;
    std::unique_ptr<TZippers> Zippers;
};

TEST_F(Arkona, DefinitionTextListsItsMasks)
{
    QStringList masks;
    for (int i = 0; i < Zippers->Count(); ++i)
        masks << Zippers->GetMask(i);
    for (const char* mask : {"*.zip", "*.7z", "*.tar", "*.tar.gz", "*.tgz", "*.tar.bz2", "*.tar.xz", "*.tar.zst",
             "*.rar", "*.iso", "*.cbz"})
        EXPECT_TRUE(masks.contains(QString::fromUtf8(mask))) << mask;
}

TEST_F(Arkona, LevelsMatchBsdtar)
{
    for (const char* name : {"set.zip", "set.7z", "set.tar", "set.tar.gz", "set.tar.bz2", "set.tar.xz", "set.tar.zst"}) {
        const QString archive = Archive(QString::fromUtf8(name));
        for (const char* inner : {"", "day1", "day1/deep", "day2", "nothing"}) {
            const QStringList expected = BsdtarLevel(archive, QString::fromUtf8(inner));
            EXPECT_EQ(Level(archive, QString::fromUtf8(inner)), expected) << name << " " << inner;
        }
        EXPECT_EQ(Level(archive, QString()),
            QStringList({"a.jpg", "b.jpg", "day1/", "day2/", "notes.txt"}))
            << name;
    }
}

TEST_F(Arkona, FoldersOnlyImpliedByTheirMembersAreListed)
{
    // bsdtar stores only the files named, no entries for their folders.
    const QString archive = Archive(QStringLiteral("flat.zip"), {QStringLiteral("day1/deep/d.jpg")});
    EXPECT_EQ(Level(archive, QString()), QStringList({"day1/"}));
    EXPECT_EQ(Level(archive, QStringLiteral("day1")), QStringList({"deep/"}));
    EXPECT_EQ(Level(archive, QStringLiteral("day1/deep/")), QStringList({"d.jpg"}));
}

TEST_F(Arkona, ProbeStopsAtTheFirstAcceptedEntry)
{
    const QString archive = Archive(QStringLiteral("probe.zip"));
    int calls = 0;
    Level(archive, QString(), &calls, true, true);
    EXPECT_EQ(calls, 1);
    // Entries not taken do not stop it.
    Level(archive, QString(), &calls, true, false);
    EXPECT_EQ(calls, 5);
    Level(archive, QString(), &calls, false, true);
    EXPECT_EQ(calls, 5);
}

TEST_F(Arkona, ExtractedMembersMatchBsdtar)
{
    for (const char* name : {"m.zip", "m.7z", "m.tar", "m.tar.gz", "m.tar.xz"}) {
        const QString archive = Archive(QString::fromUtf8(name));
        for (const char* member : {"a.jpg", "day1/c.jpg", "day1/deep/d.jpg"}) {
            const QString file = Zippers->ResolvePath(archive + QLatin1Char('|') + QString::fromUtf8(member));
            const QString bare = QString::fromUtf8(member).section(QLatin1Char('/'), -1);
            EXPECT_EQ(file, UnZip + bare) << name << " " << member;
            const QByteArray expected = BsdtarMember(archive, QString::fromUtf8(member));
            EXPECT_FALSE(expected.isEmpty());
            EXPECT_EQ(ReadTestFile(file), expected) << name << " " << member;
            EXPECT_EQ(QFileInfo(file).permissions() & (QFile::ReadOther | QFile::WriteOther), 0);
        }
    }
    // A folder, or a member that is not there, is no file.
    const QString archive = Root + QStringLiteral("m.zip");
    EXPECT_EQ(Zippers->ResolvePath(archive + QStringLiteral("|day1")), archive + QStringLiteral("|day1"));
    EXPECT_EQ(Zippers->ResolvePath(archive + QStringLiteral("|none.jpg")), archive + QStringLiteral("|none.jpg"));
}

TEST_F(Arkona, NestedArchiveIsExtractedOnceAndReused)
{
    const QString inner = Archive(QStringLiteral("src/inner/b.zip"), {QStringLiteral("day1"), QStringLiteral("a.jpg")});
    const QString outer = Archive(QStringLiteral("outer.zip"), {QStringLiteral("inner/b.zip"), QStringLiteral("b.jpg")});
    const QString path = outer + QStringLiteral("|inner/b.zip|day1/c.jpg");
    const QString file = Zippers->ResolvePath(path);
    EXPECT_EQ(file, UnZip + QStringLiteral("inner/b.zip/c.jpg"));
    EXPECT_TRUE(QFileInfo(UnZip + QStringLiteral("inner/b.zip/b.zip")).isFile());
    EXPECT_EQ(ReadTestFile(file), BsdtarMember(inner, QStringLiteral("day1/c.jpg")));
    EXPECT_EQ(Zippers->ExtractionCount(), 2);
    EXPECT_EQ(Zippers->InfoCount(), 2);

    // Unchanged: nothing extracted again.
    EXPECT_EQ(Zippers->ResolvePath(path), file);
    EXPECT_EQ(Zippers->ExtractionCount(), 2);

    // A changed extracted file is extracted again, the nested archive is not.
    WriteTestFile(file, "changed");
    EXPECT_EQ(Zippers->ResolvePath(path), file);
    EXPECT_EQ(Zippers->ExtractionCount(), 3);
    EXPECT_EQ(ReadTestFile(file), BsdtarMember(inner, QStringLiteral("day1/c.jpg")));

    // A level of the nested archive through the extracted copy.
    EXPECT_EQ(Level(UnZip + QStringLiteral("inner/b.zip/b.zip"), QString()), QStringList({"a.jpg", "day1/"}));

    // Recognition stops at a member that is no archive; followed by more
    // members, it went into a folder of its own.
    EXPECT_EQ(Zippers->ResolvePath(outer + QStringLiteral("|b.jpg|x.jpg")), UnZip + QStringLiteral("b.jpg/b.jpg"));
}

TEST_F(Arkona, CleanUpRemovesEveryExtractedFileAndTheEmptyFolders)
{
    Archive(QStringLiteral("src/inner/b.zip"), {QStringLiteral("day1")});
    const QString outer = Archive(QStringLiteral("outer.zip"), {QStringLiteral("inner/b.zip"), QStringLiteral("a.jpg")});
    EXPECT_TRUE(QFileInfo(Zippers->ResolvePath(outer + QStringLiteral("|inner/b.zip|day1/deep/d.jpg"))).isFile());
    EXPECT_TRUE(QFileInfo(Zippers->ResolvePath(outer + QStringLiteral("|a.jpg"))).isFile());
    WriteTestFile(UnZip + QStringLiteral("other/kept.txt"), "not ours");
    Zippers.reset();
    EXPECT_TRUE(QFileInfo(UnZip).isDir());
    EXPECT_EQ(FilesBelow(UnZip), QStringList({UnZip + QStringLiteral("other"), UnZip + QStringLiteral("other/kept.txt")}));
}

TEST_F(Arkona, TwoArchivesHoldingTheSamePictureShareItsTarget)
{
    const QString first = Archive(QStringLiteral("one.zip"), {QStringLiteral("a.jpg")});
    WriteTestFile(Root + QStringLiteral("other/sub/a.jpg"), "the other a.jpg");
    const QString second = Root + QStringLiteral("two.zip");
    ASSERT_TRUE(MakeArchive(second, Root + QStringLiteral("other"), {QStringLiteral("sub/a.jpg")}));
    EXPECT_EQ(Zippers->ResolvePath(first + QStringLiteral("|a.jpg")), UnZip + QStringLiteral("a.jpg"));
    EXPECT_EQ(Zippers->ResolvePath(second + QStringLiteral("|sub/a.jpg")), UnZip + QStringLiteral("a.jpg"));
    EXPECT_EQ(ReadTestFile(UnZip + QStringLiteral("a.jpg")), QByteArray("the other a.jpg"));
    EXPECT_EQ(Zippers->InfoCount(), 2);
    // The first archive's record no longer matches the file: extracted again.
    EXPECT_EQ(Zippers->ResolvePath(first + QStringLiteral("|a.jpg")), UnZip + QStringLiteral("a.jpg"));
    EXPECT_EQ(ReadTestFile(UnZip + QStringLiteral("a.jpg")), BsdtarMember(first, QStringLiteral("a.jpg")));
    EXPECT_EQ(Zippers->ExtractionCount(), 3);
}

TEST_F(Arkona, NestedArchiveBesideAFileOfItsNameGetsACounter)
{
    Archive(QStringLiteral("src/b.zip"), {QStringLiteral("a.jpg")});
    const QString outer = Archive(QStringLiteral("outer.zip"), {QStringLiteral("b.zip")});
    WriteTestFile(UnZip + QStringLiteral("b.zip"), "a file in the way");
    EXPECT_EQ(Zippers->ResolvePath(outer + QStringLiteral("|b.zip|a.jpg")), UnZip + QStringLiteral("b.zip~0/a.jpg"));
    EXPECT_TRUE(QFileInfo(UnZip + QStringLiteral("b.zip~0/b.zip")).isFile());
    WriteTestFile(UnZip + QStringLiteral("b.zip~0x"), "unrelated");
    EXPECT_EQ(ReadTestFile(UnZip + QStringLiteral("b.zip")), QByteArray("a file in the way"));
}

struct HostileCase {
    const char* Kind;
    const char* Member; // relative to the outside folder when it starts with "@"
};

class ArkonaHostile : public Arkona, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(ArkonaHostile, NothingLandsOutsideTheExtractionFolder)
{
    const QString outside = Root + QStringLiteral("outside/");
    QDir().mkpath(outside);
    const QString archive = Root + QStringLiteral("evil.") + (QString::fromUtf8(GetParam().Kind).startsWith("zip") ? "zip" : "tar");
    ASSERT_TRUE(MakeHostileArchive(QString::fromUtf8(GetParam().Kind), archive, outside + QStringLiteral("evil.jpg")));
    QString member = QString::fromUtf8(GetParam().Member);
    if (member.startsWith(QLatin1Char('@')))
        member = outside + member.mid(1);

    // The level shows only the harmless member (and, for the link, nothing of the link).
    QStringList level = Level(archive, QString());
    level.removeAll(QStringLiteral("link/"));
    EXPECT_EQ(level, QStringList({"good.jpg"}));

    // Neither the registry nor the plug-in itself extracts the member.
    const QString path = archive + QLatin1Char('|') + member;
    EXPECT_EQ(Zippers->ResolvePath(path), path);
    int k = -1;
    ASSERT_TRUE(Zippers->FindArchiveType(archive, k));
    EXPECT_EQ(Zippers->GetZipper(k)->UnZipFile(archive.toUtf8().constData(), member.toUtf8().constData(),
                  UnZip.toUtf8().constData()),
        0);
    EXPECT_TRUE(FilesBelow(outside).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Root + QStringLiteral("evil.jpg")));
    for (const QString& file : FilesBelow(UnZip))
        EXPECT_FALSE(file.endsWith(QStringLiteral("evil.jpg")) || file.endsWith(QStringLiteral("huge.jpg"))
            || file.endsWith(QStringLiteral(".part")))
            << file.toStdString();
    // The harmless member still comes out.
    EXPECT_EQ(ReadTestFile(Zippers->ResolvePath(archive + QStringLiteral("|good.jpg"))), QByteArray("\xff\xd8\xff\xd9"));
}

INSTANTIATE_TEST_SUITE_P(Cases, ArkonaHostile,
    ::testing::Values(HostileCase {"zip-parent", "../evil.jpg"}, HostileCase {"zip-parent", "sub/../../evil.jpg"},
        HostileCase {"tar-absolute", "@evil.jpg"}, HostileCase {"tar-link", "link/evil.jpg"},
        HostileCase {"tar-link", "link"}, HostileCase {"tar-link", "device.jpg"},
        HostileCase {"tar-huge", "huge.jpg"}),
    [](const ::testing::TestParamInfo<HostileCase>& info) {
        QString name = QString::fromUtf8(info.param.Kind) + QLatin1Char('_') + QString::fromUtf8(info.param.Member);
        for (QChar& c : name) {
            if (!c.isLetterOrNumber())
                c = QLatin1Char('_');
        }
        return name.toStdString() + std::to_string(info.index);
    });

TEST_F(Arkona, LinkPlantedInTheExtractionFolderIsNotFollowed)
{
    Archive(QStringLiteral("src/sub/b.zip"), {QStringLiteral("a.jpg")});
    const QString outer = Archive(QStringLiteral("outer.zip"), {QStringLiteral("sub/b.zip")});
    const QString outside = Root + QStringLiteral("outside");
    QDir().mkpath(outside);
    ASSERT_TRUE(QFile::link(outside, UnZip + QStringLiteral("sub")));
    const QString path = outer + QStringLiteral("|sub/b.zip|a.jpg");
    EXPECT_EQ(Zippers->ResolvePath(path), path);
    EXPECT_TRUE(FilesBelow(outside).isEmpty());
}

} // namespace
