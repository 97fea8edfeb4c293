// Where the folder tree learns about volumes: the mount table, the removable
// test and the per-volume details. The defaults read the running system; a
// caller may install fixed answers (tests, a sandbox). Copyable value; the
// functions may run on worker threads, so they must not touch widgets.
#pragma once

#include <vector>

#include <QByteArray>

#include "shell/VolumeDetails.h"
#include "shell/VolumeQuery.h"
#include "shell/Volumes.h"

struct TVolumeSource {
    std::function<QByteArray()> ReadMountInfo; // mountinfo text
    TRemovableTest IsRemovable;
    TVolumeDetailsReader ReadDetails;

    // The listed volumes of the present mount table.
    std::vector<TVolume> Volumes() const;

    static TVolumeSource System();
};
