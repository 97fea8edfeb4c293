// The volume layer: reading the mount table, choosing and classifying the
// volumes a user would recognise, their details, and the time limit that keeps
// a dead mount from holding up the caller.
#include <atomic>
#include <chrono>
#include <map>
#include <ostream>
#include <stdexcept>
#include <thread>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "shell/DirReader.h"
#include "shell/MountTable.h"
#include "shell/VolumeDetails.h"
#include "shell/VolumeQuery.h"
#include "shell/Volumes.h"

namespace {

// Five lines go in and three entries come out: the garbage line has no fields to read, and the
// last line is dropped because its mount point, "relative", is not an absolute path. The kept
// lines carry one, two and no optional tags before the lone "-", so the file system type and
// source have to be found from that separator and not by counting fields.
TEST(MountTable, ParsesFieldsOptionalTagsAndEscapes)
{
    const QByteArray text = "27 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
                            "garbage line\n"
                            "40 27 8:17 / /media/u/My\\040Disk rw,nosuid shared:5 master:2 - vfat /dev/sdb1 rw\n"
                            "41 27 0:50 /sub /mnt/bind rw - ext4 /dev/vda rw\n"
                            "42 27 0:51 / relative rw - tmpfs tmpfs rw\n";
    const std::vector<TMountEntry> entries = ParseMountInfo(text);
    // The size is asserted, not just expected, because the indexing below would run past the end
    // of a shorter list.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].MountPoint, QStringLiteral("/"));
    EXPECT_EQ(entries[0].FsType, QStringLiteral("ext4"));
    EXPECT_EQ(entries[0].Major, 254u);
    // The table writes a space in a path as a backslash and three octal digits: \040 is 4 * 8 =
    // 32, the code of a space.
    EXPECT_EQ(entries[1].MountPoint, QStringLiteral("/media/u/My Disk"));
    EXPECT_EQ(entries[1].Source, QStringLiteral("/dev/sdb1"));
    EXPECT_EQ(entries[1].Minor, 17u);
    EXPECT_EQ(entries[2].Root, QStringLiteral("/sub"));
}

TEST(MountTable, ReadsThisProcessesTable)
{
    // Reads the live table of the machine running the test, so only its not being empty can be
    // checked.
    const std::vector<TMountEntry> entries = ParseMountInfo(ReadProcMountInfo());
    EXPECT_FALSE(entries.empty());
}

// One mount table line and the dk constant it should get; dkNone stands for a mount that is left
// out of the volumes.
struct TKindCase {
    const char* line;
    int kind;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TKindCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const TKindCase& c, std::ostream* os)
{
    *os << '"' << c.line << '"';
}

class ClassifyCases : public ::testing::TestWithParam<TKindCase> { };

TEST_P(ClassifyCases, GivesTheKindOrLeavesOut)
{
    const std::vector<TMountEntry> entries = ParseMountInfo(GetParam().line);
    ASSERT_EQ(entries.size(), 1u);
    // Only /dev/sdu1 counts as removable here. That makes row 5 removable although /data/usb says
    // nothing about it, while /dev/sdb1 and /dev/sdc1 get the same kind from their places under
    // /media and /run/media, with this test answering false for both.
    const TRemovableTest removable = [](const QString& device) { return device == QLatin1String("/dev/sdu1"); };
    EXPECT_EQ(ClassifyMount(entries[0], removable), GetParam().kind) << GetParam().line;
}

// Several rows differ in one respect to show that no single field decides. A tmpfs is a RAM disk
// at /mnt/ram but left out at /tmp, /dev/shm and /run/user/1000. Rows 21 and 22 both mount a
// subfolder of /dev/sda1, yet the one on /etc/hosts is left out and the one on /mnt/photos is a
// fixed volume.
INSTANTIATE_TEST_SUITE_P(Kinds, ClassifyCases,
    ::testing::Values(TKindCase {"1 0 8:1 / / rw - ext4 /dev/sda1 rw", dkFixed},
        TKindCase {"2 1 253:1 / /home rw - xfs /dev/mapper/home rw", dkFixed},
        TKindCase {"3 1 8:17 / /media/u/STICK rw - vfat /dev/sdb1 rw", dkRemovable},
        TKindCase {"4 1 8:33 / /run/media/u/DISK rw - exfat /dev/sdc1 rw", dkRemovable},
        TKindCase {"5 1 8:49 / /data/usb rw - ext4 /dev/sdu1 rw", dkRemovable},
        TKindCase {"6 1 0:60 / /mnt/nas rw - nfs4 server:/export rw", dkRemote},
        TKindCase {"7 1 0:61 / /srv/share rw - cifs //server/share rw", dkRemote},
        TKindCase {"8 1 0:62 / /home/u/remote rw - fuse.sshfs u@host:/ rw", dkRemote},
        TKindCase {"9 1 11:0 / /media/cdrom rw - iso9660 /dev/sr0 ro", dkCdrom},
        TKindCase {"10 1 11:0 / /mnt/dvd rw - udf /dev/sr0 ro", dkCdrom},
        TKindCase {"11 1 2:0 / /mnt/floppy rw - vfat /dev/fd0 rw", dkFloppy},
        TKindCase {"12 1 0:70 / /mnt/ram rw - tmpfs tmpfs rw", dkRamDisk},
        TKindCase {"13 1 0:71 / /tmp rw - tmpfs tmpfs rw", dkNone},
        TKindCase {"14 1 0:20 / /proc rw - proc proc rw", dkNone},
        TKindCase {"15 1 0:21 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw", dkNone},
        TKindCase {"16 1 0:23 / /dev/shm rw - tmpfs tmpfs rw", dkNone},
        TKindCase {"17 1 0:24 / /run/user/1000 rw - tmpfs tmpfs rw", dkNone},
        TKindCase {"18 1 8:2 / /boot rw - ext4 /dev/sda2 rw", dkNone},
        TKindCase {"19 1 7:3 / /snap/core/1 ro - squashfs /dev/loop3 ro", dkNone},
        TKindCase {"20 1 0:80 / /run/user/1000/gvfs rw - fuse.gvfsd-fuse gvfsd-fuse rw", dkNone},
        TKindCase {"21 1 8:1 /var/lib/docker/x/hosts /etc/hosts rw - ext4 /dev/sda1 rw", dkNone},
        TKindCase {"22 1 8:1 /srv/photos /mnt/photos rw - ext4 /dev/sda1 rw", dkFixed},
        TKindCase {"23 1 0:90 / /opt/odd rw - overlay overlay rw", dkNone}));

// Six mounts give four volumes. The second mount of 8:33, the /proc line and the earlier mount on
// /mnt/over fall away, which leaves three, and "/" is added in front as a fixed volume although no
// line mentions it.
TEST(Volumes, RootFirstAlwaysPresentAndDuplicatesOnce)
{
    const QByteArray text = "2 1 8:17 / /media/u/B rw - vfat /dev/sdb1 rw\n"
                            "3 1 8:33 / /mnt/a rw - ext4 /dev/sdc1 rw\n"
                            "4 1 8:33 / /mnt/a-again rw - ext4 /dev/sdc1 rw\n"
                            "5 1 0:20 / /proc rw - proc proc rw\n"
                            "6 1 8:49 / /mnt/over rw - ext4 /dev/sdd1 rw\n"
                            "7 1 8:65 / /mnt/over rw - ext4 /dev/sde1 rw\n";
    const std::vector<TVolume> volumes = VolumesFromMounts(ParseMountInfo(text), {});
    ASSERT_EQ(volumes.size(), 4u);
    EXPECT_EQ(volumes[0].Root, QStringLiteral("/"));
    EXPECT_EQ(volumes[0].Kind, dkFixed);
    // Volume roots end in a slash, unlike the mount points they come from: /media/u/B becomes
    // /media/u/B/.
    EXPECT_EQ(volumes[1].Root, QStringLiteral("/media/u/B/"));
    EXPECT_EQ(volumes[2].Root, QStringLiteral("/mnt/a/"));
    EXPECT_EQ(volumes[3].Root, QStringLiteral("/mnt/over/"));
    EXPECT_EQ(volumes[3].Source, QStringLiteral("/dev/sde1")) << "the last mount at a place hides the earlier";
}

TEST(Volumes, DrivePartIsTheLongestRootFolderByFolder)
{
    const std::vector<TVolume> volumes = VolumesFromMounts(
        ParseMountInfo("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n2 1 8:2 / /home rw - ext4 /dev/sda2 rw\n"
                       "3 1 8:3 / /home/u/photos rw - ext4 /dev/sda3 rw\n"),
        {});
    // The path /home/u/photos2/x starts with the letters of /home/u/photos but is not inside that
    // folder, so it belongs to /home/; in the same way /homework belongs to "/". A mount point
    // written without its closing slash still has to find its own volume.
    const std::pair<const char*, const char*> cases[] = {
        {"/home/u/photos/2004", "/home/u/photos/"},
        {"/home/u/photos", "/home/u/photos/"},
        {"/home/u/photos2/x", "/home/"},
        {"/homework", "/"},
        {"/", "/"},
    };
    for (const auto& c : cases) {
        const TVolume* v = VolumeOfPath(volumes, QString::fromUtf8(c.first));
        ASSERT_NE(v, nullptr) << c.first;
        EXPECT_EQ(v->Root, QString::fromUtf8(c.second)) << c.first;
    }
    // With no volumes there is not even a root to fall back on, so the result is null and callers
    // have to check for it.
    EXPECT_EQ(VolumeOfPath({}, QStringLiteral("/x")), nullptr);
}

// An ordinary temporary folder serves as the volume, so the test needs no real mount.
TEST(VolumeDetails, ReadyFolderHasSerialMissingOneIsNotReady)
{
    QTemporaryDir temp;
    TVolume volume;
    volume.Root = temp.path() + QLatin1Char('/');
    volume.Kind = dkFixed;
    const TVolumeDetails ready = ReadVolumeDetails(volume);
    EXPECT_TRUE(ready.Ready);
    EXPECT_NE(ready.Serial, 0u);
    // Reads the details a second time, which would show up a serial made from something that
    // changes between reads.
    EXPECT_EQ(ReadVolumeDetails(volume).Serial, ready.Serial) << "the same volume keeps its serial";

    volume.Root = temp.path() + QStringLiteral("/missing/");
    const TVolumeDetails missing = ReadVolumeDetails(volume);
    EXPECT_FALSE(missing.Ready);
    // Zero goes with a volume that is not ready, which is why a ready one must never have it.
    EXPECT_EQ(missing.Serial, 0u);
}

// The folder holds links named after labels that point to devices, so the label is found
// backwards: look for the link that leads to the device and decode its name. The sequence \x20 is
// hexadecimal for 32, a space, and "My\x20Photos" becomes "My Photos".
TEST(VolumeDetails, LabelFromUdevLinksDecoded)
{
    QTemporaryDir temp;
    const QString device = temp.path() + QStringLiteral("/sdz1");
    QFile(device).open(QIODevice::WriteOnly);
    const QString byLabel = temp.path() + QStringLiteral("/by-label");
    QDir().mkpath(byLabel);
    ASSERT_TRUE(QFile::link(device, byLabel + QStringLiteral("/My\\x20Photos")));
    // The target of this link is never created, so the search also has to cope with a link that
    // leads nowhere.
    ASSERT_TRUE(QFile::link(temp.path() + QStringLiteral("/other"), byLabel + QStringLiteral("/OTHER")));
    EXPECT_EQ(LabelOfDevice(device, byLabel), QStringLiteral("My Photos"));
    EXPECT_EQ(LabelOfDevice(temp.path() + QStringLiteral("/none"), byLabel), QString());
    // A network source is not a device path, and its label is simply empty.
    EXPECT_EQ(LabelOfDevice(QStringLiteral("server:/export"), byLabel), QString());
}

// Even an empty identity gets a serial other than zero, since zero is what a volume that is not
// ready reports.
TEST(VolumeDetails, SerialIsNeverZeroAndFollowsIdentity)
{
    EXPECT_NE(SerialOfIdentity(QByteArray()), 0u);
    EXPECT_NE(SerialOfIdentity("disc one"), SerialOfIdentity("disc two"));
}

// Shared between the test and the worker stuck in the reader. It is a global because that worker
// outlives the query that started it, and a captured local would be gone if an assertion ended the
// test early.
std::atomic<bool> gReleaseDeadMount {false};

// The first query gives up on the dead volume and leaves its worker running, the second must not
// start another, and setting the flag then lets the worker finish so that the count returns to
// zero.
TEST(VolumeQuery, DeadMountReadsNotReadyWithinTheLimit)
{
    std::vector<TVolume> volumes(2);
    volumes[0].Root = QStringLiteral("/alive/");
    volumes[1].Root = QStringLiteral("/dead-mount-for-test/");
    const TVolumeDetailsReader read = [](const TVolume& v) {
        TVolumeDetails d;
        if (v.Root == QLatin1String("/dead-mount-for-test/")) {
            while (!gReleaseDeadMount.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        d.Ready = true;
        d.Serial = 7;
        return d;
    };
    int idleCalls = 0;
    // The reader answers at once for /alive/, so only the dead volume uses up the limit of 150.
    // Results keep the order of the volumes.
    std::vector<TVolumeDetails> details = QueryVolumeDetails(volumes, read, 150, [&] { ++idleCalls; });
    ASSERT_EQ(details.size(), 2u);
    EXPECT_TRUE(details[0].Ready);
    EXPECT_FALSE(details[1].Ready);
    // The reader would have set 7; zero shows that nothing from the unfinished read got through.
    EXPECT_EQ(details[1].Serial, 0u);
    EXPECT_GT(idleCalls, 0) << "the caller kept running its idle work while waiting";
    // The stuck worker is not joined by a second one for the same volume.
    EXPECT_EQ(PendingVolumeQueries(), 1);
    details = QueryVolumeDetails(volumes, read, 50, {});
    EXPECT_FALSE(details[1].Ready);
    EXPECT_EQ(PendingVolumeQueries(), 1);
    gReleaseDeadMount = true;
    // Waits in steps of a millisecond, 2000 at most, because the worker looks at the flag only
    // every 5 ms. The bound turns a worker that never ends into a failed check instead of a hang.
    for (int i = 0; i < 2000 && PendingVolumeQueries() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(PendingVolumeQueries(), 0);
}

// An exception that leaves a thread's function ends the whole process, so a throwing reader has to
// be caught where it runs and turned into details that are not ready.
TEST(VolumeQuery, ThrowingReaderMeansNotReady)
{
    std::vector<TVolume> volumes(1);
    volumes[0].Root = QStringLiteral("/throws/");
    const std::vector<TVolumeDetails> details = QueryVolumeDetails(
        volumes, [](const TVolume&) -> TVolumeDetails { throw std::runtime_error("no"); }, 1000, {});
    EXPECT_FALSE(details[0].Ready);
}

TEST(DirReader, ReportsFoldersLinksAndHiddenNames)
{
    QTemporaryDir temp;
    QDir(temp.path()).mkpath(QStringLiteral("dir"));
    QDir(temp.path()).mkpath(QStringLiteral(".hid"));
    QFile(temp.path() + QStringLiteral("/file")).open(QIODevice::WriteOnly);
    QFile::link(temp.path() + QStringLiteral("/dir"), temp.path() + QStringLiteral("/linkdir"));
    QFile::link(temp.path() + QStringLiteral("/nowhere"), temp.path() + QStringLiteral("/dangling"));
    // Keyed by name because a directory is read in no fixed order; each value holds IsDir and
    // Hidden.
    std::map<QString, std::pair<bool, bool>> seen;
    ASSERT_TRUE(ReadDirEntries(temp.path(), false, [&](const TDirEntry& e) {
        seen[e.Name] = {e.IsDir, e.Hidden};
        return true;
    }));
    // The link to a folder counts as a folder, since links are followed. The dangling link is not
    // reported, and neither are "." and "..".
    const std::map<QString, std::pair<bool, bool>> expected
        = {{QStringLiteral("dir"), {true, false}}, {QStringLiteral(".hid"), {true, true}},
            {QStringLiteral("file"), {false, false}}, {QStringLiteral("linkdir"), {true, false}}};
    EXPECT_EQ(seen, expected);
    // A folder that cannot be read gives false, which sets it apart from an empty one.
    EXPECT_FALSE(
        ReadDirEntries(temp.path() + QStringLiteral("/missing"), false, [](const TDirEntry&) { return true; }));
}

} // namespace
