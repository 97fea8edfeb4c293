// The archive plug-in registry over small plug-in libraries built for the
// tests: which libraries load, which entries their definition texts give,
// the preference order, the archive test, and the bookkeeping of extracted
// files.
#include <sys/stat.h>

#include <memory>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "archive/RemoveEmptyFolders.h"
#include "archive/UnZipInfos.h"
#include "archive/Zippers.h"
#include "common/ArchiveFixtures.h"
#include "common/TestSupport.h"

namespace {

// A private plug-in folder holding copies of the named test libraries.
QString PluginFolder(const QTemporaryDir& dir, const QStringList& libraries)
{
    // The trailing slash lets callers append a file name directly, as the permission and pipe
    // tests do with y.so and a.so.
    const QString folder = dir.path() + QStringLiteral("/plugins/");
    QDir().mkpath(folder);
    // Sets the mode outright, because mkpath is subject to the umask. With a umask of 002 the
    // folder would be writable by its group, and the registry refuses such folders, so the loading
    // tests would see no entries.
    chmod(QFile::encodeName(folder).constData(), 0700);
    for (const QString& name : libraries)
        QFile::copy(QStringLiteral(MIREL_FAKE_ZIPPER_DIR "/") + name, folder + name);
    return folder;
}

QStringList Entries(const TZippers& zippers)
{
    QStringList entries;
    for (int i = 0; i < zippers.Count(); ++i)
        entries << zippers.Entry(i) + QLatin1Char('@') + zippers.GetZipper(i)->FileName;
    return entries;
}

// Libraries are copied into a fresh folder, and Entries is the expected result in registry order.
// Name becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores.
struct LoadCase {
    const char* Name;
    QStringList Libraries;
    QStringList Entries;
};

class ZippersLoading : public ::testing::TestWithParam<LoadCase> {};

TEST_P(ZippersLoading, GivesTheEntriesOfTheDefinitionTexts)
{
    // Declared before the registry so that it is destroyed after it: the folder still exists while
    // the registry is torn down.
    QTemporaryDir dir;
    TZippers zippers;
    zippers.SetPluginFolder(PluginFolder(dir, GetParam().Libraries));
    EXPECT_EQ(Entries(zippers), GetParam().Entries);
}

// A library that gives nothing must not stop the others, which GoodBesideBad checks with one good
// library among two bad ones. An entry without a mask still counts, as "RAR=" shows.
// LoadedInNameOrder lists y.so first yet expects x.so first: neither the order of copying nor the
// entry names Z and Y decide, only the library file names.
INSTANTIATE_TEST_SUITE_P(Cases, ZippersLoading,
    ::testing::Values(LoadCase {"NoPlugins", {}, {}},
        LoadCase {"LibraryWithoutGetZipDef", {"nodef.so"}, {}},
        LoadCase {"GetZipDefReturnsFalse", {"falsedef.so"}, {}},
        LoadCase {"LibraryLackingAnExport", {"noexport.so"}, {}},
        LoadCase {"EmptyKeySkipped", {"cab.so"}, {"ZIP=*.zip@cab.so"}},
        LoadCase {"LineWithoutEquals", {"rar.so"}, {"RAR=@rar.so"}},
        LoadCase {"SizeCutsTheLastMask", {"short.so"}, {"ZIP=*.zip@short.so", "SEVEN=*.7@short.so"}},
        LoadCase {"OnlyEmptyKeys", {"nokey.so"}, {}},
        LoadCase {"LoadedInNameOrder", {"y.so", "x.so"}, {"Z=*.zip@x.so", "Y=*.zip@y.so"}},
        LoadCase {"GoodBesideBad", {"nodef.so", "x.so", "noexport.so"}, {"Z=*.zip@x.so"}}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.Name); });

