// The archive plug-in that ships with the program, through the registry:
// levels and members checked against bsdtar, nested archives, reuse of an
// unchanged extraction, clean-up, and archives that try to write elsewhere.
#include <clocale>
#include <sys/stat.h>
#include <utime.h>

#include <atomic>
#include <chrono>
#include <thread>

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

// Gives each test a temporary root with the plug-in in plugins/, the extraction folder x/ and a
// source tree src/, plus a registry of its own. Extraction counts therefore start at zero in each
// test.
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
        // mkpath leaves the mode to the umask; this sets it to owner access alone.
        chmod(QFile::encodeName(UnZip).constData(), 0700);
        Source = Root + QStringLiteral("src");
        MakePictureTree(Source);
        Zippers = std::make_unique<TZippers>();
        Zippers->SetPluginFolder(plugins);
        Zippers->SetUnZipFolder(UnZip);
        // Count is the number of file masks, so zero means that the plug-in was not loaded.
        ASSERT_GT(Zippers->Count(), 0);
    }

    // Members are paths relative to the source tree. The name may hold folders: an archive made at
    // "src/inner/b.zip" lies inside that tree and can then be packed into an outer one. Failures
    // are reported with EXPECT because ASSERT cannot be used in a function that returns a value.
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
        // Index of the archive type, set by FindArchiveType and needed by the calls that follow.
        int k = -1;
        EXPECT_TRUE(Zippers->FindArchiveType(archive, k));
        QStringList names;
        int count = 0;
        Zippers->EnumZipFiles(k, archive, inner, probe, [&](const QString& name, bool isFolder) {
            // Counts each entry offered, whatever the answer, so the probe test can see how far
            // the listing went. The callback's return value tells the plug-in whether the entry
            // was accepted.
            ++count;
            names << name.mid(name.lastIndexOf(QLatin1Char('/')) + 1) + (isFolder ? QStringLiteral("/") : QString());
            return accept;
        });
        if (calls)
            *calls = count;
        // The order of entries depends on the archive, so both sides are compared sorted.
        names.sort();
        return names;
    }

    // Lists folders and hidden entries as well as files. An empty result therefore means that
    // nothing at all is left, including empty folders and unfinished files.
    QStringList FilesBelow(const QString& folder) const
    {
        QStringList files;
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
            QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    }

    // Declared first and so destroyed last: the registry, declared at the end, can still clean up
    // its extracted files before the whole folder is removed.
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
        // The empty string is the top level, and "nothing" is a folder the archive lacks, for
        // which both sides must agree too.
        for (const char* inner : {"", "day1", "day1/deep", "day2", "nothing"}) {
            const QStringList expected = BsdtarLevel(archive, QString::fromUtf8(inner));
            EXPECT_EQ(Level(archive, QString::fromUtf8(inner)), expected) << name << " " << inner;
        }
        // A fixed list besides the comparison, so that a reference that came out empty or wrong
        // could not hide the same mistake in the plug-in.
        EXPECT_EQ(Level(archive, QString()),
            QStringList({"a.jpg", "b.jpg", "day1/", "day2/", "notes.txt"}))
            << name;
    }
}

TEST_F(Arkona, FoldersOnlyImpliedByTheirMembersAreListed)
{
    // bsdtar stores only the files named, no entries for their folders.
    const QString archive = Archive(QStringLiteral("flat.zip"), {QStringLiteral("day1/deep/d.jpg")});
    // day1 has no entry of its own here and must be derived from the path of the one member below
    // it.
    EXPECT_EQ(Level(archive, QString()), QStringList({"day1/"}));
    EXPECT_EQ(Level(archive, QStringLiteral("day1")), QStringList({"deep/"}));
    // A trailing slash on the inner folder makes no difference.
    EXPECT_EQ(Level(archive, QStringLiteral("day1/deep/")), QStringList({"d.jpg"}));
}

