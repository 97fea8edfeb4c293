// The folder tree with archives as folders, through the plug-in built with
// the program: archive nodes among the files, their levels and paths, nested
// archives, the option off, and the clean-up when the tree goes.
#include <sys/stat.h>

#include <QDirIterator>
#include <QLocale>

#include <gtest/gtest.h>

#include "VornDirFileTreeTestSupport.h"
#include "archive/Zippers.h"
#include "common/ArchiveFixtures.h"
#include "common/TestSupport.h"

namespace {

// Reads real zip files through a tree that loads the Arkona plug-in, and compares captions, node
// kinds and paths. SetUp packs inner.zip first and then puts it into set.zip, which gives the
// tests a nested archive. Each test makes its tree with the options it needs, walks to a node with
// Open and lists the children with Kinds. In paths, "|" separates an archive from what lies inside
// it. Extracted members go to UnZip, which must be empty again once the tree is gone.
class ArchiveTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        ASSERT_TRUE(Temp.isValid());
        Base = Temp.path();
        Volumes.State->MountInfo += MountLine(2, "8:20", Base, "ext4", QStringLiteral("/dev/sdt1"));
        Volumes.SetReady(Base + QLatin1Char('/'), 0xba5e);
        Plugins = Base + QStringLiteral("/plugins");
        QDir().mkpath(Plugins);
        // The plug-in is copied into a folder of this test's own, so a test can delete it and put
        // it back without touching the built one.
        ASSERT_TRUE(QFile::copy(QStringLiteral(MIREL_ARKONA_PATH), Plugins + QStringLiteral("/Arkona.so")));
        UnZip = Base + QStringLiteral("/unzip/");
        QDir().mkpath(UnZip);
        ::chmod(QFile::encodeName(UnZip).constData(), 0700);
        const QString src = Base + QStringLiteral("/src");
        MakePictureTree(src);
        QDir().mkpath(src + QStringLiteral("/sub"));
        // Must exist before set.zip is packed below, because set.zip takes it in as a member.
        ASSERT_TRUE(MakeArchive(src + QStringLiteral("/inner.zip"), src, {QStringLiteral("day2"), QStringLiteral("b.jpg")}));
        QDir().mkpath(Base + QStringLiteral("/photos/other"));
        ASSERT_TRUE(MakeArchive(Base + QStringLiteral("/photos/set.zip"), src,
            {QStringLiteral("a.jpg"), QStringLiteral("day1"), QStringLiteral("notes.txt"), QStringLiteral("inner.zip")}));
        WriteTestFile(Base + QStringLiteral("/photos/broken.zip"), "not a zip");
    }

    std::unique_ptr<TVornDirFileTree> Tree(TVornDirFileOptions options)
    {
        auto tree = MakeTree(Volumes, options);
        // MakeTree has already initialised the tree by now. Both folders are set before a test
        // opens any path, so archives met on the way can be recognised and extracted.
        tree->SetUnZipDir(UnZip);
        tree->SetZipperPath(Plugins);
        return tree;
    }

    // Returns whatever is selected afterwards. If the path cannot be followed to its end, that may
    // be a node further up, so a non-null result alone does not prove that the path was reached.
    QTreeWidgetItem* Open(TVornDirFileTree& tree, const QString& relative)
    {
        tree.SelectPath(Base + QLatin1Char('/') + relative);
        return tree.Selected();
    }

    // Joins caption and kind number, as in "set.zip=10". In the expected lists a folder shows 7, a
    // plain file 9 and an archive 10. A null node gives an empty list.
    static QStringList Kinds(const QTreeWidgetItem* node)
    {
        QStringList kinds;
        for (int i = 0; node && i < node->childCount(); ++i)
            kinds << node->child(i)->text(0) + QLatin1Char('=')
                    + QString::number(TVornDirFileTree::NodeKind(node->child(i)));
        return kinds;
    }

    // One child is enough, and it may be a placeholder: the archive's real members need not have
    // been read yet.
    static bool HasExpandButton(const QTreeWidgetItem* node) { return node && node->childCount() > 0; }

    QTemporaryDir Temp;
    QString Base, Plugins, UnZip;
    TFixedVolumes Volumes;
};

TEST_F(ArchiveTree, ArchivesAreListedAmongTheFilesAsExpandableNodes)
{
    auto tree = Tree(vdfFindHidden | vdfFindZip);
    QTreeWidgetItem* photos = Open(*tree, QStringLiteral("photos"));
    ASSERT_NE(photos, nullptr);
    // broken.zip is named like an archive: listed, but it has no members.
    EXPECT_EQ(Kinds(photos), QStringList({"other=7", "broken.zip=10", "set.zip=10"}));
    EXPECT_TRUE(HasExpandButton(photos->child(2)));
    EXPECT_FALSE(HasExpandButton(photos->child(1)));
    EXPECT_FALSE(photos->child(2)->icon(0).isNull());
}