TEST(Zippers, ArchiveTestFollowsTheMasks)
{
    QTemporaryDir dir;
    TZippers zippers;
    zippers.SetPluginFolder(PluginFolder(dir, {"rar.so", "short.so"}));
    // rar.so sorts first and gives entry 0 with an empty mask; short.so gives entry 1, *.zip, and
    // entry 2, *.7. The indexes in the table below rest on this, so stop here if the count
    // differs.
    ASSERT_EQ(zippers.Count(), 3);
    // Case is ignored (photo.ZIP), and a mask must match through to the end of the path, so *.7
    // does not take a.7z and an archive name used as a folder does not count. a.rar finds nothing
    // because the RAR entry has no mask, and "zip" lacks the dot.
    const struct {
        const char* Name;
        int Index;
    } cases[] = {{"photo.ZIP", 1}, {"/p/a.zip", 1}, {"a.rar", -1}, {"a.7", 2}, {"a.7z", -1}, {"zip", -1},
        {"/p/x.zip/b.jpg", -1}};
    for (const auto& c : cases) {
        // 99 is neither a valid index nor -1, so the check below proves that a failed search
        // writes -1 instead of leaving the variable alone.
        int index = 99;
        EXPECT_EQ(zippers.FindArchiveType(QString::fromUtf8(c.Name), index), c.Index >= 0) << c.Name;
        EXPECT_EQ(index, c.Index) << c.Name;
    }
    EXPECT_EQ(zippers.GetMask(0), QString());
    EXPECT_EQ(zippers.GetMask(1), QStringLiteral("*.zip"));
    // With three entries, 3 is one past the end. Out-of-range indexes give an empty mask or a null
    // pointer, so callers can test the result.
    EXPECT_EQ(zippers.GetMask(3), QString());
    EXPECT_EQ(zippers.GetZipper(3), nullptr);
    EXPECT_EQ(zippers.GetZipper(-1), nullptr);
}

TEST(Zippers, PreferenceOrderPutsNamedPluginsLastInTheirOrder)
{
    QTemporaryDir dir;
    TZippers zippers;
    zippers.SetPluginFolder(PluginFolder(dir, {"x.so", "y.so", "cab.so"}));
    ASSERT_EQ(Entries(zippers), QStringList({"ZIP=*.zip@cab.so", "Z=*.zip@x.so", "Y=*.zip@y.so"}));
    zippers.SortByOrder({QStringLiteral("nothing.so")});
    EXPECT_EQ(Entries(zippers), QStringList({"ZIP=*.zip@cab.so", "Z=*.zip@x.so", "Y=*.zip@y.so"}));
    // Entries not named stay in front in their present order, and named ones follow. y.so is
    // already last, so nothing moves.
    zippers.SortByOrder({QStringLiteral("y.so")});
    EXPECT_EQ(Entries(zippers), QStringList({"ZIP=*.zip@cab.so", "Z=*.zip@x.so", "Y=*.zip@y.so"}));
    // Library names are compared without regard to case. cab.so is not named and stays first, then
    // come y.so and x.so as listed.
    zippers.SortByOrder({QStringLiteral("Y.SO"), QStringLiteral("x.so")});
    EXPECT_EQ(Entries(zippers), QStringList({"ZIP=*.zip@cab.so", "Y=*.zip@y.so", "Z=*.zip@x.so"}));
    zippers.SortByOrder({QStringLiteral("x.so"), QStringLiteral("cab.so"), QStringLiteral("y.so")});
    EXPECT_EQ(Entries(zippers), QStringList({"Z=*.zip@x.so", "ZIP=*.zip@cab.so", "Y=*.zip@y.so"}));
    // All three entries have the mask *.zip, so the search takes the first of them. This is how
    // the preference order decides which plug-in reads an archive.
    int index = -1;
    ASSERT_TRUE(zippers.FindArchiveType(QStringLiteral("a.zip"), index));
    EXPECT_EQ(zippers.GetZipper(index)->FileName, QStringLiteral("x.so"));
    // Loading again restores the loading order.
    zippers.LoadPlugins();
    EXPECT_EQ(Entries(zippers), QStringList({"ZIP=*.zip@cab.so", "Z=*.zip@x.so", "Y=*.zip@y.so"}));
}

TEST(Zippers, SetPluginFolderLoadsOnlyWhenNeeded)
{
    QTemporaryDir dir;
    TZippers zippers;
    const QString folder = PluginFolder(dir, {"x.so", "y.so"});
    zippers.SetPluginFolder(folder);
    // The reversed order serves as a marker: a reload would put x.so in front again.
    zippers.SortByOrder({QStringLiteral("y.so"), QStringLiteral("x.so")});
    // The same folder with entries loaded keeps them (and their order).
    zippers.SetPluginFolder(folder);
    EXPECT_EQ(Entries(zippers), QStringList({"Y=*.zip@y.so", "Z=*.zip@x.so"}));
    // An empty registry makes the next call load even though the folder is unchanged, and the
    // order is then by file name again.
    zippers.Clear();
    EXPECT_EQ(zippers.Count(), 0);
    zippers.SetPluginFolder(folder);
    EXPECT_EQ(Entries(zippers), QStringList({"Z=*.zip@x.so", "Y=*.zip@y.so"}));
}