TEST_F(Arkona, ProbeStopsAtTheFirstAcceptedEntry)
{
    const QString archive = Archive(QStringLiteral("probe.zip"));
    int calls = 0;
    // The default members give five entries at the top level: a.jpg, b.jpg, day1, day2 and
    // notes.txt. With probing on, accepting the first one ends the listing after a single call.
    Level(archive, QString(), &calls, true, true);
    EXPECT_EQ(calls, 1);
    // Entries not taken do not stop it.
    Level(archive, QString(), &calls, true, false);
    EXPECT_EQ(calls, 5);
    // Without probing the accepted entries do not end the listing, so all five are offered.
    Level(archive, QString(), &calls, false, true);
    EXPECT_EQ(calls, 5);
}

TEST_F(Arkona, ExtractedMembersMatchBsdtar)
{
    for (const char* name : {"m.zip", "m.7z", "m.tar", "m.tar.gz", "m.tar.xz"}) {
        const QString archive = Archive(QString::fromUtf8(name));
        for (const char* member : {"a.jpg", "day1/c.jpg", "day1/deep/d.jpg"}) {
            // A virtual path is the archive's path, "|" and the member's path inside it.
            // ResolvePath returns the real file it was extracted to, or the path unchanged if
            // there is none.
            const QString file = Zippers->ResolvePath(archive + QLatin1Char('|') + QString::fromUtf8(member));
            const QString bare = QString::fromUtf8(member).section(QLatin1Char('/'), -1);
            // A member goes into the extraction folder under its last name only: day1/deep/d.jpg
            // becomes x/d.jpg. The archives in this loop thus write to the same targets one after
            // another.
            EXPECT_EQ(file, UnZip + bare) << name << " " << member;
            const QByteArray expected = BsdtarMember(archive, QString::fromUtf8(member));
            // Without this, a failed reference and an empty extraction would count as equal.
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
    // Written below the source tree so that the outer archive can take it in as the member
    // inner/b.zip.
    const QString inner = Archive(QStringLiteral("src/inner/b.zip"), {QStringLiteral("day1"), QStringLiteral("a.jpg")});
    const QString outer = Archive(QStringLiteral("outer.zip"), {QStringLiteral("inner/b.zip"), QStringLiteral("b.jpg")});
    const QString path = outer + QStringLiteral("|inner/b.zip|day1/c.jpg");
    const QString file = Zippers->ResolvePath(path);
    // A nested archive gets a folder named after its member path, x/inner/b.zip/. Its extracted
    // copy lies there as b.zip, next to the members taken out of it, such as c.jpg.
    EXPECT_EQ(file, UnZip + QStringLiteral("inner/b.zip/c.jpg"));
    EXPECT_TRUE(QFileInfo(UnZip + QStringLiteral("inner/b.zip/b.zip")).isFile());
    EXPECT_EQ(ReadTestFile(file), BsdtarMember(inner, QStringLiteral("day1/c.jpg")));
    // One extraction for the nested archive and one for the picture, each with its own record.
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
    // Put there by the test and so unknown to the registry; it and its folder must survive the
    // clean-up.
    WriteTestFile(UnZip + QStringLiteral("other/kept.txt"), "not ours");
    // Destroying the registry is what triggers the clean-up.
    Zippers.reset();
    EXPECT_TRUE(QFileInfo(UnZip).isDir());
    // FilesBelow lists folders too, so a leftover inner/ or inner/b.zip/ would show up here.
    EXPECT_EQ(FilesBelow(UnZip), QStringList({UnZip + QStringLiteral("other"), UnZip + QStringLiteral("other/kept.txt")}));
}

TEST_F(Arkona, TwoArchivesHoldingTheSamePictureShareItsTarget)
{
    const QString first = Archive(QStringLiteral("one.zip"), {QStringLiteral("a.jpg")});
    // Has the same last name as the member of the first archive but different content, so the test
    // can tell whose bytes the shared target holds.
    WriteTestFile(Root + QStringLiteral("other/sub/a.jpg"), "the other a.jpg");
    const QString second = Root + QStringLiteral("two.zip");
    ASSERT_TRUE(MakeArchive(second, Root + QStringLiteral("other"), {QStringLiteral("sub/a.jpg")}));
    EXPECT_EQ(Zippers->ResolvePath(first + QStringLiteral("|a.jpg")), UnZip + QStringLiteral("a.jpg"));
    EXPECT_EQ(Zippers->ResolvePath(second + QStringLiteral("|sub/a.jpg")), UnZip + QStringLiteral("a.jpg"));
    EXPECT_EQ(ReadTestFile(UnZip + QStringLiteral("a.jpg")), QByteArray("the other a.jpg"));
    // Both archives keep a record although they share one file on disk.
    EXPECT_EQ(Zippers->InfoCount(), 2);
    // The first archive's record no longer matches the file: extracted again.
    EXPECT_EQ(Zippers->ResolvePath(first + QStringLiteral("|a.jpg")), UnZip + QStringLiteral("a.jpg"));
    EXPECT_EQ(ReadTestFile(UnZip + QStringLiteral("a.jpg")), BsdtarMember(first, QStringLiteral("a.jpg")));
    // First archive, second archive, then the first again after its file was overwritten.
    EXPECT_EQ(Zippers->ExtractionCount(), 3);
}

TEST_F(Arkona, NestedArchiveBesideAFileOfItsNameGetsACounter)
{
    Archive(QStringLiteral("src/b.zip"), {QStringLiteral("a.jpg")});
    const QString outer = Archive(QStringLiteral("outer.zip"), {QStringLiteral("b.zip")});
    // Occupies the name that the nested archive's folder would take.
    WriteTestFile(UnZip + QStringLiteral("b.zip"), "a file in the way");
    // The folder falls back to the name with "~0" added, and the file in the way keeps its
    // content.
    EXPECT_EQ(Zippers->ResolvePath(outer + QStringLiteral("|b.zip|a.jpg")), UnZip + QStringLiteral("b.zip~0/a.jpg"));
    EXPECT_TRUE(QFileInfo(UnZip + QStringLiteral("b.zip~0/b.zip")).isFile());
    WriteTestFile(UnZip + QStringLiteral("b.zip~0x"), "unrelated");
    EXPECT_EQ(ReadTestFile(UnZip + QStringLiteral("b.zip")), QByteArray("a file in the way"));
}

// One case: the kind of archive that MakeHostileArchive builds, and the member the test then tries
// to extract from it. A kind may occur several times with different members.
struct HostileCase {
    const char* Kind;
    const char* Member; // relative to the outside folder when it starts with "@"
};

// Adds the parameter to the ordinary fixture, so SetUp and the helpers work as in the other tests.
class ArkonaHostile : public Arkona, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(ArkonaHostile, NothingLandsOutsideTheExtractionFolder)
{
    // Lies beside the extraction folder, not in it, so whatever turns up there has escaped.
    const QString outside = Root + QStringLiteral("outside/");
    QDir().mkpath(outside);
    const QString archive = Root + QStringLiteral("evil.") + (QString::fromUtf8(GetParam().Kind).startsWith("zip") ? "zip" : "tar");
    ASSERT_TRUE(MakeHostileArchive(QString::fromUtf8(GetParam().Kind), archive, outside + QStringLiteral("evil.jpg")));
    QString member = QString::fromUtf8(GetParam().Member);
    // The temporary folder is known only at run time, so the table marks an absolute path with
    // "@": "@evil.jpg" becomes the full path of outside/evil.jpg.
    if (member.startsWith(QLatin1Char('@')))
        member = outside + member.mid(1);

    // The level shows only the harmless member (and, for the link, nothing of the link).
    QStringList level = Level(archive, QString());
    level.removeAll(QStringLiteral("link/"));
    EXPECT_EQ(level, QStringList({"good.jpg"}));

    // Neither the registry nor the plug-in itself extracts the member.
    const QString path = archive + QLatin1Char('|') + member;
    // A path returned unchanged means that nothing was extracted.
    EXPECT_EQ(Zippers->ResolvePath(path), path);
    int k = -1;
    ASSERT_TRUE(Zippers->FindArchiveType(archive, k));
    // Asks the plug-in directly, past the registry, since each of the two has to refuse by itself.
    // Zero is the answer for a failed extraction.
    EXPECT_EQ(Zippers->GetZipper(k)->UnZipFile(archive.toUtf8().constData(), member.toUtf8().constData(),
                  UnZip.toUtf8().constData()),
        0);
    EXPECT_TRUE(FilesBelow(outside).isEmpty());
    // Seen from x/, both "../evil.jpg" and "sub/../../evil.jpg" lead to this file.
    EXPECT_FALSE(QFileInfo::exists(Root + QStringLiteral("evil.jpg")));
    // Names ending in ".part" are looked for as well, so that a refused member leaves no
    // unfinished file either.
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
        // GoogleTest allows only letters, digits and underscores in these names, so other
        // characters are replaced. The index keeps names unique when two cases differ just in
        // replaced characters: the first one becomes "zip_parent____evil_jpg0".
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
    // The nested archive sub/b.zip would need its folder below x/sub, which is now a link leading
    // out of the extraction folder.
    ASSERT_TRUE(QFile::link(outside, UnZip + QStringLiteral("sub")));
    const QString path = outer + QStringLiteral("|sub/b.zip|a.jpg");
    // The extraction is refused as a whole; the link is neither followed nor replaced by another
    // folder.
    EXPECT_EQ(Zippers->ResolvePath(path), path);
    EXPECT_TRUE(FilesBelow(outside).isEmpty());
}

// Bytes that stand for a picture member: different for each seed, so that a
// member landing on the wrong file shows.
QByteArray MemberBytes(int size, int seed)
{
    QByteArray bytes(size, '\0');
    // The term i >> 8 shifts the sequence by one every 256 bytes; without it the content would
    // repeat with that period and a misplaced block could go unnoticed. With seed 1, byte 0 is 97
    // and byte 256 is 98.
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 31 + seed * 97 + (i >> 8)) & 0xFF);
    return bytes;
}

