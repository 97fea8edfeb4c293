// The folder tree on folders that never answer, as below a dead network
// mount: the window keeps running, the not-ready text appears, probes of the
// other folders go on, and closing does not wait for a stuck worker.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <QLocale>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "VornDirFileTreeTestSupport.h"
#include "browse/DirTreeReader.h"
#include "common/TestSupport.h"
#include "shell/DirReader.h"

namespace {

// A folder reader that hangs in the folders named, as a dead mount does,
// until the test releases it (or, so that old code still ends, for 20 s).
// Every other folder is read from disk, after Delay.
struct THangingFolders {
    // Used by the test thread and by the workers, so every access after the workers start needs
    // Lock. Each reader holds a shared pointer to it, which keeps it alive for a worker that
    // outlasts the tree or the fixture.
    struct TState {
        std::mutex Lock;
        std::condition_variable Wake;
        QStringList Hanging; // with a trailing "/"
        bool Released = false;
        // Counts arrivals in hanging folders, not departures, and is never lowered.
        int Entered = 0;
        std::chrono::microseconds Delay {0};
    };
    std::shared_ptr<TState> State = std::make_shared<TState>();

    TDirReader Reader() const
    {
        // The lambda captures this copy and not the struct, so it stays valid on a worker after
        // the struct is gone.
        const std::shared_ptr<TState> state = State;
        return [state](const QString& folder, bool wantReadOnly, const TDirEntryVisitor& visit) {
            // Folders may arrive with or without the closing slash. "top/dead" becomes "top/dead/"
            // and so matches the entry in Hanging.
            const QString key = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
            std::chrono::microseconds delay {0};
            {
                std::unique_lock<std::mutex> lock(state->Lock);
                delay = state->Delay;
                if (state->Hanging.contains(key)) {
                    // Raised before the wait, so a test that sees Entered() above zero knows that
                    // a worker has reached the folder.
                    ++state->Entered;
                    // Waiting gives up the lock, so other folders can still be read meanwhile.
                    // After Release the condition already holds and later calls pass straight
                    // through to the disk.
                    state->Wake.wait_for(lock, std::chrono::seconds(20), [&] { return state->Released; });
                }
            }
            // Sleeps after the lock is dropped; otherwise the delays of several workers would add
            // up.
            if (delay.count() > 0)
                std::this_thread::sleep_for(delay);
            return ReadDirEntries(folder, wantReadOnly, visit);
        };
    }
    // Stores the folder as given, so it has to end in "/" to be found by the reader.
    void Hang(const QString& folder)
    {
        std::lock_guard<std::mutex> guard(State->Lock);
        State->Hanging << folder;
    }
    int Entered() const
    {
        std::lock_guard<std::mutex> guard(State->Lock);
        return State->Entered;
    }
    void Release()
    {
        std::lock_guard<std::mutex> guard(State->Lock);
        State->Released = true;
        State->Wake.notify_all();
    }
};

// Fixture for trees whose folder reads go through Folders. A test mounts Base, names the folders
// that hang, and only then calls Tree, because that call already starts reading.
class HangingFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        ASSERT_TRUE(Temp.isValid());
        Base = Temp.path();
        for (const char* entry : {"top/dead/inner/", "top/live/inner/", "top/plain/"})
            MakeEntry(Base, QString::fromUtf8(entry));
    }
    void TearDown() override
    {
        // Wakes the stuck workers first, or the wait below would run out. The worker count is
        // shared by the whole process, so one left over here would also be counted by the next
        // test.
        Folders.Release();
        // The abandoned workers end once their folder answers.
        EXPECT_TRUE(QTest::qWaitFor([] { return TDirTreeReader::PendingWorkers() == 0; }, 10000));
    }
    // Adds to the mount table, so a second call on the same Volumes would leave the first line in
    // place.
    void MountBase(const char* fsType, const char* device)
    {
        Volumes.State->MountInfo += MountLine(2, "8:20", Base, fsType, QString::fromLatin1(device));
        Volumes.SetReady(Base + QLatin1Char('/'), 0xba5e);
    }
    // Sets the reader and the time limit before InitTree, which is why MakeTree is not used: that
    // one initialises the tree at once, with the default reader.
    std::unique_ptr<TVornDirFileTree> Tree(int timeoutMs = 300)
    {
        auto tree = std::make_unique<TVornDirFileTree>();
        tree->SetVolumeSource(Volumes.Source());
        tree->SetOptions(vdfFindHidden);
        tree->SetDirReader(Folders.Reader());
        tree->SetFolderTimeout(timeoutMs);
        tree->OnError = [this](QObject*, QString& sErr, bool& bHandled) {
            Errors << sErr;
            bHandled = true;
        };
        tree->InitTree(false);
        EXPECT_TRUE(WaitForProbes(*tree));
        return tree;
    }
    QString Dir(const QString& relative) const { return Base + QLatin1Char('/') + relative; }
    // Finds a direct child by caption. A null node or an unknown caption gives null.
    static QTreeWidgetItem* Child(QTreeWidgetItem* node, const QString& caption)
    {
        for (int i = 0; node && i < node->childCount(); ++i) {
            if (node->child(i)->text(0) == caption)
                return node->child(i);
        }
        return nullptr;
    }

    QTemporaryDir Temp;
    QString Base;
    TFixedVolumes Volumes;
    THangingFolders Folders;
    QStringList Errors;
};

} // namespace

