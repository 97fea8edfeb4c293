/*
 * Turns a parsed mount table into the list of volumes shown to the user, and finds the volume that
 * holds a path. VolumesFromMounts first drops mounts hidden by later ones, lets ClassifyMount
 * judge the rest, then removes repeats and sorts. Volume roots carry a trailing slash, which
 * VolumeOfPath relies on for its prefix test. Only IsRemovableBlockDevice looks at the running
 * system; the other functions work on their arguments alone.
 */
#include "shell/Volumes.h"

#include <algorithm>
#include <set>
#include <tuple>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

bool IsBelow(const QString& path, const QString& folder)
{
    // The added slash keeps "/media2" from counting as below "/media". Folder must therefore come
    // without a trailing slash.
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

bool IsNetworkFs(const QString& fs)
{
    static const QStringList kinds = {
        QStringLiteral("nfs"),
        QStringLiteral("nfs4"),
        QStringLiteral("cifs"),
        QStringLiteral("smb3"),
        QStringLiteral("smbfs"),
        QStringLiteral("9p"),
        QStringLiteral("afs"),
        QStringLiteral("ceph"),
        QStringLiteral("ncpfs"),
        QStringLiteral("davfs"),
        QStringLiteral("fuse.sshfs"),
        QStringLiteral("fuse.rclone"),
        QStringLiteral("glusterfs"),
        QStringLiteral("fuse.glusterfs"),
        QStringLiteral("fuse.s3fs"),
        QStringLiteral("fuse.davfs2"),
        QStringLiteral("fuse.curlftpfs"),
        QStringLiteral("lustre"),
        QStringLiteral("virtiofs"),
    };
    // Whole names are compared, case-sensitively: "fuse.sshfs" matches, a bare "sshfs" does not.
    return kinds.contains(fs);
}

bool IsBlockFs(const QString& fs)
{
    static const QStringList kinds = {
        QStringLiteral("ext2"),
        QStringLiteral("ext3"),
        QStringLiteral("ext4"),
        QStringLiteral("xfs"),
        QStringLiteral("btrfs"),
        QStringLiteral("vfat"),
        QStringLiteral("msdos"),
        QStringLiteral("exfat"),
        QStringLiteral("ntfs"),
        QStringLiteral("ntfs3"),
        QStringLiteral("fuseblk"),
        QStringLiteral("hfs"),
        QStringLiteral("hfsplus"),
        QStringLiteral("f2fs"),
        QStringLiteral("jfs"),
        QStringLiteral("reiserfs"),
        QStringLiteral("zfs"),
        QStringLiteral("nilfs2"),
        QStringLiteral("bcachefs"),
        QStringLiteral("iso9660"),
        QStringLiteral("udf"),
        QStringLiteral("minix"),
    };
    return kinds.contains(fs);
}

// Places of the system itself: nothing mounted there is a user's volume.
bool IsSystemPlace(const QString& mountPoint)
{
    static const QStringList places = {
        QStringLiteral("/proc"),
        QStringLiteral("/sys"),
        QStringLiteral("/dev"),
        QStringLiteral("/run"),
        QStringLiteral("/boot"),
        QStringLiteral("/efi"),
        QStringLiteral("/snap"),
        QStringLiteral("/var/lib"),
        QStringLiteral("/var/snap"),
        QStringLiteral("/etc"),
        QStringLiteral("/usr"),
        QStringLiteral("/var/log"),
    };
    // This exception must come before the loop, because "/run" in the list would also claim
    // "/run/media/x".
    if (IsBelow(mountPoint, QStringLiteral("/run/media")))
        return false;
    for (const QString& place : places) {
        if (IsBelow(mountPoint, place))
            return true;
    }
    return false;
}

bool IsUserPlace(const QString& mountPoint)
{
    return IsBelow(mountPoint, QStringLiteral("/media")) || IsBelow(mountPoint, QStringLiteral("/run/media"))
        || IsBelow(mountPoint, QStringLiteral("/mnt")) || IsBelow(mountPoint, QStringLiteral("/home"));
}

QString WithSlash(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

} // namespace

int ClassifyMount(const TMountEntry& e, const TRemovableTest& isRemovable)
{
    const QString& fs = e.FsType;
    // The root is decided before any filter, so it is listed even with a file system type that
    // neither list knows.
    if (e.MountPoint == QLatin1String("/"))
        return IsNetworkFs(fs) ? dkRemote : dkFixed;
    // The place outranks the type: a network file system mounted below "/usr" is not listed.
    if (IsSystemPlace(e.MountPoint))
        return dkNone;
    if (IsNetworkFs(fs))
        return dkRemote;
    if (fs == QLatin1String("tmpfs") || fs == QLatin1String("ramfs")) {
        if (e.MountPoint == QLatin1String("/tmp") || e.MountPoint == QLatin1String("/var/tmp"))
            return dkNone;
        return dkRamDisk;
    }
    const bool blockDevice = e.Source.startsWith(QLatin1String("/dev/"));
    // A known type passes whatever its source, as zfs does with a pool name. An unknown type
    // passes only with a source below "/dev/", and not when it starts with "fuse.".
    if (!IsBlockFs(fs) && !(blockDevice && !fs.startsWith(QLatin1String("fuse."))))
        return dkNone;
    // A bind mount of a sub-folder (or single file) of a file system is not a
    // volume, unless the user put it where volumes live.
    if (e.Root != QLatin1String("/") && !IsUserPlace(e.MountPoint))
        return dkNone;
    // Tested before the mount place, so a disc mounted below "/media" is a CD-ROM and not merely
    // removable.
    if (fs == QLatin1String("iso9660") || fs == QLatin1String("udf"))
        return dkCdrom;
    if (e.Source.startsWith(QLatin1String("/dev/fd")))
        return dkFloppy;
    if (IsBelow(e.MountPoint, QStringLiteral("/media")) || IsBelow(e.MountPoint, QStringLiteral("/run/media")))
        return dkRemovable;
    // Reached only by mounts outside the media folders. With an empty test function, such a device
    // counts as fixed.
    if (blockDevice && isRemovable && isRemovable(e.Source))
        return dkRemovable;
    return dkFixed;
}

std::vector<TVolume> VolumesFromMounts(const std::vector<TMountEntry>& entries, const TRemovableTest& isRemovable)
{
    // The last mount at a mount point hides the earlier ones.
    std::vector<const TMountEntry*> visible;
    // A later mount takes over the slot of the earlier one, so the order of first appearance
    // stays: A on /mnt, B on /home, C on /mnt gives C, B. The pointers refer into entries, which
    // must not change meanwhile.
    for (const TMountEntry& e : entries) {
        auto same = std::find_if(
            visible.begin(), visible.end(), [&](const TMountEntry* v) { return v->MountPoint == e.MountPoint; });
        if (same != visible.end())
            *same = &e;
        else
            visible.push_back(&e);
    }
    std::vector<TVolume> volumes;
    // Keyed by device number and the mounted folder within the file system. Device 8:1 with root
    // "/" at /mnt/a and /mnt/b is listed once, at /mnt/a, while a mount of another sub-folder of
    // 8:1 has its own key. "/" is kept even when its key was seen before.
    std::set<std::tuple<unsigned, unsigned, QString>> seen;
    bool haveRoot = false;
    for (const TMountEntry* e : visible) {
        // Classified before the repeat check, so an unlisted mount does not use up the key of a
        // listed one.
        const int kind = ClassifyMount(*e, isRemovable);
        if (kind == dkNone)
            continue;
        // Pseudo devices (major 0) are unique per mount; block devices may
        // appear at several places through bind mounts.
        if (e->Major != 0 && !seen.insert({e->Major, e->Minor, e->Root}).second && e->MountPoint != QLatin1String("/"))
            continue;
        TVolume v;
        v.Root = WithSlash(e->MountPoint);
        v.Source = e->Source;
        v.FsType = e->FsType;
        v.Kind = kind;
        v.Major = e->Major;
        v.Minor = e->Minor;
        haveRoot = haveRoot || v.Root == QLatin1String("/");
        volumes.push_back(v);
    }
    if (!haveRoot) {
        TVolume root;
        root.Root = QStringLiteral("/");
        root.Kind = dkFixed;
        volumes.push_back(root);
    }
    // Case is ignored among the others; being stable, the sort leaves roots that differ only in
    // case in table order.
    std::stable_sort(volumes.begin(), volumes.end(), [](const TVolume& a, const TVolume& b) {
        if ((a.Root == QLatin1String("/")) != (b.Root == QLatin1String("/")))
            return a.Root == QLatin1String("/");
        return QString::compare(a.Root, b.Root, Qt::CaseInsensitive) < 0;
    });
    return volumes;
}

const TVolume* VolumeOfPath(const std::vector<TVolume>& volumes, const QString& path)
{
    // The result points into volumes and is valid only while that vector is unchanged.
    const TVolume* best = nullptr;
    const QString folder = WithSlash(path);
    for (const TVolume& v : volumes) {
        // For "/mnt/usb" the folder is "/mnt/usb/", which matches both "/" and "/mnt/usb/"; the
        // latter wins with 9 characters against 1. "/mnt/usb2" matches only "/" of the two.
        if (folder.startsWith(v.Root) && (!best || v.Root.size() > best->Root.size()))
            best = &v;
    }
    return best;
}

bool IsRemovableBlockDevice(const QString& device)
{
    // Links such as those below /dev/disk are followed to the real node, whose name sysfs uses. A
    // device that does not exist gives an empty name and so false.
    const QString name = QFileInfo(QFileInfo(device).canonicalFilePath()).fileName();
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return false;
    const QString sysDir = QFileInfo(QStringLiteral("/sys/class/block/") + name).canonicalFilePath();
    if (sysDir.isEmpty())
        return false;
    // A partition's folder has no such file and lies inside its disk's folder, so for sdb1 the
    // second candidate is the one of sdb. The first file that opens decides; its text "1" and a
    // newline is trimmed before the comparison.
    for (const QString& candidate : {sysDir + QStringLiteral("/removable"), sysDir + QStringLiteral("/../removable")}) {
        QFile file(candidate);
        if (file.open(QIODevice::ReadOnly))
            return file.read(4).trimmed() == "1";
    }
    return false;
}