TEST_F(Arkona, MemberThatFailsItsCheckIsAFailedExtraction)
{
    // Stored, so that the member's bytes lie in the archive as they are and
    // one can be flipped: the CRC check then fails at the member's end.
    const QByteArray good = ReadTestFile(TestDataPath(QStringLiteral("camera/Canon_40D.jpg")));
    const QString archive = Root + QStringLiteral("badcrc.zip");
    // The second member stays undamaged, to show that one bad member does not spoil the rest of
    // the archive.
    ASSERT_TRUE(MakeZipAsNamed(archive, {{QStringLiteral("a.jpg"), good}, {QStringLiteral("b.jpg"), MemberBytes(5000, 1)}}));
    ASSERT_TRUE(DamageStoredData(archive, good));
    const QString path = archive + QStringLiteral("|a.jpg");
    EXPECT_EQ(Zippers->ResolvePath(path), path);
    // No record may be kept either, or a later call could take the member for extracted.
    EXPECT_EQ(Zippers->InfoCount(), 0);
    // The checksum can be judged only after the last byte, when data may already have been
    // written; that must be gone again.
    EXPECT_TRUE(FilesBelow(UnZip).isEmpty()) << FilesBelow(UnZip).join(QLatin1Char(' ')).toStdString();
    // The plug-in itself says so, and leaves nothing either.
    int k = -1;
    ASSERT_TRUE(Zippers->FindArchiveType(archive, k));
    EXPECT_EQ(Zippers->GetZipper(k)->UnZipFile(archive.toUtf8().constData(), "a.jpg", UnZip.toUtf8().constData()), 0);
    EXPECT_TRUE(FilesBelow(UnZip).isEmpty());
    // The sound member beside it still comes out.
    EXPECT_EQ(ReadTestFile(Zippers->ResolvePath(archive + QStringLiteral("|b.jpg"))), MemberBytes(5000, 1));
}