TEST(Zippers, FoldersAndLibrariesOthersMayWriteAreNotLoaded)
{
    QTemporaryDir dir;
    const QString folder = PluginFolder(dir, {"x.so", "y.so"});
    TZippers zippers;
    // chmod ignores the umask, so the modes are exact. Write permission for the group alone, tried
    // next with 0770, is enough to refuse the whole folder.
    chmod(QFile::encodeName(folder).constData(), 0777);
    zippers.SetPluginFolder(folder);
    EXPECT_EQ(zippers.Count(), 0);
    chmod(QFile::encodeName(folder).constData(), 0770);
    zippers.LoadPlugins();
    EXPECT_EQ(zippers.Count(), 0);
    // Others may now read the folder but not write to it, so it is accepted. The mode of y.so then
    // rules out that one library while x.so still loads.
    chmod(QFile::encodeName(folder).constData(), 0755);
    chmod(QFile::encodeName(folder + QStringLiteral("y.so")).constData(), 0666);
    zippers.LoadPlugins();
    EXPECT_EQ(Entries(zippers), QStringList({"Z=*.zip@x.so"}));
    // A link to a library is not followed either.
    QFile::link(QStringLiteral(MIREL_FAKE_ZIPPER_DIR "/cab.so"), folder + QStringLiteral("cab.so"));
    zippers.LoadPlugins();
    EXPECT_EQ(Entries(zippers), QStringList({"Z=*.zip@x.so"}));
}

TEST(Zippers, PipeInThePluginFolderIsPassedBy)
{
    // Opening a pipe to load it would wait for a writer that never comes.
    auto dir = std::make_shared<QTemporaryDir>();
    const QString folder = PluginFolder(*dir, {"x.so"});
    // a.so sorts before x.so, so the pipe would be met first. Mode 0600 makes sure it is not
    // passed over merely for being writable by others.
    ASSERT_EQ(mkfifo(QFile::encodeName(folder + QStringLiteral("a.so")).constData(), 0600), 0);
    auto entries = std::make_shared<QStringList>();
    // The lambda holds its own shared pointers, so the folder and the list live as long as it
    // does, even if the test ends first. The list is read only after this assertion has passed,
    // when the work is done.
    ASSERT_TRUE(FinishesWithin(10000, [dir, folder, entries] {
        TZippers zippers;
        zippers.SetPluginFolder(folder);
        *entries = Entries(zippers);
    })) << "loading waited on the pipe";
    EXPECT_EQ(*entries, QStringList({"Z=*.zip@x.so"}));
}

TEST(Zippers, ResolvePathWithoutMembers)
{
    QTemporaryDir dir;
    TZippers zippers;
    zippers.SetPluginFolder(PluginFolder(dir, {"cab.so"}));
    zippers.SetUnZipFolder(dir.path() + QLatin1Char('/'));
    EXPECT_EQ(zippers.ResolvePath(QStringLiteral("/p/a.jpg")), QStringLiteral("/p/a.jpg"));
    // The bar separates the archive from the member; with nothing after it the path is that of the
    // archive itself.
    EXPECT_EQ(zippers.ResolvePath(QStringLiteral("/p/x.zip|")), QStringLiteral("/p/x.zip"));
    // No plug-in reads it: resolving stops at the file before the members.
    EXPECT_EQ(zippers.ResolvePath(QStringLiteral("/p/x.foo|a.jpg")), QStringLiteral("/p/x.foo"));
    // The plug-in fails to extract: the path comes back as it was.
    EXPECT_EQ(zippers.ResolvePath(QStringLiteral("/p/x.zip|a.jpg")), QStringLiteral("/p/x.zip|a.jpg"));
    // Only the last call reached a plug-in, since cab.so takes *.zip alone. A failed extraction is
    // counted as an attempt but leaves no record.
    EXPECT_EQ(zippers.ExtractionCount(), 1);
    EXPECT_EQ(zippers.InfoCount(), 0);
}

// ---- bookkeeping ---------------------------------------------------------------

TEST(UnZipInfos, RecordsNewestFirstAndUpdatesInPlace)
{
    QTemporaryDir dir;
    const QString root = dir.path() + QLatin1Char('/');
    WriteTestFile(root + QStringLiteral("a.jpg"), "a");
    WriteTestFile(root + QStringLiteral("b.jpg"), "b");
    TUnZipInfos infos;
    infos.Root = root;
    infos.AddOrUpdate(QStringLiteral("/p/s.zip|a.jpg"), root + QStringLiteral("a.jpg"));
    infos.AddOrUpdate(QStringLiteral("/p/s.zip|b.jpg"), root + QStringLiteral("b.jpg"));
    ASSERT_EQ(infos.Count(), 2);
    EXPECT_EQ(infos.GetInfo(0)->Key, QStringLiteral("/p/s.zip|b.jpg"));
    EXPECT_EQ(infos.GetInfo(0)->FileTime, FileLastWriteTime(root + QStringLiteral("b.jpg")));
    // A missing file gives the time 0, so the equality above would also hold if both lookups had
    // failed.
    EXPECT_NE(infos.GetInfo(0)->FileTime, 0);
    EXPECT_EQ(infos.GetInfo(2), nullptr);
    // A known key keeps its place: the record stays at index 1 and only takes the new file, where
    // a new key would go to index 0.
    infos.AddOrUpdate(QStringLiteral("/p/s.zip|a.jpg"), root + QStringLiteral("b.jpg"));
    EXPECT_EQ(infos.Count(), 2);
    EXPECT_EQ(infos.GetInfo(1)->FileName, root + QStringLiteral("b.jpg"));
    // Names on Linux differ by case alone.
    EXPECT_EQ(infos.IndexOfKey(QStringLiteral("/p/S.zip|a.jpg")), -1);
    EXPECT_EQ(infos.IndexOfKey(QStringLiteral("/p/s.zip|a.jpg")), 1);
    EXPECT_EQ(FileLastWriteTime(root + QStringLiteral("missing")), 0);
}

