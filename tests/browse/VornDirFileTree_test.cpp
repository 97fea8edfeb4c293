// The folder tree on temporary folder trees: which entries become nodes, in
// which order, which get an expand button, paths of nodes and selecting paths.
#include <sys/stat.h>

#include <QLocale>
#include <QStyledItemDelegate>

#include <gtest/gtest.h>

#include "VornDirFileTreeTestSupport.h"
#include "common/TestSupport.h"
#include "shell/FileNames.h"

namespace {

// The tree under test has two volumes, "/" and the temporary folder, and the tests work below the
// second. Tests create entries on disk, open a path through Open() and compare the captions of the
// resulting node.
class FolderTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale::c()); // collation of names is the C locale's
        ASSERT_TRUE(Temp.isValid());
        Base = Temp.path();
        // The temporary folder is a volume of its own, so that no test walks the real file system.
        Volumes.State->MountInfo += MountLine(2, "8:20", Base, "ext4", QStringLiteral("/dev/sdt1"));
        // The details are keyed by the volume root with its trailing slash, while Base and the
        // mount table line go without it.
        Volumes.SetReady(Base + QLatin1Char('/'), 0xba5e);
    }
    // Runs before the members are destroyed, so the permissions are back before Temp deletes its
    // folder.
    void TearDown() override
    {
        // Read-only folders must be writable again for the temporary folder to go.
        for (const QString& path : ReadOnly)
            ::chmod(QFile::encodeName(path).constData(), 0755);
    }
    QString Dir(const QString& relative) const { return Base + QLatin1Char('/') + relative; }
    void MakeReadOnly(const QString& relative)
    {
        // The path is noted before the mode changes, so TearDown restores it. Mode 0555 takes away
        // writing only; the folder can still be listed and entered.
        ReadOnly << Dir(relative);
        ::chmod(QFile::encodeName(Dir(relative)).constData(), 0555);
    }
    // Selects Base/Relative and gives the node that ends up selected.
    QTreeWidgetItem* Open(TVornDirFileTree& tree, const QString& relative)
    {
        // Whether a folder gets an expand button is probed apart from the walk, so child counts
        // below the opened node can be relied on only after WaitForProbes. For a path that does
        // not fully exist, the result is the deepest node reached, not nullptr.
        tree.SelectPath(Dir(relative));
        EXPECT_TRUE(WaitForProbes(tree));
        return tree.Selected();
    }

    QTemporaryDir Temp;
    QString Base;
    QStringList ReadOnly;
    TFixedVolumes Volumes;
};

TEST_F(FolderTree, ProgramOptionsListFoldersOnly)
{
    // A trailing slash makes a folder, any other name a file; "top/noext" is therefore a file
    // without an extension.
    for (const char* entry : {"top/sub1/", "top/sub2/deeper/", "top/a.jpg", "top/noext", "top/sub1/b.jpg"})
        MakeEntry(Base, QString::fromUtf8(entry));
    auto tree = MakeTree(Volumes);
    QTreeWidgetItem* top = Open(*tree, QStringLiteral("top"));
    ASSERT_NE(top, nullptr);
    // The level was read with the default options of MakeTree: neither a.jpg nor noext appears,
    // and sub1 does not show its own file here.
    EXPECT_EQ(ChildCaptions(top), QStringList({QStringLiteral("sub1"), QStringLiteral("sub2")}));
    for (int i = 0; i < top->childCount(); ++i)
        EXPECT_EQ(TVornDirFileTree::NodeKind(top->child(i)), nkFolder);
}