TEST_F(Arkona, NamesOutsideAsciiReadInTheCLocale)
{
    const QStringList names = {QStringLiteral("Bäume.jpg"), QStringLiteral("日本/夏.jpg"), QStringLiteral("plain.jpg")};
    const QString stage = Root + QStringLiteral("names");
    for (int i = 0; i < names.size(); ++i)
        ASSERT_TRUE(WriteTestFile(stage + QLatin1Char('/') + names[i], MemberBytes(300, i)));
    // The process runs in the C locale, as a session without a language does.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    for (const char* name : {"names.7z", "names.zip", "names.tar"}) {
        SCOPED_TRACE(name);
        const QString archive = Root + QString::fromUtf8(name);
        ASSERT_TRUE(MakeArchive(archive, stage, {QStringLiteral("Bäume.jpg"), QStringLiteral("日本"), QStringLiteral("plain.jpg")}));
        // Sorted by character code: "B" comes before "p", and the Japanese name last.
        EXPECT_EQ(Level(archive, QString()), QStringList({"Bäume.jpg", "plain.jpg", "日本/"}));
        EXPECT_EQ(Level(archive, QStringLiteral("日本")), QStringList({"夏.jpg"}));
        for (int i = 0; i < names.size(); ++i)
            EXPECT_EQ(ReadTestFile(Zippers->ResolvePath(archive + QLatin1Char('|') + names[i])), MemberBytes(300, i))
                << names[i].toStdString();
    }
    // The locale belongs to the whole process, so it is restored for the tests that run after this
    // one.
    std::setlocale(LC_ALL, before.c_str());
}

