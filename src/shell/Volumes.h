// The volumes a user would recognise among the mounts: "/" always, the mounts
// below /media, /run/media, /mnt and /home, and other real block or network
// file systems; pseudo file systems are left out. Each gets a drive kind.
// Pure logic over a mount table; runs on any thread.
#pragma once

#include <functional>
#include <vector>

#include <QString>

#include "shell/MountTable.h"

// Drive kinds; the values are the folder tree's image indices of the kinds.
enum TDriveKind : int {
    dkNone = 0, // not a volume a user would look at
    dkFloppy = 1,
    dkRemovable = 2,
    dkFixed = 3,
    dkRemote = 4,
    dkCdrom = 5,
    dkRamDisk = 6,
};

struct TVolume {
    QString Root; // the mount point with a trailing "/"
    QString Source;
    QString FsType;
    int Kind = dkNone;
    unsigned Major = 0;
    unsigned Minor = 0;
};

// Answers whether a block device (such as /dev/sdb1) sits on removable media.
using TRemovableTest = std::function<bool(const QString& device)>;

// The kind of one mount entry, dkNone when it is not listed.
int ClassifyMount(const TMountEntry& entry, const TRemovableTest& isRemovable);

// The listed volumes of a mount table: "/" first, the others by mount point.
// A mount point mounted over several times counts with its last (visible)
// mount; a file system mounted at several places is listed once.
std::vector<TVolume> VolumesFromMounts(const std::vector<TMountEntry>& entries, const TRemovableTest& isRemovable);

// The volume whose root is the longest one beginning Path folder by folder
// (case-sensitive), or null.
const TVolume* VolumeOfPath(const std::vector<TVolume>& volumes, const QString& path);

// The system's answer for a block device: /sys/class/block/<name>/removable
// of the device or of the disk holding the partition.
bool IsRemovableBlockDevice(const QString& device);
