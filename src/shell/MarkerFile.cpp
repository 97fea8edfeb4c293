#include "shell/MarkerFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shell/FileNames.h"

bool IsMarkerFile(const QString& path)
{
    struct stat st { };
    return ::lstat(EncodeFileName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool CreateMarkerFile(const QString& path, QString* error)
{
    const QByteArray name = EncodeFileName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0444);
    if (fd < 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // The descriptor is the file just created, so changing its mode cannot
    // reach anything else; the umask must not leave it unreadable to others.
    ::fchmod(fd, 0444);
    ::close(fd);
    return true;
}

bool RemoveMarkerFile(const QString& path)
{
    return ::unlink(EncodeFileName(path).constData()) == 0;
}

int RotationMarkOf(const QString& picture, QString* markerPath)
{
    for (int angle : {90, 180, 270}) {
        const QString marker = picture + QStringLiteral("~%1").arg(angle);
        if (IsMarkerFile(marker)) {
            if (markerPath)
                *markerPath = marker;
            return angle;
        }
    }
    return 0;
}