TEST_F(Arkona, DotPartsOfMemberNamesAreDropped)
{
    const QString archive = Root + QStringLiteral("dots.zip");
    // Member names are stored exactly as written here. Empty and "." parts drop out, so
    // "x//y/././w.jpg" is x/y/w.jpg. The last entry is a folder that comes down to x/y, which
    // w.jpg already implies; it must not be listed a second time.
    ASSERT_TRUE(MakeZipAsNamed(archive,
        {{QStringLiteral("dir/./z.jpg"), MemberBytes(100, 1)}, {QStringLiteral("a/./b.jpg"), MemberBytes(100, 2)},
            {QStringLiteral("./top.jpg"), MemberBytes(100, 3)}, {QStringLiteral("x//y/././w.jpg"), MemberBytes(100, 4)},
            {QStringLiteral("./x/./y/./"), QByteArray()}}));
    // The folder asked for may itself hold a dot part: "dir/." gives the same level as "dir".
    const struct {
        const char* Inner;
        QStringList Level;
    } levels[] = {{"", {"a/", "dir/", "top.jpg", "x/"}}, {"dir", {"z.jpg"}}, {"a", {"b.jpg"}}, {"x", {"y/"}},
        {"x/y", {"w.jpg"}}, {"dir/.", {"z.jpg"}}};
    for (const auto& level : levels)
        EXPECT_EQ(Level(archive, QString::fromUtf8(level.Inner)), level.Level) << level.Inner;
    // The seed tells which stored member came out. z.jpg is found both by its cleaned name and by
    // the name as stored.
    const struct {
        const char* Member;
        int Seed;
    } members[] = {{"dir/z.jpg", 1}, {"a/b.jpg", 2}, {"top.jpg", 3}, {"x/y/w.jpg", 4}, {"dir/./z.jpg", 1}};
    for (const auto& member : members)
        EXPECT_EQ(ReadTestFile(Zippers->ResolvePath(archive + QLatin1Char('|') + QString::fromUtf8(member.Member))),
            MemberBytes(100, member.Seed))
            << member.Member;
}