TEST_F(HangingFolders, LevelThatHangsShowsTheNotReadyTextWhileTimersRun)
{
    // The text is that of the kind of volume the folder lies on; a fixed disk
    // does not hang on its own, so there it is the network text.
    const struct {
        const char* fsType;
        const char* device;
        bool removable;
        QString expected;
    } cases[] = {
        {"nfs4", "server:/export", false, rsNoRemoteTip},
        {"vfat", "/dev/sdu1", true, rsNoRemoveTip},
        {"ext4", "/dev/sdt1", false, rsNoRemoteTip},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fsType);
        // Starts each case with a new mount table; otherwise the previous case's line for Base
        // would still be there.
        Volumes = TFixedVolumes();
        if (c.removable)
            Volumes.State->Removable << QString::fromLatin1(c.device);
        MountBase(c.fsType, c.device);
        Errors.clear();
        Folders.Hang(Dir(QStringLiteral("top/dead/")));
        auto tree = Tree();
        tree->SelectPath(Dir(QStringLiteral("top")));
        ASSERT_TRUE(WaitForProbes(*tree));
        QTreeWidgetItem* top = tree->Selected();
        ASSERT_NE(top, nullptr);
        QTreeWidgetItem* dead = Child(top, QStringLiteral("dead"));
        ASSERT_NE(dead, nullptr);
        // The single child is the placeholder behind the button. The probe got no answer, so the
        // folder is treated as one that may have sub-folders.
        EXPECT_EQ(dead->childCount(), 1) << "a folder that does not answer keeps its expand button";

        int ticks = 0;
        QTimer timer;
        // With a limit of 300 ms a 5 ms timer has room for dozens of ticks, so asking for 3 allows
        // for a slow machine but still fails if SelectPath blocks the event loop.
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start();
        tree->SelectPath(Dir(QStringLiteral("top/dead/inner")));
        timer.stop();
        EXPECT_GE(ticks, 3) << "timers stop while the folder is read";
        EXPECT_EQ(Errors, QStringList({c.expected}));
        // Selecting a path reads every level again: the nodes are new ones.
        EXPECT_EQ(tree->GetSelectedPath(), Dir(QStringLiteral("top/"))) << "the selection goes back";
        dead = Child(tree->Selected(), QStringLiteral("dead"));
        ASSERT_NE(dead, nullptr);
        // Once opening has failed, the button is gone, unlike after the unanswered probe above.
        EXPECT_EQ(dead->childCount(), 0);

        // Opening it by hand tells the same, and the folders beside it still open.
        Errors.clear();
        tree->setCurrentItem(dead);
        tree->UpdateSelected();
        EXPECT_EQ(Errors, QStringList({c.expected}));
        tree->SelectPath(Dir(QStringLiteral("top/live/inner")));
        EXPECT_EQ(tree->GetSelectedPath(), Dir(QStringLiteral("top/live/inner/")));
    }
}