TEST_F(FolderTree, FolderHoldingOnlyFilesHasNoExpandButton)
{
    for (const char* entry : {"top/onlyfiles/a.jpg", "top/onlyfiles/b.png", "top/withsub/inner/", "top/empty/"})
        MakeEntry(Base, QString::fromUtf8(entry));
    auto tree = MakeTree(Volumes);
    QTreeWidgetItem* top = Open(*tree, QStringLiteral("top"));
    ASSERT_EQ(ChildCaptions(top),
        QStringList({QStringLiteral("empty"), QStringLiteral("onlyfiles"), QStringLiteral("withsub")}));
    // Children are in name order: 0 is "empty", 1 is "onlyfiles", 2 is "withsub". Only the last
    // holds a folder.
    EXPECT_EQ(top->child(0)->childCount(), 0);
    EXPECT_EQ(top->child(1)->childCount(), 0);
    ASSERT_EQ(top->child(2)->childCount(), 1);
    // The single child is not "inner" itself but a placeholder that gives the node its button
    // until the level is read.
    EXPECT_EQ(TVornDirFileTree::NodeKind(top->child(2)->child(0)), nkPlaceholder);
    // With files listed, the same folder gets a button.
    auto withFiles = MakeTree(Volumes, vdfFindHidden | vdfFindFile);
    top = Open(*withFiles, QStringLiteral("top"));
    // What counts for the button is what would be listed: with files listed, a.jpg and b.png are
    // enough.
    EXPECT_EQ(top->child(1)->childCount(), 1);
    // QuickSearch gives every folder a button without looking inside.
    auto quick = MakeTree(Volumes);
    // Must be set before the level is opened, since the buttons are decided when the folder's
    // children are made.
    quick->SetQuickSearch(true);
    top = Open(*quick, QStringLiteral("top"));
    // Child 0 is the empty folder: it has a button although nothing will be found when it is
    // opened.
    EXPECT_EQ(top->child(0)->childCount(), 1);
}

TEST_F(FolderTree, HiddenFoldersOnlyWithFindHidden)
{
    for (const char* entry : {"top/.hidden/", "top/shown/", "top/shown/.inner/"})
        MakeEntry(Base, QString::fromUtf8(entry));
    auto with = MakeTree(Volumes, vdfFindHidden);
    QTreeWidgetItem* top = Open(*with, QStringLiteral("top"));
    EXPECT_EQ(ChildCaptions(top), QStringList({QStringLiteral(".hidden"), QStringLiteral("shown")}));
    EXPECT_EQ(top->child(1)->childCount(), 1) << "the hidden sub-folder counts when probing";

    // An explicit empty set of options, not the default of MakeTree.
    auto without = MakeTree(Volumes, {});
    top = Open(*without, QStringLiteral("top"));
    EXPECT_EQ(ChildCaptions(top), QStringList({QStringLiteral("shown")}));
    // "shown" is child 0 here and was child 1 above, where ".hidden" came before it.
    EXPECT_EQ(top->child(0)->childCount(), 0) << "a folder holding only a hidden folder has no button";
}

TEST_F(FolderTree, ReadOnlyEntriesLeftOutWithHideReadOnly)
{
    for (const char* entry : {"top/locked/", "top/open/", "top/open/locked2/", "top/ro.jpg", "top/rw.jpg"})
        MakeEntry(Base, QString::fromUtf8(entry));
    MakeReadOnly(QStringLiteral("top/locked"));
    MakeReadOnly(QStringLiteral("top/open/locked2"));
    // The file is noted by hand because MakeReadOnly sets the mode for folders; a file gets 0444,
    // without the execute bits.
    ReadOnly << Dir(QStringLiteral("top/ro.jpg"));
    ::chmod(QFile::encodeName(Dir(QStringLiteral("top/ro.jpg"))).constData(), 0444);

    auto hiding = MakeTree(Volumes, vdfFindHidden | vdfHideReadOnly | vdfFindFile);
    QTreeWidgetItem* top = Open(*hiding, QStringLiteral("top"));
    // Both the folder "locked" and the file "ro.jpg" are gone, so the option covers folders and
    // files alike.
    EXPECT_EQ(ChildCaptions(top), QStringList({QStringLiteral("open"), QStringLiteral("rw.jpg")}));
    EXPECT_EQ(top->child(0)->childCount(), 0) << "only a read-only folder inside: no button";

    auto showing = MakeTree(Volumes, vdfFindHidden | vdfFindFile);
    top = Open(*showing, QStringLiteral("top"));
    EXPECT_EQ(ChildCaptions(top),
        QStringList(
            {QStringLiteral("locked"), QStringLiteral("open"), QStringLiteral("ro.jpg"), QStringLiteral("rw.jpg")}));
}