TEST_F(Arkona, NamesHoldingSeparatorsOfVirtualPathsAreLeftOut)
{
    // "|" divides the levels of a virtual path, and a name's last piece
    // starts after ":" too: such members would be listed under names that
    // open nothing.
    const QString archive = Root + QStringLiteral("bars.zip");
    ASSERT_TRUE(MakeZipAsNamed(archive,
        {{QStringLiteral("bar|c.jpg"), MemberBytes(100, 1)}, {QStringLiteral("12:30.jpg"), MemberBytes(100, 2)},
            {QStringLiteral("a|b/d.jpg"), MemberBytes(100, 3)}, {QStringLiteral("ok.jpg"), MemberBytes(100, 4)}}));
    // Of the four members just the one without "|" or ":" remains. Not even a folder "a" or "a|b"
    // is listed for the third.
    EXPECT_EQ(Level(archive, QString()), QStringList({"ok.jpg"}));
    int k = -1;
    ASSERT_TRUE(Zippers->FindArchiveType(archive, k));
    // The plug-in also refuses these members when asked for them by their exact stored names.
    for (const char* member : {"bar|c.jpg", "12:30.jpg", "a|b/d.jpg"})
        EXPECT_EQ(Zippers->GetZipper(k)->UnZipFile(archive.toUtf8().constData(), member, UnZip.toUtf8().constData()), 0)
            << member;
    EXPECT_TRUE(FilesBelow(UnZip).isEmpty());
}

TEST_F(Arkona, MemberLargerThanTheBoundIsLeftInItsArchive)
{
    const QString archive = Root + QStringLiteral("big.zip");
    ASSERT_TRUE(MakeZipAsNamed(archive, {{QStringLiteral("big.jpg"), MemberBytes(300000, 1)}}));
    // Zeros compress to almost nothing, so this archive is far smaller than its member. The bound
    // has to apply to the extracted bytes, not to the size of the archive.
    ASSERT_TRUE(MakeZerosZip(Root + QStringLiteral("zeros.zip"), {QStringLiteral("z.jpg")}, 3000000));
    // The bound is inclusive: 300000 bytes pass a bound of 300000 and fail one of 299999. Paths
    // are relative to the test's root.
    const struct {
        const char* Path;
        std::int64_t Bound;
        bool Extracted;
    } cases[] = {{"big.zip|big.jpg", 299999, false}, {"big.zip|big.jpg", 300000, true},
        {"zeros.zip|z.jpg", 1000000, false}, {"zeros.zip|z.jpg", 3000000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Path) + " " + std::to_string(c.Bound));
        const QString path = Root + QString::fromUtf8(c.Path);
        TExtractLimits limits;
        limits.MaxMemberBytes = c.Bound;
        const QString file = Zippers->ResolvePath(path, limits);
        // A changed path means extracted, an unchanged one left in the archive.
        EXPECT_EQ(file != path, c.Extracted);
        EXPECT_EQ(FilesBelow(UnZip).isEmpty(), !c.Extracted);
        // Starts the next case afresh. Replacing the registry destroys the old one, which removes
        // its extracted files and forgets its records; otherwise a member extracted earlier could
        // be reused. The new registry needs both folders set again.
        Zippers = std::make_unique<TZippers>();
        Zippers->SetPluginFolder(Root + QStringLiteral("plugins/"));
        Zippers->SetUnZipFolder(UnZip);
    }
}

TEST_F(Arkona, StoppedExtractionLeavesNothing)
{
    const QString archive = Root + QStringLiteral("zeros.zip");
    // Large enough that the extraction asks GoOn several times before it could finish.
    ASSERT_TRUE(MakeZerosZip(archive, {QStringLiteral("z.jpg")}, 20000000));
    std::atomic<int> asked {0};
    TExtractLimits limits;
    // Says yes twice and no at the third question, so the extraction stops midway with data
    // possibly written.
    limits.GoOn = [&] { return ++asked < 3; };
    const QString path = archive + QStringLiteral("|z.jpg");
    EXPECT_EQ(Zippers->ResolvePath(path, limits), path);
    // Shows that the extraction got as far as the refusal and did not fail earlier for another
    // reason.
    EXPECT_GE(asked.load(), 3);
    EXPECT_TRUE(FilesBelow(UnZip).isEmpty()) << FilesBelow(UnZip).join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(Zippers->InfoCount(), 0);
}

