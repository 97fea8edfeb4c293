// The tree's volume level built from a fixed mount table: every kind with its
// caption, volumes that are not ready, discs that change and volumes that go.
#include <atomic>
#include <chrono>
#include <thread>

#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include "VornDirFileTreeTestSupport.h"
#include "common/TestSupport.h"

namespace {

// Each test starts from six folders under one temporary folder, which the mount table presents as
// volumes of different kinds. Tests change Volumes.State before or after a tree is built, to play
// a volume that answers, falls silent or leaves the table.
class VolumeLevel : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        ASSERT_TRUE(Temp.isValid());
        for (const char* name : {"usb", "nas", "cd", "ram", "floppy", "disk"}) {
            MakeEntry(Temp.path(), QString::fromUtf8(name) + QStringLiteral("/photos/"));
            // Roots holds the mount point with a trailing slash, the form used for SetReady and
            // DriveRootRole. Mount() gives it without the slash, as the mount table has it.
            Roots[name] = Temp.path() + QLatin1Char('/') + QString::fromUtf8(name) + QLatin1Char('/');
        }
        // This entry is what marks /dev/sdu1 as removable: it is expected to become dkRemovable,
        // while /dev/sdv1, not named here, is expected to become dkFixed.
        Volumes.State->Removable << QStringLiteral("/dev/sdu1");
        // A reference, so the lines are appended to what TFixedVolumes already put there. The
        // volume "/" comes from that, not from this function.
        QByteArray& table = Volumes.State->MountInfo;
        table += MountLine(10, "8:81", Mount("usb"), "vfat", QStringLiteral("/dev/sdu1"));
        table += MountLine(11, "0:60", Mount("nas"), "nfs4", QStringLiteral("server:/export"));
        table += MountLine(12, "11:0", Mount("cd"), "iso9660", QStringLiteral("/dev/sr0"));
        table += MountLine(13, "0:70", Mount("ram"), "tmpfs", QStringLiteral("tmpfs"));
        table += MountLine(14, "2:0", Mount("floppy"), "vfat", QStringLiteral("/dev/fd0"));
        table += MountLine(15, "8:97", Mount("disk"), "ext4", QStringLiteral("/dev/sdv1"));
        table += MountLine(16, "0:20", QStringLiteral("/proc"), "proc", QStringLiteral("proc"));
        Volumes.SetReady(Roots["usb"], 0x1001, QStringLiteral("STICK"));
        // The label stays empty and the server name goes into the last argument; the expected
        // caption is then "server:/export (<mount point>)".
        Volumes.SetReady(Roots["nas"], 0x1002, QString(), QStringLiteral("server:/export"));
        Volumes.SetReady(Roots["ram"], 0x1003);
        Volumes.SetReady(Roots["floppy"], 0x1004);
        Volumes.SetReady(Roots["disk"], 0x1005);
        // The CD-ROM drive holds no disc: it does not answer.
    }
    QString Mount(const char* name) const { return Temp.path() + QLatin1Char('/') + QString::fromUtf8(name); }

    // Finds a drive by its stored root path, not by its caption, because captions change with the
    // medium. Gives nullptr when no node has that root. Roots.at() is needed in a const method and
    // throws for a name that SetUp did not enter.
    QTreeWidgetItem* DriveNode(TVornDirFileTree& tree, const char* name) const
    {
        for (int i = 0; i < tree.RootNode()->childCount(); ++i) {
            QTreeWidgetItem* node = tree.RootNode()->child(i);
            if (node->data(0, TVornDirFileTree::DriveRootRole).toString() == Roots.at(name))
                return node;
        }
        return nullptr;
    }

    // Clicks Node as the user would, on the shown tree.
    static void Click(TVornDirFileTree& tree, QTreeWidgetItem* node)
    {
        // visualItemRect is in viewport coordinates, so the node must be scrolled into view first
        // or the click would land outside the visible area.
        tree.scrollToItem(node);
        const QRect rect = tree.visualItemRect(node);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, rect.center());
    }

    // The handler keeps a reference to errors, so the caller's list must outlive the tree; the
    // tests declare it first. Setting bHandled keeps a message box from opening.
    std::unique_ptr<TVornDirFileTree> ShownTree(QStringList& errors)
    {
        auto tree = MakeTree(Volumes);
        tree->OnError = [&errors](QObject*, QString& sErr, bool& bHandled) {
            errors << sErr;
            bHandled = true;
        };
        tree->resize(600, 400);
        tree->show();
        // Clicks need a window that is really on screen. EXPECT is used because ASSERT cannot
        // stand in a function that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(tree.get()));
        return tree;
    }

    QTemporaryDir Temp;
    std::map<std::string, QString> Roots;
    TFixedVolumes Volumes;
};