TEST_F(HangingFolders, ProbesGoOnPastAFolderThatHangs)
{
    MountBase("ext4", "/dev/sdt1");
    // Odd numbers get a sub-folder and even ones only a file: "many/f02/file", "many/f03/sub/".
    for (int i = 0; i < 12; ++i)
        MakeEntry(Base, QStringLiteral("many/f%1/%2").arg(i, 2, 10, QLatin1Char('0')).arg(i % 2 ? "sub/" : "file"));
    Folders.Hang(Dir(QStringLiteral("many/f03/")));
    auto tree = Tree();
    tree->SelectPath(Dir(QStringLiteral("many")));
    ASSERT_TRUE(WaitForProbes(*tree));
    QTreeWidgetItem* many = tree->Selected();
    ASSERT_EQ(many->childCount(), 12);
    for (int i = 0; i < 12; ++i) {
        const bool button = i % 2 == 1; // f03 hangs, and keeps a button too
        EXPECT_EQ(many->child(i)->childCount(), button ? 1 : 0) << i;
    }
    EXPECT_TRUE(Errors.isEmpty()) << "a probe reports nothing";
    // Worker and error list together show that the probe of f03 was given up silently while its
    // thread still waits.
    EXPECT_GE(TDirTreeReader::PendingWorkers(), 1) << "the stuck worker is left where it is";
}

TEST_F(HangingFolders, ClosingWhileAWorkerHangsDoesNotWaitForIt)
{
    MountBase("ext4", "/dev/sdt1");
    Folders.Hang(Dir(QStringLiteral("top/dead/")));
    // A limit of 60 s lies far beyond the test's own waits, so the probe is still pending when the
    // tree is closed.
    auto tree = Tree(60000);
    tree->SelectPath(Dir(QStringLiteral("top")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Folders.Entered() > 0; }, 10000));
    EXPECT_TRUE(tree->ProbesPending());
    tree.reset();
    // Closing must not have sent a second worker into the folder.
    EXPECT_EQ(Folders.Entered(), 1);
    EXPECT_GE(TDirTreeReader::PendingWorkers(), 1);
}

TEST_F(HangingFolders, ProgramEndsWhileAWorkerHangs)
{
    // In this style the child process runs the test binary anew instead of going on from a bare
    // fork, which matters because threads are already running here.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    MountBase("ext4", "/dev/sdt1");
    Folders.Hang(Dir(QStringLiteral("top/dead/")));
    // The child exits from inside the test, so TearDown never releases the folder there and the
    // worker is still stuck while the process ends. Code 0 means exactly one worker had entered; 3
    // means none or several had.
    EXPECT_EXIT(
        {
            auto tree = Tree(60000);
            tree->SelectPath(Dir(QStringLiteral("top")));
            const bool entered = QTest::qWaitFor([&] { return Folders.Entered() > 0; }, 10000);
            tree.reset();
            std::exit(entered && Folders.Entered() == 1 ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(HangingFolders, InputIsAnsweredWhileThousandsOfFoldersAreProbed)
{
    MountBase("ext4", "/dev/sdt1");
    constexpr int kFolders = 500;
    for (int i = 0; i < kFolders; ++i)
        MakeEntry(Base, QStringLiteral("big/f%1/sub/").arg(i, 4, 10, QLatin1Char('0')));
    {
        // Each folder takes a while to answer, as on a slow share.
        std::lock_guard<std::mutex> guard(Folders.State->Lock);
        // Set before the tree exists, so it applies from the first read. 500 folders at 2 ms each
        // are a second of probing when read one by one, long enough to press a key in between.
        Folders.State->Delay = std::chrono::microseconds(2000);
    }
    auto tree = Tree();
    tree->resize(400, 300);
    tree->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tree.get()));
    tree->SelectPath(Dir(QStringLiteral("big")));
    QTreeWidgetItem* big = tree->Selected();
    ASSERT_NE(big, nullptr);
    ASSERT_EQ(big->childCount(), kFolders);
    EXPECT_TRUE(tree->ProbesPending()) << "opening the folder returns before its sub-folders are probed";
    tree->setFocus();
    QTest::keyClick(tree.get(), Qt::Key_Down);
    // Moving down from big reaches its first child, so the folder is already expanded at this
    // point.
    EXPECT_EQ(tree->Selected(), big->child(0)) << "a key is answered while probing";
    EXPECT_TRUE(tree->ProbesPending());
    ASSERT_TRUE(WaitForProbes(*tree));
    int buttons = 0;
    // Each folder holds one sub-folder and so adds one placeholder. The sum reaches 500 only if no
    // probe was lost.
    for (int i = 0; i < big->childCount(); ++i)
        buttons += big->child(i)->childCount();
    EXPECT_EQ(buttons, kFolders);
}
