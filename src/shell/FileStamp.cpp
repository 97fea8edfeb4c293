/*
 * Builds stamps from stat results, either one the caller already has or one fetched here by path.
 */
#include "shell/FileStamp.h"

#include <sys/stat.h>

#include "shell/FileNames.h"

TFileStamp StampOfStatus(const struct stat& status)
{
    TFileStamp stamp;
    stamp.Size = static_cast<qint64>(status.st_size);
    // Seconds and nanoseconds in one number: 2 s and 5 ns give 2000000005.
    stamp.ModifiedNs = static_cast<qint64>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    stamp.ChangedNs = static_cast<qint64>(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec;
    stamp.Inode = static_cast<quint64>(status.st_ino);
    return stamp;
}

TFileStamp StampOfFile(const QString& path)
{
    const QByteArray native = EncodeFileName(path);
    struct stat st { };
    // The default stamp has inode 0, which Valid() reports as false.
    if (native.isEmpty() || ::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return TFileStamp();
    return StampOfStatus(st);
}
