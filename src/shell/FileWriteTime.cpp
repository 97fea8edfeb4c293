/*
 * Reads and sets a file's modification time through a descriptor opened for that one call. Seconds
 * and nanoseconds are folded into one signed count on reading and split again on writing.
 */
#include "shell/FileWriteTime.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

namespace {

constexpr std::int64_t NanosPerSecond = 1000000000;

class TFd {
public:
    explicit TFd(int fd) : FFd(fd) {}
    ~TFd()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int get() const { return FFd; }

private:
    int FFd;
};

} // namespace

TFileTime GetFileWriteTime(const QString& fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    // O_NONBLOCK lets the open of a pipe without a writer return at once instead of waiting.
    const TFd fd(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0)
        return 0;
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * NanosPerSecond + st.st_mtim.tv_nsec;
}

bool SetFileWriteTime(const QString& fileName, TFileTime time)
{
    if (time == 0)
        return false;
    const QByteArray path = QFile::encodeName(fileName);
    const TFd fd(::open(path.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0)
        return false;
    std::int64_t seconds = time / NanosPerSecond;
    std::int64_t nanos = time % NanosPerSecond;
    // Division truncates toward zero, so a time before 1970 can leave a negative remainder, which
    // tv_nsec may not hold. Time -1 splits into 0 s and -1 ns, and becomes -1 s and 999999999 ns.
    if (nanos < 0) {
        nanos += NanosPerSecond;
        --seconds;
    }
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(seconds);
    times[1].tv_nsec = static_cast<long>(nanos);
    return ::futimens(fd.get(), times) == 0;
}