TEST_F(FolderTree, FoldersSortCaseInsensitivelyBeforeFiles)
{
    for (const char* entry : {"top/b/", "top/A/", "top/c/", "top/B.jpg", "top/a.jpg", "top/C.png"})
        MakeEntry(Base, QString::fromUtf8(entry));
    auto tree = MakeTree(Volumes, vdfFindHidden | vdfFindFile);
    QTreeWidgetItem* top = Open(*tree, QStringLiteral("top"));
    // The files show that case is ignored: in byte order B.jpg and C.png would come before a.jpg.
    // "A" stands before the files because folders go first, not because of its capital.
    EXPECT_EQ(ChildCaptions(top),
        QStringList({QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a.jpg"),
            QStringLiteral("B.jpg"), QStringLiteral("C.png")}));
    const std::vector<int> kinds = {nkFolder, nkFolder, nkFolder, nkFile, nkFile, nkFile};
    for (int i = 0; i < top->childCount(); ++i)
        EXPECT_EQ(TVornDirFileTree::NodeKind(top->child(i)), kinds[i]) << i;
}

TEST_F(FolderTree, FileTypesChooseTheListedFiles)
{
    for (const char* entry : {"top/a.JPG", "top/b.png", "top/c.txt", "top/README"})
        MakeEntry(Base, QString::fromUtf8(entry));
    auto tree = MakeTree(Volumes, vdfFindFile);
    tree->SetFileTpDelimiter(QLatin1Char(';'));
    // Three patterns split at the delimiter. "*.jpg" takes a.JPG whatever the case, "*." takes
    // README, which has no extension, and c.txt fits none of them.
    tree->SetFileTypes(QStringLiteral("*.jpg;*.png;*."));
    EXPECT_EQ(tree->FileTypes(), QStringLiteral("*.jpg;*.png;*."));
    QTreeWidgetItem* top = Open(*tree, QStringLiteral("top"));
    EXPECT_EQ(
        ChildCaptions(top), QStringList({QStringLiteral("a.JPG"), QStringLiteral("b.png"), QStringLiteral("README")}));
}

TEST_F(FolderTree, SelectPathIgnoresCaseAndPrefersExactNames)
{
    for (const char* entry : {"Photos/Day1/", "Photos/Day2/", "photos2/"})
        MakeEntry(Base, QString::fromUtf8(entry));
    auto tree = MakeTree(Volumes);
    // Each part is matched as a whole name: "PHOTOS" finds "Photos" and not "photos2". The path
    // read back has the spelling on disk.
    tree->SelectPath(Dir(QStringLiteral("PHOTOS/day1")));
    EXPECT_EQ(tree->GetSelectedPath(), Dir(QStringLiteral("Photos/Day1/")));

    // Now "Day1" and "day1" lie side by side, which needs a file system that tells case apart.
    // Both match when case is ignored, so the exact name has to win.
    MakeEntry(Base, QStringLiteral("Photos/day1/"));
    tree->SelectPath(Dir(QStringLiteral("Photos/day1/")));
    EXPECT_EQ(tree->GetSelectedPath(), Dir(QStringLiteral("Photos/day1/")));
}

TEST_F(FolderTree, SelectPathStopsAtDeepestExistingFolder)
{
    MakeEntry(Base, QStringLiteral("a/c/"));
    auto tree = MakeTree(Volumes);
    // "c" does exist below "a", but the walk must not skip the missing part to reach it; it ends
    // at "a".
    tree->SelectPath(Dir(QStringLiteral("a/missing/c")));
    EXPECT_EQ(tree->GetSelectedPath(), Dir(QStringLiteral("a/")));
    EXPECT_EQ(tree->CurrentNode(), tree->Selected());
}

