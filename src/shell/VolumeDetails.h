// What the system says about one mounted volume: whether it answers, its
// label and a 32-bit serial number made from its identity. Reading may block
// for a long time on a dead network mount, so it runs on worker threads
// (see VolumeQuery.h), never on the UI thread.
#pragma once

#include <cstdint>

#include <QString>

#include "shell/Volumes.h"

struct TVolumeDetails {
    bool Ready = false;
    QString Label; // the file system's label, empty when it has none
    QString RemoteName; // for a network volume: its source (server:/export, //server/share)
    std::uint32_t Serial = 0; // 0 when not ready, never 0 when ready
};

// Reads the details of Volume from the running system. Thread-safe.
TVolumeDetails ReadVolumeDetails(const TVolume& volume);

// The label of a block device from /dev/disk/by-label (the udev name decoded),
// empty when it has none.
QString LabelOfDevice(const QString& device, const QString& byLabelDir = QStringLiteral("/dev/disk/by-label"));

// 32-bit FNV-1a of Identity, with 0 mapped to 1 so that a ready volume never
// reads as "not ready".
std::uint32_t SerialOfIdentity(const QByteArray& identity);