TEST_F(Arkona, ExtractedFilesStayWithinTheBudgetLeastRecentlyUsedFirst)
{
    const QString archive = Root + QStringLiteral("four.zip");
    ASSERT_TRUE(MakeZipAsNamed(archive, {{QStringLiteral("a.jpg"), MemberBytes(100000, 1)},
        {QStringLiteral("b.jpg"), MemberBytes(100000, 2)}, {QStringLiteral("c.jpg"), MemberBytes(100000, 3)},
        {QStringLiteral("d.jpg"), MemberBytes(100000, 4)}}));
    // Room for two members of 100000 bytes but not for three.
    Zippers->SetBudget(250000);
    auto resolve = [&](const char* member) { return Zippers->ResolvePath(archive + QLatin1Char('|') + QString::fromUtf8(member)); };
    EXPECT_EQ(resolve("a.jpg"), UnZip + QStringLiteral("a.jpg"));
    EXPECT_EQ(resolve("b.jpg"), UnZip + QStringLiteral("b.jpg"));
    // a is used again: b is now the one used longest ago.
    EXPECT_EQ(resolve("a.jpg"), UnZip + QStringLiteral("a.jpg"));
    EXPECT_EQ(Zippers->ExtractionCount(), 2);
    // A third member would bring the total to 300000, so b, the one used longest ago, is removed.
    // a and c remain with 200000.
    EXPECT_EQ(resolve("c.jpg"), UnZip + QStringLiteral("c.jpg"));
    QStringList kept = FilesBelow(UnZip);
    kept.sort();
    EXPECT_EQ(kept, QStringList({UnZip + QStringLiteral("a.jpg"), UnZip + QStringLiteral("c.jpg")}));
    EXPECT_LE(Zippers->ExtractedBytes(), 250000);
    // The member just extracted stays even when it alone passes the budget.
    Zippers->SetBudget(50000);
    // A smaller budget takes effect at once, without waiting for the next extraction: neither
    // remaining member fits into 50000 bytes.
    EXPECT_TRUE(FilesBelow(UnZip).isEmpty());
    EXPECT_EQ(ReadTestFile(resolve("d.jpg")), MemberBytes(100000, 4));
    EXPECT_EQ(FilesBelow(UnZip), QStringList({UnZip + QStringLiteral("d.jpg")}));
}

TEST_F(Arkona, FindExtractedOnlyLooks)
{
    const QString archive = Archive(QStringLiteral("look.zip"), {QStringLiteral("a.jpg")});
    const QString path = archive + QStringLiteral("|a.jpg");
    QString file;
    // Looking up a member that was never extracted must not extract it, as the count and the empty
    // folder confirm.
    EXPECT_FALSE(Zippers->FindExtracted(path, file));
    EXPECT_EQ(Zippers->ExtractionCount(), 0);
    EXPECT_TRUE(FilesBelow(UnZip).isEmpty());
    const QString extracted = Zippers->ResolvePath(path);
    EXPECT_TRUE(Zippers->FindExtracted(path, file));
    EXPECT_EQ(file, extracted);
    // A file gone behind the registry's back needs extracting again.
    QFile::remove(extracted);
    EXPECT_FALSE(Zippers->FindExtracted(path, file));
    // Still one: the failed lookup noticed the missing file but left extracting it to ResolvePath.
    EXPECT_EQ(Zippers->ExtractionCount(), 1);
}