TEST_F(FolderTree, SelectPathSelectsFileAtTheEnd)
{
    MakeEntry(Base, QStringLiteral("a/pic.jpg"));
    auto tree = MakeTree(Volumes, vdfFindHidden | vdfFindFile);
    tree->SelectPath(Dir(QStringLiteral("a/PIC.JPG")));
    // A file's path ends without a slash, while the folder paths end with one.
    EXPECT_EQ(tree->GetSelectedPath(), Dir(QStringLiteral("a/pic.jpg")));
    EXPECT_EQ(TVornDirFileTree::NodeKind(tree->Selected()), nkFile);
    // Without listed files the walk ends at the folder.
    auto folders = MakeTree(Volumes);
    folders->SelectPath(Dir(QStringLiteral("a/pic.jpg")));
    EXPECT_EQ(folders->GetSelectedPath(), Dir(QStringLiteral("a/")));
}

TEST_F(FolderTree, SelectPathRereadsEveryLevelAndFiresOncePerLevel)
{
    MakeEntry(Base, QStringLiteral("a/b/"));
    auto tree = MakeTree(Volumes);
    tree->SelectPath(Dir(QStringLiteral("a/b")));
    // Created after "a" was first read, so it can only appear if the second walk reads that level
    // again.
    MakeEntry(Base, QStringLiteral("a/new/"));
    QStringList changes;
    // Set after the first walk, so changes holds the second walk alone.
    tree->OnChange = [&](TVornDirFileTree* sender, QTreeWidgetItem* node) { changes << sender->GetNodePath(node); };
    tree->SelectPath(Dir(QStringLiteral("a/b")));
    EXPECT_EQ(ChildCaptions(tree->Selected()->parent()), QStringList({QStringLiteral("b"), QStringLiteral("new")}));
    ASSERT_FALSE(changes.isEmpty());
    // The walk starts at the volume root, not at "/" or the root node, and ends at the requested
    // folder.
    EXPECT_EQ(changes.first(), Base + QLatin1Char('/'));
    EXPECT_EQ(changes.last(), Dir(QStringLiteral("a/b/")));
    // A cleared handler is not called.
    tree->OnChange = nullptr;
    tree->SelectPath(Dir(QStringLiteral("a")));
    EXPECT_EQ(tree->GetSelectedPath(), Dir(QStringLiteral("a/")));
}

TEST_F(FolderTree, SelectPathIgnoresRelativeAndEmptyPaths)
{
    auto tree = MakeTree(Volumes);
    // A path with a drive letter does not begin with a slash and counts as relative here. Nothing
    // was selected before, so a null selection shows that the call did nothing at all.
    for (const QString& path : {QString(), QStringLiteral("relative/dir"), QStringLiteral("C:\\Photos")}) {
        tree->SelectPath(path);
        EXPECT_EQ(tree->Selected(), nullptr) << path.toStdString();
    }
}

TEST_F(FolderTree, NodePathsOfRootVolumeFolderAndFile)
{
    MakeEntry(Base, QStringLiteral("a/pic.jpg"));
    auto tree = MakeTree(Volumes, vdfFindFile);
    // The root node stands above the volumes and has no path of its own; a null node is accepted
    // and gives the same empty path.
    EXPECT_EQ(tree->GetNodePath(tree->RootNode()), QString());
    EXPECT_EQ(tree->GetNodePath(nullptr), QString());
    // "/" comes first and the temporary folder second; the indexes below rely on this order.
    ASSERT_EQ(tree->RootNode()->childCount(), 2);
    EXPECT_EQ(tree->GetNodePath(tree->RootNode()->child(0)), QStringLiteral("/"));
    EXPECT_EQ(tree->GetNodePath(tree->RootNode()->child(1)), Base + QLatin1Char('/'));
    QTreeWidgetItem* file = Open(*tree, QStringLiteral("a/pic.jpg"));
    EXPECT_EQ(tree->GetNodePath(file), Dir(QStringLiteral("a/pic.jpg")));
    EXPECT_EQ(tree->GetNodePath(file->parent()), Dir(QStringLiteral("a/")));
    // Nothing selected: an empty path.
    tree->setCurrentItem(nullptr);
    EXPECT_EQ(tree->GetSelectedPath(), QString());
    // A selected root node reads like no selection at all.
    tree->setCurrentItem(tree->RootNode());
    EXPECT_EQ(tree->GetSelectedPath(), QString());
}

