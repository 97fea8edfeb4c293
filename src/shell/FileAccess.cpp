/*
 * Wraps the POSIX file calls so that paths go through EncodeFileName and what is opened is judged
 * on its descriptor. The status questions all rest on StatFile, and WriteWholeFile hands its open
 * descriptor to WriteAllBytes. Failures come back as false or as a Missing status, without a
 * reason.
 */
#include "shell/FileAccess.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "shell/FileNames.h"

namespace {

QByteArray nativePath(const QString& path)
{
    return EncodeFileName(path);
}

} // namespace

TFileStatus StatFile(const QString& path)
{
    TFileStatus status;
    const QByteArray native = nativePath(path);
    struct stat st { };
    if (native.isEmpty() || ::stat(native.constData(), &st) != 0)
        return status;
    status.Kind = S_ISREG(st.st_mode) ? TFileKind::Regular : S_ISDIR(st.st_mode) ? TFileKind::Folder : TFileKind::Other;
    status.Size = static_cast<qint64>(st.st_size);
    // Whole milliseconds, the rest cut off: 5 s and 250900000 ns give 5250.
    status.Modified = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(st.st_mtim.tv_sec) * 1000 +
                                                     st.st_mtim.tv_nsec / 1000000);
    return status;
}

bool IsRegularFile(const QString& path)
{
    return StatFile(path).Kind == TFileKind::Regular;
}

bool PathExists(const QString& path)
{
    // Whatever makes stat fail counts as missing, a dangling link included.
    return StatFile(path).Kind != TFileKind::Missing;
}

bool OpenRegularFile(const QString& path, QFile& file)
{
    file.close();
    const QByteArray native = nativePath(path);
    if (native.isEmpty())
        return false;
    // Non-blocking, so that opening a pipe without writer returns at once;
    // the check below then turns it away.
    int fd;
    do {
        fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    struct stat st { };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // Only the open needed O_NONBLOCK; it is cleared so that file gets a descriptor with ordinary
    // blocking reads.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // On success the QFile owns the descriptor and closes it; on failure it is still ours to
    // close.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

bool WriteAllBytes(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<std::size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of nothing counts as failure, as the loop could otherwise go round forever.
        if (n <= 0)
            return false;
        // A short write moves on by what was taken: 4 of 10 bytes written leaves 6 for the next
        // round.
        p += n;
        left -= n;
    }
    return true;
}

bool WriteWholeFile(const QString& path, const QByteArray& bytes)
{
    const QByteArray native = nativePath(path);
    if (native.isEmpty())
        return false;
    int fd;
    do {
        // O_TRUNC is left out on purpose: the file is emptied only after fstat has shown it to be
        // regular. O_NONBLOCK makes a pipe without a reader fail here instead of waiting.
        fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    struct stat st { };
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) == 0
        && WriteAllBytes(fd, bytes);
    // close stands first so that it runs even when ok is false, and an error it reports fails the
    // whole write.
    return ::close(fd) == 0 && ok;
}