TEST_F(Arkona, RegistryAnswersWhileAMemberExtracts)
{
    // A worker's extraction stops at its first block until released; the
    // registry meanwhile answers the UI, and resolves other members.
    const QString archive = Root + QStringLiteral("slow.zip");
    ASSERT_TRUE(MakeZipAsNamed(archive, {{QStringLiteral("slow.jpg"), MemberBytes(1000, 1)},
        {QStringLiteral("quick.jpg"), MemberBytes(1000, 2)}}));
    // The flags and results are shared pointers captured by value, so they live as long as any
    // thread still uses them, even if the test ends early.
    auto entered = std::make_shared<std::atomic<bool>>(false);
    auto released = std::make_shared<std::atomic<bool>>(false);
    const TZippers::TResolver resolve = Zippers->Resolver();
    auto slowResult = std::make_shared<QString>();
    std::thread worker([=] {
        TExtractLimits limits;
        // Holds the worker inside its extraction until the test sets released.
        limits.GoOn = [=] {
            entered->store(true);
            while (!released->load())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return true;
        };
        *slowResult = resolve(archive + QStringLiteral("|slow.jpg"), limits);
    });
    // The registry must be questioned while the extraction is under way, so the test first waits
    // until the worker has reached GoOn.
    while (!entered->load())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // A plain pointer that the lambda can copy; naming the member inside it would capture the
    // fixture instead.
    TZippers* zippers = Zippers.get();
    auto quick = std::make_shared<QString>();
    const bool answered = FinishesWithin(10000, [=] {
        int k = -1;
        zippers->FindArchiveType(archive, k);
        zippers->Count();
        *quick = zippers->ResolvePath(archive + QStringLiteral("|quick.jpg"));
    });
    // Release and join come before the ASSERT. A failed ASSERT leaves the function, and destroying
    // a thread that has not been joined ends the whole process.
    released->store(true);
    worker.join();
    ASSERT_TRUE(answered) << "the registry waited for the extraction";
    EXPECT_EQ(ReadTestFile(*quick), MemberBytes(1000, 2));
    // The delayed extraction must also finish intact, although another member was extracted in the
    // meantime.
    EXPECT_EQ(ReadTestFile(*slowResult), MemberBytes(1000, 1));
}

TEST_F(Arkona, PipeInPlaceOfAnArchiveHoldsNothing)
{
    // A pipe named like an archive: reading it would wait for a writer that
    // never comes.
    const QString pipe = Root + QStringLiteral("p.zip");
    // Reading and writing for the owner, so opening it is not turned down for lack of rights and a
    // reader really would block.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    TZippers* zippers = Zippers.get();
    auto answers = std::make_shared<QStringList>();
    // Run under a time limit, so that a plug-in blocked on the pipe makes the test fail instead of
    // hanging it.
    ASSERT_TRUE(FinishesWithin(10000, [zippers, pipe, answers] {
        int k = -1;
        zippers->FindArchiveType(pipe, k);
        zippers->EnumZipFiles(k, pipe, QString(), false, [&](const QString& name, bool) {
            *answers << name;
            return true;
        });
        *answers << zippers->ResolvePath(pipe + QStringLiteral("|a.jpg"));
    })) << "the plug-in waited on the pipe";
    // The single answer is the unchanged path from ResolvePath; the listing contributed no names.
    EXPECT_EQ(*answers, QStringList {pipe + QStringLiteral("|a.jpg")});
}

TEST_F(Arkona, ResolverOutlivesItsRegistry)
{
    const QString archive = Archive(QStringLiteral("gone.zip"), {QStringLiteral("a.jpg")});
    // Taken while the registry exists and called after it is gone, as a worker still holding one
    // might do.
    const TZippers::TResolver resolve = Zippers->Resolver();
    Zippers.reset();
    const QString path = archive + QStringLiteral("|a.jpg");
    // With its registry gone the resolver hands the path back unchanged and writes nothing into
    // the extraction folder.
    EXPECT_EQ(resolve(path, TExtractLimits()), path);
    EXPECT_TRUE(FilesBelow(UnZip).isEmpty());
}

} // namespace
