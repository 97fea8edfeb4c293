#include "shell/ReadOnlyFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shell/FileNames.h"

TReadOnlyFile::TReadOnlyFile(const QString& path)
{
    const QByteArray native = EncodeFileName(path);
    if (native.isEmpty())
        return;
    // Non-blocking, so that a pipe without writer returns at once; it is
    // then turned away as no regular file. Reads of a regular file never
    // wait on the flag.
    int fd;
    do {
        fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return;
    struct stat st { };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return;
    }
    FFd = fd;
    FSize = static_cast<qint64>(st.st_size);
    FModified = static_cast<qint64>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    FStamp = StampOfStatus(st);
}

TReadOnlyFile::~TReadOnlyFile()
{
    if (FFd >= 0)
        ::close(FFd);
}

QByteArray TReadOnlyFile::ReadAt(qint64 offset, qint64 length) const
{
    if (FFd < 0 || offset < 0 || length <= 0)
        return QByteArray();
    QByteArray bytes(static_cast<qsizetype>(length), Qt::Uninitialized);
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::pread(FFd, bytes.data() + done, static_cast<size_t>(length - done), offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    bytes.truncate(static_cast<qsizetype>(done));
    return bytes;
}