TEST(UnZipInfos, ClearDeletesFilesAndEmptyFoldersButKeepsRoot)
{
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/x/");
    const QString deep = root + QStringLiteral("s.zip/inner/c.jpg");
    const QString readOnly = root + QStringLiteral("r.jpg");
    WriteTestFile(deep, "c");
    WriteTestFile(readOnly, "r");
    // A file without write permission must still be deleted by the clean-up.
    chmod(QFile::encodeName(readOnly).constData(), 0400);
    const QString outside = dir.path() + QStringLiteral("/outside.jpg");
    WriteTestFile(outside, "o");
    {
        // The inner block ends this object's life before the last checks, so its destructor does
        // the clean-up they look at.
        TUnZipInfos infos;
        infos.Root = root;
        infos.AddOrUpdate(QStringLiteral("k1"), deep);
        infos.AddOrUpdate(QStringLiteral("k2"), readOnly);
        infos.AddOrUpdate(QStringLiteral("k3"), outside);
        // Deletes the file at once along with its record. Newest come first, so k3 is at 0, k2 at
        // 1 and k1 at 2, which is why the index is looked up by key.
        infos.DeleteInfo(infos.IndexOfKey(QStringLiteral("k1")));
        EXPECT_FALSE(QFileInfo::exists(deep));
        // Empty folders below the file's folder go; that folder waits for the clean-up.
        EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("s.zip/inner")));
        EXPECT_EQ(infos.Count(), 2);
    }
    EXPECT_FALSE(QFileInfo::exists(readOnly));
    EXPECT_TRUE(QFileInfo(root).isDir());
    // Hidden and system entries are included so that no leftover, such as a broken link, goes
    // unnoticed. The folders s.zip and s.zip/inner must be gone by now too.
    EXPECT_TRUE(QDir(root).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    // A record naming a file outside the extraction folder never deletes it.
    EXPECT_TRUE(QFileInfo::exists(outside));
}

TEST(RemoveEmptyFolders, Cases)
{
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/r");
    QDir().mkpath(root + QStringLiteral("/a/b/c"));
    QDir().mkpath(root + QStringLiteral("/d"));
    EXPECT_FALSE(RemoveEmptyFolders(root, false)); // a sub-folder is an entry without recursion
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/a/b/c")).isDir());
    // Folders go from the deepest up: c leaves b empty, then b leaves a empty. The result is true
    // because nothing remains inside, while the starting folder itself is kept.
    EXPECT_TRUE(RemoveEmptyFolders(root, true));
    EXPECT_TRUE(QFileInfo(root).isDir());
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/a")));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/d")));

    WriteTestFile(root + QStringLiteral("/keep/f.jpg"), "f");
    QDir().mkpath(root + QStringLiteral("/gone/x"));
    // One remaining file makes the result false but does not end the work: the empty folders
    // beside it are still removed.
    EXPECT_FALSE(RemoveEmptyFolders(root, true));
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/keep/f.jpg")));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/gone")));

    // A link to a folder is an entry: never followed, never emptied.
    const QString other = dir.path() + QStringLiteral("/other");
    QDir().mkpath(other + QStringLiteral("/empty"));
    // Leaves keep empty, so the next call has a folder to remove while the link alone makes it
    // return false.
    QFile::remove(root + QStringLiteral("/keep/f.jpg"));
    QFile::link(other, root + QStringLiteral("/link"));
    EXPECT_FALSE(RemoveEmptyFolders(root, true));
    EXPECT_TRUE(QFileInfo(other + QStringLiteral("/empty")).isDir());
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/keep")));
    // A folder that does not exist does not count as an empty one.
    EXPECT_FALSE(RemoveEmptyFolders(dir.path() + QStringLiteral("/missing"), true));
}

} // namespace
