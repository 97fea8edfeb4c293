/*
 * Feeds the mount table text through the parser and the volume filter; without a ReadMountInfo
 * function, the text parsed is empty.
 */
#include "shell/VolumeSource.h"

std::vector<TVolume> TVolumeSource::Volumes() const
{
    const QByteArray text = ReadMountInfo ? ReadMountInfo() : QByteArray();
    return VolumesFromMounts(ParseMountInfo(text), IsRemovable);
}

TVolumeSource TVolumeSource::System()
{
    TVolumeSource source;
    source.ReadMountInfo = &ReadProcMountInfo;
    source.IsRemovable = &IsRemovableBlockDevice;
    source.ReadDetails = &ReadVolumeDetails;
    return source;
}