TEST_F(VolumeLevel, ListsEveryKindWithCaptionAndButton)
{
    auto tree = MakeTree(Volumes);
    QTreeWidgetItem* root = tree->RootNode();
    EXPECT_TRUE(root->isExpanded());
    // Seven is "/" plus the six folders of SetUp; the eighth line of the table, /proc, must not
    // show up.
    ASSERT_EQ(root->childCount(), 7) << "proc is left out";
    EXPECT_EQ(root->child(0)->text(0), QStringLiteral("Local Drive (/)"));

    struct TExpect {
        const char* name;
        int kind;
        QString caption;
        bool button;
    };
    const TExpect expected[] = {
        {"usb", dkRemovable, QStringLiteral("STICK (%1)").arg(Mount("usb")), true},
        {"nas", dkRemote, QStringLiteral("server:/export (%1)").arg(Mount("nas")), true},
        {"cd", dkCdrom, QStringLiteral("CD-ROM (%1)").arg(Mount("cd")), false},
        {"ram", dkRamDisk, QStringLiteral("Ramdisk Drive (%1)").arg(Mount("ram")), true},
        // A floppy is not touched when the tree is built.
        {"floppy", dkFloppy, QStringLiteral("3.5\" Floppy (%1)").arg(Mount("floppy")), false},
        {"disk", dkFixed, QStringLiteral("Local Drive (%1)").arg(Mount("disk")), true},
    };
    for (const TExpect& e : expected) {
        QTreeWidgetItem* node = DriveNode(*tree, e.name);
        ASSERT_NE(node, nullptr) << e.name;
        EXPECT_EQ(TVornDirFileTree::NodeKind(node), e.kind) << e.name;
        EXPECT_EQ(node->text(0), e.caption) << e.name;
        // A button is one child under a node that has not been read yet. The floppy has none
        // although its details are ready with serial 0x1004.
        EXPECT_EQ(node->childCount() == 1, e.button) << e.name;
        EXPECT_FALSE(node->isExpanded()) << e.name;
        EXPECT_EQ(tree->GetNodePath(node), Roots.at(e.name));
    }
    // The drive that did not answer has serial 0; one that did carries the serial given to
    // SetReady.
    EXPECT_EQ(TVornDirFileTree::NodeSerial(DriveNode(*tree, "cd")), 0u);
    EXPECT_EQ(TVornDirFileTree::NodeSerial(DriveNode(*tree, "usb")), 0x1001u);
}

TEST_F(VolumeLevel, ClickingEmptyCdromReportsAndReturnsToPreviousNode)
{
    QStringList errors;
    auto tree = ShownTree(errors);
    // Another drive is selected first, so that there is a node to fall back to when the CD-ROM
    // drive turns out to be empty.
    QTreeWidgetItem* disk = DriveNode(*tree, "disk");
    Click(*tree, disk);
    ASSERT_EQ(tree->Selected(), disk);
    EXPECT_TRUE(errors.isEmpty());

    QTreeWidgetItem* cd = DriveNode(*tree, "cd");
    Click(*tree, cd);
    EXPECT_EQ(errors, QStringList({QStringLiteral("CD-ROM is empty! Please insert a CD.")}));
    EXPECT_EQ(tree->Selected(), disk);
    EXPECT_EQ(tree->CurrentNode(), disk);
    EXPECT_EQ(cd->childCount(), 0);

    // A disc goes in: the next click reads the drive with its new label.
    Volumes.SetReady(Roots["cd"], 0x2001, QStringLiteral("HOLIDAY"));
    tree->SetVolumeSource(Volumes.Source());
    Click(*tree, cd);
    // errors is not cleared in between, so a size of 1 means the second click added no message.
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(tree->Selected(), cd);
    EXPECT_EQ(cd->text(0), QStringLiteral("HOLIDAY (%1)").arg(Mount("cd")));
    EXPECT_EQ(ChildCaptions(cd), QStringList({QStringLiteral("photos")}));
}

