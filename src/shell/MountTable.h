// The mount table in the form of /proc/self/mountinfo: parsing it into
// entries. Pure text work, no file access; runs on any thread.
#pragma once

#include <vector>

#include <QByteArray>
#include <QString>

struct TMountEntry {
    int MountId = 0;
    int ParentId = 0;
    unsigned Major = 0;
    unsigned Minor = 0;
    QString Root; // folder of the file system that appears at the mount point
    QString MountPoint; // as the kernel writes it: no trailing "/" except for "/" itself
    QString Options; // per-mount options (rw, ro, nosuid ...)
    QString FsType;
    QString Source; // device, remote name or a pseudo name
};

// Entries of a mountinfo text, in its order. Malformed lines are skipped.
std::vector<TMountEntry> ParseMountInfo(const QByteArray& text);

// The mountinfo text of this process, empty when it cannot be read.
QByteArray ReadProcMountInfo();