TEST_F(ArchiveTree, LevelsOfAnArchiveAndTheirPaths)
{
    auto tree = Tree(vdfFindHidden | vdfFindZip);
    QTreeWidgetItem* set = Open(*tree, QStringLiteral("photos/set.zip"));
    ASSERT_NE(set, nullptr);
    // The archive's own path ends without a bar. Below it come "|" and the folder inside, with a
    // closing slash, so the parent of "set.zip|day1/deep/" is "set.zip|day1/".
    EXPECT_EQ(tree->GetNodePath(set), Base + QStringLiteral("/photos/set.zip"));
    // a.jpg and notes.txt are in the archive too, but without vdfFindFile only folders and
    // archives become nodes.
    EXPECT_EQ(Kinds(set), QStringList({"day1=7", "inner.zip=10"}));
    QTreeWidgetItem* deep = Open(*tree, QStringLiteral("photos/set.zip|day1/deep/"));
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(deep->text(0), QStringLiteral("deep"));
    EXPECT_EQ(tree->GetNodePath(deep), Base + QStringLiteral("/photos/set.zip|day1/deep/"));
    EXPECT_EQ(tree->GetNodePath(deep->parent()), Base + QStringLiteral("/photos/set.zip|day1/"));
}

TEST_F(ArchiveTree, FilesOfAnArchiveFollowTheFileTypes)
{
    auto tree = Tree(vdfFindHidden | vdfFindZip | vdfFindFile);
    tree->SetFileTypes(QStringLiteral("*.jpg"));
    QTreeWidgetItem* set = Open(*tree, QStringLiteral("photos/set.zip"));
    // The mask drops notes.txt but not inner.zip: archives are listed whatever the file types say.
    // Folders come first, then files and archives together by name.
    EXPECT_EQ(Kinds(set), QStringList({"day1=7", "a.jpg=9", "inner.zip=10"}));
    QTreeWidgetItem* day1 = Open(*tree, QStringLiteral("photos/set.zip|day1/"));
    EXPECT_EQ(Kinds(day1), QStringList({"deep=7", "c.jpg=9"}));
}

TEST_F(ArchiveTree, NestedArchiveIsOpenedThroughItsExtractedCopy)
{
    {
        // The tree lives in this inner block so that it is destroyed before the extraction folder
        // is examined below.
        auto tree = Tree(vdfFindHidden | vdfFindZip);
        QTreeWidgetItem* inner = Open(*tree, QStringLiteral("photos/set.zip|inner.zip"));
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(inner->text(0), QStringLiteral("inner.zip"));
        EXPECT_EQ(Kinds(inner), QStringList({"day2=7"}));
        QTreeWidgetItem* day2 = Open(*tree, QStringLiteral("photos/set.zip|inner.zip|day2/"));
        ASSERT_NE(day2, nullptr);
        EXPECT_EQ(tree->GetNodePath(day2), Base + QStringLiteral("/photos/set.zip|inner.zip|day2/"));
        // The member is extracted into a folder that bears its own name, hence "inner.zip" twice.
        EXPECT_TRUE(QFileInfo(UnZip + QStringLiteral("inner.zip/inner.zip")).isFile());
    }
    // The tree took its registry with it, and the registry its extracted files.
    QDirIterator it(UnZip, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    EXPECT_FALSE(it.hasNext()) << it.next().toStdString();
    // Only the contents go; the extraction folder itself stays.
    EXPECT_TRUE(QFileInfo(UnZip).isDir());
}

TEST_F(ArchiveTree, WithoutTheOptionArchivesAreFilesButPluginsLoad)
{
    auto tree = Tree(vdfFindHidden);
    QTreeWidgetItem* photos = Open(*tree, QStringLiteral("photos"));
    EXPECT_EQ(Kinds(photos), QStringList({"other=7"}));
    ASSERT_NE(tree->Zippers(), nullptr);
    // The option decides how archives are shown, not whether plug-ins are loaded.
    EXPECT_GT(tree->Zippers()->Count(), 0);
    // Selecting a path into an archive stops at the folder that holds it.
    Open(*tree, QStringLiteral("photos/set.zip|day1/"));
    EXPECT_EQ(tree->GetSelectedPath(), Base + QStringLiteral("/photos/"));
}

TEST_F(ArchiveTree, WithoutPluginsNothingIsAnArchive)
{
    // Removed before the tree is made, so its first look at the folder finds no plug-in.
    QFile::remove(Plugins + QStringLiteral("/Arkona.so"));
    auto tree = Tree(vdfFindHidden | vdfFindZip);
    QTreeWidgetItem* photos = Open(*tree, QStringLiteral("photos"));
    EXPECT_EQ(Kinds(photos), QStringList({"other=7"}));
    // The plug-in folder is looked at again while it gave nothing.
    QFile::copy(QStringLiteral(MIREL_ARKONA_PATH), Plugins + QStringLiteral("/Arkona.so"));
    // The same tree is asked again. Opening the path is enough to pick up the plug-in, with no
    // second SetZipperPath.
    photos = Open(*tree, QStringLiteral("photos"));
    EXPECT_EQ(Kinds(photos), QStringList({"other=7", "broken.zip=10", "set.zip=10"}));
}

} // namespace