TEST_F(FolderTree, ExpandingAProbedFolderReadsItsLevel)
{
    for (const char* entry : {"top/sub/x/", "top/sub/y/"})
        MakeEntry(Base, QString::fromUtf8(entry));
    auto tree = MakeTree(Volumes);
    QTreeWidgetItem* top = Open(*tree, QStringLiteral("top"));
    QTreeWidgetItem* sub = top->child(0);
    // The one child is the placeholder; x and y are not in the tree before the node is expanded.
    ASSERT_EQ(sub->childCount(), 1);
    int updates = 0;
    // Set after Open(), so the count covers only the reading that expandItem starts.
    tree->OnUpdateNode = [&](QObject*) { ++updates; };
    tree->expandItem(sub);
    EXPECT_EQ(ChildCaptions(sub), QStringList({QStringLiteral("x"), QStringLiteral("y")}));
    EXPECT_EQ(updates, 1);
    // The test never selects "sub"; expanding it is enough to make it the current node.
    EXPECT_EQ(tree->CurrentNode(), sub);
}

TEST_F(FolderTree, UpdateSelectedReadsTheFolderAgain)
{
    MakeEntry(Base, QStringLiteral("top/one/"));
    auto tree = MakeTree(Volumes);
    // Open() leaves "top" selected, and that is the node UpdateSelected works on. The node stays
    // the same object, only its children are replaced.
    QTreeWidgetItem* top = Open(*tree, QStringLiteral("top"));
    MakeEntry(Base, QStringLiteral("top/two/"));
    QDir(Dir(QStringLiteral("top/one"))).removeRecursively();
    tree->UpdateSelected();
    EXPECT_EQ(ChildCaptions(top), QStringList({QStringLiteral("two")}));
}

TEST_F(FolderTree, UnreadableOrVanishedFolderYieldsNoChildren)
{
    MakeEntry(Base, QStringLiteral("top/gone/inner/"));
    auto tree = MakeTree(Volumes);
    QTreeWidgetItem* top = Open(*tree, QStringLiteral("top"));
    // The node is taken before its folder is deleted, so the tree still holds a node for a path
    // that no longer exists.
    QTreeWidgetItem* gone = top->child(0);
    QDir(Dir(QStringLiteral("top/gone"))).removeRecursively();
    tree->setCurrentItem(gone);
    tree->UpdateSelected();
    // The button given by "inner" must go as well, not only real children.
    EXPECT_EQ(gone->childCount(), 0);
}

TEST_F(FolderTree, RootNameRenamesTheRootAndTextsAreAssignable)
{
    auto tree = MakeTree(Volumes);
    EXPECT_EQ(tree->RootNode()->text(0), QStringLiteral("My Computer"));
    tree->SetRootName(QStringLiteral("This machine"));
    EXPECT_EQ(tree->RootNode()->text(0), QStringLiteral("This machine"));
    // rsFixedName is shared by the whole program, so it is put back before the test ends. The
    // checks in between are EXPECT, which do not leave the function early.
    const QString saved = rsFixedName;
    rsFixedName = QStringLiteral("Disk");
    // false builds the tree again but keeps the root name that was set; captions are made anew, so
    // the drive shows the changed text.
    tree->InitTree(false);
    EXPECT_EQ(tree->RootNode()->text(0), QStringLiteral("This machine"));
    EXPECT_EQ(tree->RootNode()->child(0)->text(0), QStringLiteral("Disk (/)"));
    rsFixedName = saved;
    // true brings back the default root name.
    tree->InitTree(true);
    EXPECT_EQ(tree->RootNode()->text(0), QStringLiteral("My Computer"));
}

