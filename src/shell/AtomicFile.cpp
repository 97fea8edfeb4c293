#include "shell/AtomicFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "shell/FileAccess.h"

namespace {

QString errnoText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// A temporary file beside Target, filled with Bytes and flushed; its name is
// returned in TempPath. Mode, owner and time are applied before it is closed.
bool writeTemporary(const QByteArray& target, const QByteArray& bytes, mode_t mode, const struct stat* owner,
                    TFileTime time, QByteArray& tempPath, QString* error)
{
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray dir = slash < 0 ? QByteArray(".") : target.left(slash == 0 ? 1 : slash);
    const QByteArray base = slash < 0 ? target : target.mid(slash + 1);
    QByteArray pattern = dir + (dir.endsWith('/') ? "" : "/") + "." + base.left(64) + ".XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        setError(error, errnoText(errno));
        return false;
    }
    bool ok = WriteAllBytes(fd, bytes) && ::fchmod(fd, mode & 07777) == 0;
    int code = errno;
    if (ok && owner) {
        // Only the owner's group can usually be kept; a failure is no reason
        // to refuse the write.
        if (::fchown(fd, owner->st_uid, owner->st_gid) != 0) {
            const int kept = ::fchown(fd, static_cast<uid_t>(-1), owner->st_gid);
            static_cast<void>(kept);
        }
        // A changed owner may clear set-id bits: apply the mode again.
        ok = ::fchmod(fd, mode & 07777) == 0;
        code = errno;
    }
    if (ok && time != 0) {
        struct timespec times[2];
        times[0].tv_sec = 0;
        times[0].tv_nsec = UTIME_OMIT;
        const std::int64_t ns = 1000000000;
        times[1].tv_sec = static_cast<time_t>(time / ns - (time % ns < 0 ? 1 : 0));
        times[1].tv_nsec = static_cast<long>(((time % ns) + ns) % ns);
        ok = ::futimens(fd, times) == 0;
        code = errno;
    }
    if (ok) {
        ok = ::fsync(fd) == 0;
        code = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        code = errno;
    }
    if (!ok) {
        ::unlink(pattern.constData());
        setError(error, errnoText(code));
        return false;
    }
    tempPath = pattern;
    return true;
}

void syncFolder(const QByteArray& target)
{
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray dir = slash < 0 ? QByteArray(".") : target.left(slash == 0 ? 1 : slash);
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The file ReplaceFileContents would write for FileName (links resolved) and
// its status; false with Error when it must not or cannot be replaced.
bool replaceableTarget(const QString& fileName, QByteArray& target, struct stat& st, QString* error)
{
    const QByteArray name = QFile::encodeName(fileName);
    char* resolved = ::realpath(name.constData(), nullptr);
    if (!resolved) {
        setError(error, errnoText(errno));
        return false;
    }
    target = QByteArray(resolved);
    std::free(resolved);
    if (::stat(target.constData(), &st) != 0) {
        setError(error, errnoText(errno));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        setError(error, QStringLiteral("not a regular file"));
        return false;
    }
    // The file itself must be writable too: renaming over a read-only file
    // would silently take away the protection its owner gave it. A file
    // without any write permission is read-only even to the superuser.
    if ((st.st_mode & 0222) == 0) {
        setError(error, errnoText(EACCES));
        return false;
    }
    if (::access(target.constData(), W_OK) != 0) {
        setError(error, errnoText(errno));
        return false;
    }
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray dir = slash <= 0 ? QByteArray("/") : target.left(slash);
    if (::access(dir.constData(), W_OK | X_OK) != 0) {
        setError(error, errnoText(errno));
        return false;
    }
    return true;
}

} // namespace

bool CanReplaceFile(const QString& fileName, QString* error)
{
    QByteArray target;
    struct stat st {};
    return replaceableTarget(fileName, target, st, error);
}

bool ReplaceFileContents(const QString& fileName, const QByteArray& bytes, QString* error)
{
    QByteArray target;
    struct stat st {};
    if (!replaceableTarget(fileName, target, st, error))
        return false;
    QByteArray temp;
    if (!writeTemporary(target, bytes, st.st_mode, &st, 0, temp, error))
        return false;
    if (::rename(temp.constData(), target.constData()) != 0) {
        const int code = errno;
        ::unlink(temp.constData());
        setError(error, errnoText(code));
        return false;
    }
    syncFolder(target);
    return true;
}

TCreateResult CreateFileOnce(const QString& fileName, const QByteArray& bytes, unsigned mode, TFileTime time,
                             QString* error)
{
    const QByteArray target = QFile::encodeName(fileName);
    struct stat st {};
    if (::lstat(target.constData(), &st) == 0)
        return TCreateResult::Exists;
    QByteArray temp;
    if (!writeTemporary(target, bytes, static_cast<mode_t>(mode), nullptr, time, temp, error))
        return TCreateResult::Failed;
    // A hard link never replaces an existing name, even one made a moment ago
    // by someone else.
    TCreateResult result = TCreateResult::Created;
    if (::link(temp.constData(), target.constData()) != 0) {
        const int code = errno;
        if (code == EEXIST) {
            result = TCreateResult::Exists;
        } else if (code == EPERM || code == ENOTSUP || code == EOPNOTSUPP || code == EMLINK || code == ENOSYS) {
            // File systems without hard links: a rename right after the check.
            if (::lstat(target.constData(), &st) == 0) {
                result = TCreateResult::Exists;
            } else if (::rename(temp.constData(), target.constData()) != 0) {
                setError(error, errnoText(errno));
                result = TCreateResult::Failed;
            }
        } else {
            setError(error, errnoText(code));
            result = TCreateResult::Failed;
        }
    }
    ::unlink(temp.constData());
    if (result == TCreateResult::Created)
        syncFolder(target);
    return result;
}

int FilePermissionBits(const QString& fileName)
{
    struct stat st {};
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mode & 07777);
}

namespace {

// The process's umask, read without changing it (another thread may be
// creating files).
mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return static_cast<mode_t>(mask & 0777);
            }
        }
    }
    return 022;
}

} // namespace

bool WriteFileAtomically(const QString& fileName, const QByteArray& bytes, QString* error)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        struct stat st {};
        if (::stat(QFile::encodeName(fileName).constData(), &st) == 0)
            return ReplaceFileContents(fileName, bytes, error);
        switch (CreateFileOnce(fileName, bytes, 0666 & ~currentUmask(), 0, error)) {
        case TCreateResult::Created:
            return true;
        case TCreateResult::Failed:
            return false;
        case TCreateResult::Exists:
            // Made by someone else a moment ago (or a dangling link): look again.
            break;
        }
    }
    setError(error, errnoText(EEXIST));
    return false;
}