TEST_F(VolumeLevel, NotReadyMessagesOfEachKind)
{
    QStringList errors;
    auto tree = ShownTree(errors);
    {
        // Details can be read from other threads, hence the lock. The block releases it before
        // UpdateDrive asks for the details again. The tree was built while the volumes still
        // answered, so the nodes exist already.
        std::lock_guard<std::mutex> guard(Volumes.State->Lock);
        Volumes.State->Details.clear();
    }
    const std::pair<const char*, QString> cases[] = {
        {"usb", QStringLiteral("Please make sure the removable drive is ready.")},
        {"nas", QStringLiteral("Please make sure the network hard disk mapping is correct.")},
        {"floppy", QStringLiteral("Floppy drive is empty! Please insert a floppy disk.")},
    };
    for (const auto& c : cases) {
        errors.clear();
        tree->UpdateDrive(DriveNode(*tree, c.first));
        EXPECT_EQ(errors, QStringList({c.second})) << c.first;
    }
    // A fixed disk or RAM disk that does not answer fails without a message.
    errors.clear();
    EXPECT_FALSE(tree->UpdateDrive(DriveNode(*tree, "ram")));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(VolumeLevel, HandlerMayRewriteOrLeaveTheMessage)
{
    auto tree = MakeTree(Volumes);
    QString seen;
    // sErr and bHandled are passed by reference: the handler gets the text before anything is
    // shown and reports back through bHandled, which must be false on entry.
    tree->OnError = [&](QObject* sender, QString& sErr, bool& bHandled) {
        EXPECT_EQ(sender, tree.get());
        EXPECT_FALSE(bHandled);
        seen = sErr;
        bHandled = true;
    };
    EXPECT_FALSE(tree->UpdateDrive(DriveNode(*tree, "cd")));
    EXPECT_EQ(seen, rsNoCdromTip);
}

TEST_F(VolumeLevel, UnhandledErrorGoesToAMessageBox)
{
    auto tree = MakeTree(Volumes);
    tree->OnError = nullptr;
    EXPECT_FALSE(tree->UpdateDrive(DriveNode(*tree, "cd")));
    QMessageBox* shown = nullptr;
    // UpdateDrive has already returned while the box is still open, so the box does not block the
    // caller and can be found among the top-level widgets.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box && box->isVisible() && box->text() == rsNoCdromTip)
            shown = box;
    }
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->windowTitle(), QStringLiteral("Error"));
    // Left open, the box would still be visible to later tests that look through the top-level
    // widgets.
    shown->close();
}

