// A folder in which nothing can be created, renamed or removed while the
// guard lives: mode 0555, and for the superuser (whom modes do not stop) the
// immutable flag as well. Ok() tells whether the lock holds; a test skips
// when it cannot lock. The destructor gives the folder back.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QString>

class TLockedFolder {
public:
    explicit TLockedFolder(const QString& folder)
        : Path(QFile::encodeName(folder))
    {
        ::chmod(Path.constData(), 0555);
        if (::access(Path.constData(), W_OK) != 0) {
            Locked = true;
            return;
        }
        Immutable = SetImmutable(true);
        Locked = Immutable;
    }
    ~TLockedFolder()
    {
        if (Immutable)
            SetImmutable(false);
        ::chmod(Path.constData(), 0755);
    }
    TLockedFolder(const TLockedFolder&) = delete;
    TLockedFolder& operator=(const TLockedFolder&) = delete;

    bool Ok() const { return Locked; }

private:
    bool SetImmutable(bool on)
    {
        const int fd = ::open(Path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }

    QByteArray Path;
    bool Locked = false;
    bool Immutable = false;
};