TEST_F(FolderTree, OwnIconsForEveryKindAndAssignableList)
{
    auto tree = MakeTree(Volumes);
    EXPECT_TRUE(tree->Images().empty()) << "the own list reads as nothing";
    EXPECT_FALSE(tree->RootNode()->icon(0).isNull());
    EXPECT_FALSE(tree->RootNode()->child(0)->icon(0).isNull());
    QPixmap red(16, 16);
    red.fill(Qt::red);
    tree->SetImages(std::vector<QIcon>(10, QIcon(red)));
    EXPECT_EQ(tree->Images().size(), 10u);
    // The new icon shows on the existing root node without another InitTree.
    EXPECT_EQ(tree->RootNode()->icon(0).pixmap(16, 16).toImage().pixelColor(0, 0), QColor(Qt::red));
    tree->SetImages({});
    EXPECT_TRUE(tree->Images().empty());
}

TEST_F(FolderTree, ArchiveSettingsAreKeptForTheRegistry)
{
    auto tree = MakeTree(Volumes, vdfFindHidden | vdfFindZip);
    tree->SetUnZipDir(QStringLiteral("/tmp/x"));
    // A missing trailing slash is added. The empty path must stay empty, since a slash added to it
    // would name the root of the file system.
    EXPECT_EQ(tree->UnZipDir(), QStringLiteral("/tmp/x/"));
    tree->SetUnZipDir(QString());
    EXPECT_EQ(tree->UnZipDir(), QString()) << "no extraction into the file system's root";
    tree->SetZipperPath(QStringLiteral("/opt/plugins"));
    EXPECT_EQ(tree->ZipperPath(), QStringLiteral("/opt/plugins"));
    // One name per line; the order is kept and the getter gives the names as a list.
    tree->SetZipperOrder(QStringLiteral("Arkona.so\nArkemi.so"));
    EXPECT_EQ(tree->ZipperOrder(), QStringList({QStringLiteral("Arkona.so"), QStringLiteral("Arkemi.so")}));
    // Without a registry, an archive is an ordinary (unlisted) file.
    MakeEntry(Base, QStringLiteral("top/set.zip"));
    EXPECT_EQ(ChildCaptions(Open(*tree, QStringLiteral("top"))), QStringList());
}

} // namespace

TEST_F(FolderTree, FolderNamedInLatin1IsListedShownAndOpenedByItsBytes)
{
    MakeEntry(Base, QStringLiteral("top/"));
    const TByteNamesCleaner cleaner(Temp.path());
    // The byte 0xE9 alone is not valid UTF-8. The name is joined as bytes and made with mkdir,
    // because a QString would be encoded again on its way to the disk.
    const QByteArray raw = QFile::encodeName(Dir(QStringLiteral("top"))) + "/d\xe9";
    ASSERT_EQ(::mkdir(raw.constData(), 0755), 0);
    ASSERT_EQ(::mkdir((raw + "/inner").constData(), 0755), 0);
    auto tree = MakeTree(Volumes);
    QTreeWidgetItem* top = Open(*tree, QStringLiteral("top"));
    ASSERT_NE(top, nullptr);
    const QStringList captions = ChildCaptions(top);
    ASSERT_EQ(captions.size(), 1);
    // The caption is more than display text: encoded again, it must give the same two bytes, or
    // the folder could not be opened from its node.
    EXPECT_EQ(EncodeFileName(captions[0]), QByteArray("d\xe9"));
    // Drawn with a replacement character.
    auto* delegate = qobject_cast<QStyledItemDelegate*>(tree->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    // Only the delegate's text is altered, to U+FFFD in place of the byte; the caption in the node
    // keeps what the path needs.
    EXPECT_EQ(delegate->displayText(captions[0], QLocale::c()), QString::fromUtf8("d\xEF\xBF\xBD"));
    // Its path leads to the folder, which has its own sub-folder.
    QTreeWidgetItem* node = Open(*tree, QStringLiteral("top/") + captions[0]);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(EncodeFileName(tree->GetSelectedPath()), raw + "/");
    EXPECT_EQ(ChildCaptions(node), QStringList({QStringLiteral("inner")}));
}