TEST_F(VolumeLevel, VanishedVolumeIsNotFoundAndEjectedMediumNotReady)
{
    // A removable medium or a disc leaves the mount table when it is taken
    // out: its drive reads as not ready. Any other volume that is gone is
    // not found.
    const struct {
        const char* name;
        QString message;
    } cases[] = {
        {"usb", rsNoRemoveTip},
        {"cd", rsNoCdromTip},
        {"floppy", rsNoFloppyTip},
        {"nas", QStringLiteral("Drive(%1) not found, cannot be updated!")},
        {"disk", QStringLiteral("Drive(%1) not found, cannot be updated!")},
    };
    // Kept aside because each round cuts the table down to "/" and the next tree has to be built
    // from the full one.
    const QByteArray table = Volumes.State->MountInfo;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Volumes.State->MountInfo = table;
        QStringList errors;
        auto tree = ShownTree(errors);
        QTreeWidgetItem* node = DriveNode(*tree, c.name);
        ASSERT_NE(node, nullptr);
        const int kind = TVornDirFileTree::NodeKind(node);
        // Only the table changes, after the tree is built. The details of usb, floppy, nas and
        // disk stay ready, so it is the missing table line that makes these updates fail.
        Volumes.State->MountInfo = MountLine(1, "8:1", QStringLiteral("/"), "ext4", QStringLiteral("/dev/sda1"));
        EXPECT_FALSE(tree->UpdateDrive(node));
        // Messages with a place marker get the root path: for nas, "Drive(<temp>/nas/) not found,
        // cannot be updated!". The others are compared as they are.
        EXPECT_EQ(errors, QStringList({c.message.contains(QLatin1String("%1")) ? c.message.arg(Roots[c.name]) : c.message}));
        EXPECT_EQ(node->childCount(), 0);
        EXPECT_EQ(TVornDirFileTree::NodeSerial(node), 0u);
        EXPECT_EQ(TVornDirFileTree::NodeKind(node), kind) << "the drive keeps its kind";
    }
}

TEST_F(VolumeLevel, SelectPathOnVolumeThatIsNotReadyStops)
{
    QStringList errors;
    auto tree = ShownTree(errors);
    tree->SelectPath(Roots["cd"] + QStringLiteral("photos"));
    EXPECT_EQ(errors, QStringList({rsNoCdromTip}));
    EXPECT_NE(tree->GetSelectedPath(), Roots["cd"] + QStringLiteral("photos/"));
    // The failed walk leaves the tree usable: the next path is followed, and "PHOTOS" ends at the
    // folder under its name on disk, "photos".
    tree->SelectPath(Roots["usb"] + QStringLiteral("PHOTOS"));
    EXPECT_EQ(tree->GetSelectedPath(), Roots["usb"] + QStringLiteral("photos/"));
}

// At namespace scope and atomic, because the waiting reader runs beside the test and may still
// look at it after the test body has ended.
std::atomic<bool> gWakeDeadMount {false};

TEST_F(VolumeLevel, DeadNetworkMountShowsNotReadyWithoutHoldingTheTree)
{
    TVolumeSource source = Volumes.Source();
    // Copied before ReadDetails is replaced, so that the new reader calls the old one and not
    // itself. Both captures are by value, as the reader can outlast this function.
    const TVolumeDetailsReader answering = source.ReadDetails;
    const QString nas = Roots["nas"];
    source.ReadDetails = [answering, nas](const TVolume& v) {
        // Only the nas root waits; for other volumes the first condition is false and the answer
        // comes at once.
        while (v.Root == nas && !gWakeDeadMount.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return answering(v);
    };
    auto tree = std::make_unique<TVornDirFileTree>();
    tree->SetVolumeSource(source);
    // Source and time limit are set before InitTree, so that the very first reading of the volumes
    // is already under the limit.
    tree->SetVolumeTimeout(200);
    QStringList errors;
    tree->OnError = [&errors](QObject*, QString& sErr, bool& bHandled) {
        errors << sErr;
        bHandled = true;
    };
    // Returns although the reader of the network volume only ends when the test wakes it.
    tree->InitTree(false);
    QTreeWidgetItem* node = DriveNode(*tree, "nas");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(TVornDirFileTree::NodeSerial(node), 0u);
    EXPECT_EQ(node->childCount(), 0);
    EXPECT_EQ(TVornDirFileTree::NodeSerial(DriveNode(*tree, "usb")), 0x1001u) << "other volumes still answer";
    tree->UpdateDrive(node);
    EXPECT_EQ(errors, QStringList({rsNoRemoteTip}));
    // Lets the waiting reader leave its loop and finish.
    gWakeDeadMount = true;
}

} // namespace
