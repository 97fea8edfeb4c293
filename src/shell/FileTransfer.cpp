#include "shell/FileTransfer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QRandomGenerator>

#include "shell/DirReader.h"
#include "shell/FileNames.h"
#include "shell/MarkerFile.h"
#include "shell/RenameFile.h"

namespace {

QString errnoText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// A descriptor closed with the scope.
class TFd {
public:
    explicit TFd(int fd = -1) : FFd(fd) {}
    ~TFd()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return FFd; }

private:
    int FFd;
};

bool lstatOf(const QString& path, struct stat& st)
{
    return ::lstat(EncodeFileName(path).constData(), &st) == 0;
}

QString joined(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QString folderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

// Reads up to Size bytes, going on after short reads; the count, or -1.
ssize_t readFull(int fd, char* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += std::size_t(n);
    }
    return ssize_t(done);
}

void syncFolder(const QString& folder)
{
    const TFd fd(::open(EncodeFileName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() >= 0)
        ::fsync(fd.Get());
}

// Copies Source to a new temporary file in Folder: same bytes, permission
// bits and modification time, flushed to disk and read back. Its path, or
// empty with Error.
QString verifiedCopy(const QString& source, const QString& folder, const QString& name, QString& error)
{
    // Not blocking: a pipe put in the picture's place must not hang us; what
    // is opened is checked on the descriptor itself.
    const TFd in(::open(EncodeFileName(source).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st { };
    if (in.Get() < 0 || ::fstat(in.Get(), &st) != 0) {
        error = errnoText(errno);
        return QString();
    }
    if (!S_ISREG(st.st_mode)) {
        error = QStringLiteral("not a regular file");
        return QString();
    }
    ::fcntl(in.Get(), F_SETFL, ::fcntl(in.Get(), F_GETFL) & ~O_NONBLOCK);
    QString temp;
    int outFd = -1;
    for (int attempt = 0; attempt < 100 && outFd < 0; ++attempt) {
        temp = joined(folder, QStringLiteral(".%1.%2.part").arg(name).arg(QRandomGenerator::global()->generate(), 8, 16,
                                                                                QLatin1Char('0')));
        outFd = ::open(EncodeFileName(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (outFd < 0 && errno != EEXIST)
            break;
    }
    if (outFd < 0) {
        error = errnoText(errno);
        return QString();
    }
    const TFd out(outFd);
    const auto fail = [&](int code) {
        error = code ? errnoText(code) : QStringLiteral("the copy differs from the original");
        ::unlink(EncodeFileName(temp).constData());
        return QString();
    };
    std::vector<char> buffer(std::size_t(1) << 20);
    for (;;) {
        const ssize_t n = readFull(in.Get(), buffer.data(), buffer.size());
        if (n < 0)
            return fail(errno);
        if (n == 0)
            break;
        if (!writeAll(out.Get(), buffer.data(), std::size_t(n)))
            return fail(errno);
    }
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::fchmod(out.Get(), st.st_mode & 07777) != 0 || ::futimens(out.Get(), times) != 0 || ::fsync(out.Get()) != 0)
        return fail(errno);
    // Read back what the disk holds against the original.
    const TFd check(::open(EncodeFileName(temp).constData(), O_RDONLY | O_CLOEXEC));
    if (check.Get() < 0 || ::lseek(in.Get(), 0, SEEK_SET) != 0)
        return fail(errno);
    std::vector<char> other(buffer.size());
    for (;;) {
        const ssize_t a = readFull(in.Get(), buffer.data(), buffer.size());
        const ssize_t b = readFull(check.Get(), other.data(), other.size());
        if (a < 0 || b < 0)
            return fail(errno);
        if (a != b || std::memcmp(buffer.data(), other.data(), std::size_t(a)) != 0)
            return fail(0);
        if (a == 0)
            break;
    }
    return temp;
}

// Removes the rotation markers of Picture (all three angles).
void removeMarkers(const QString& picture)
{
    for (int angle : {90, 180, 270}) {
        const QString marker = picture + QStringLiteral("~%1").arg(angle);
        if (IsMarkerFile(marker))
            RemoveMarkerFile(marker);
    }
}

} // namespace

bool TFileTransfer::SameFileSystem(const QString& a, const QString& b)
{
    struct stat sa { };
    struct stat sb { };
    return ::stat(EncodeFileName(a).constData(), &sa) == 0 && ::stat(EncodeFileName(b).constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev;
}

QString TFileTransfer::FreeName(const QString& folder, const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    struct stat st { };
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(ext);
        if (!lstatOf(joined(folder, candidate), st))
            return candidate;
    }
}

int TFileTransfer::markerOf(const QString& source, QString* markerPath) const
{
    // The source folder is read once for names that may be markers: looking
    // for each picture's three possible markers by name would cost more
    // than moving the picture.
    // A single picture is looked for by name, so that moving one picture
    // out of a large folder does not read the whole folder.
    const QString folder = folderOf(source);
    if (folder != FMarkerFolder) {
        FMarkerFolder = folder;
        FMarkerNames.reset();
        return RotationMarkOf(source, markerPath);
    }
    if (!FMarkerNames) {
        FMarkerNames.emplace();
        ReadDirEntries(folder, false, [this](const TDirEntry& entry) {
            if (!entry.IsDir && entry.Name.contains(QLatin1Char('~')))
                FMarkerNames->insert(entry.Name);
            return true;
        });
    }
    const QString name = source.mid(source.lastIndexOf(QLatin1Char('/')) + 1);
    for (int angle : {90, 180, 270})
        if (FMarkerNames->contains(name + QStringLiteral("~%1").arg(angle)))
            return RotationMarkOf(source, markerPath);
    return 0;
}

TTransferResult TFileTransfer::Transfer(const QString& source, const QString& folder, TTransferKind kind) const
{
    TTransferResult result;
    const QString name = source.mid(source.lastIndexOf(QLatin1Char('/')) + 1);
    struct stat sourceStat { };
    if (!lstatOf(source, sourceStat)) {
        result.Error = errnoText(errno);
        return result;
    }
    // The target folder is looked at once for many pictures; should it go
    // meanwhile, the rename or copy into it fails and says so.
    if (folder != FTargetFolder) {
        FTargetFolder.clear();
        struct stat folderStat { };
        if (::stat(EncodeFileName(folder).constData(), &folderStat) != 0 || !S_ISDIR(folderStat.st_mode)) {
            result.Error = QStringLiteral("the target folder does not exist");
            return result;
        }
        FTargetFolder = folder;
        FTargetDevice = static_cast<quint64>(folderStat.st_dev);
    }
    QString markerPath;
    const int markerAngle = markerOf(source, &markerPath);
    const bool rename = kind == TTransferKind::Move && static_cast<quint64>(sourceStat.st_dev) == FTargetDevice;
    QString copy; // the verified temporary copy, once made
    const auto dropCopy = [&] {
        if (!copy.isEmpty())
            ::unlink(EncodeFileName(copy).constData());
    };
    QString target = joined(folder, name);
    bool replace = false;
    // A rename finds a taken name itself, atomically; a copy is not made
    // for a name that is taken, so it looks first.
    bool lookFirst = !rename;
    // A name taken between the question and the rename asks again.
    for (int round = 0; round < 10; ++round) {
        struct stat targetStat { };
        if (!replace && lookFirst && lstatOf(target, targetStat)) {
            const TClashAnswer answer = OnClash ? OnClash(source, target) : TClashAnswer::Skip;
            const bool itself = targetStat.st_dev == sourceStat.st_dev && targetStat.st_ino == sourceStat.st_ino;
            if (answer == TClashAnswer::Skip || (answer == TClashAnswer::Replace && itself)) {
                dropCopy();
                result.Status = TTransferResult::Skipped;
                return result;
            }
            if (answer == TClashAnswer::KeepBoth)
                target = joined(folder, FreeName(folder, target.mid(target.lastIndexOf(QLatin1Char('/')) + 1)));
            else
                replace = true;
            continue;
        }
        if (!rename && copy.isEmpty()) {
            copy = verifiedCopy(source, folder, name, result.Error);
            if (copy.isEmpty())
                return result;
        }
        const QString from = rename ? source : copy;
        if (replace) {
            // The replaced picture's remembered rotation is not this one's.
            removeMarkers(target);
            if (::rename(EncodeFileName(from).constData(), EncodeFileName(target).constData()) != 0) {
                result.Error = errnoText(errno);
                dropCopy();
                return result;
            }
        } else {
            const TRenameResult placed = RenameNoReplace(from, target, &result.Error);
            if (placed == TRenameResult::Exists) {
                result.Error.clear();
                lookFirst = true;
                continue;
            }
            if (placed == TRenameResult::Failed) {
                dropCopy();
                return result;
            }
        }
        // A copy must be on the disk under its name before an original
        // goes; a rename within one file system is atomic as it stands,
        // the file in one folder or the other whatever happens.
        if (!rename)
            syncFolder(folder);
        result.Status = TTransferResult::Done;
        result.Target = target;
        result.Error.clear();
        break;
    }
    if (result.Status != TTransferResult::Done) {
        dropCopy();
        result.Error = QStringLiteral("the target name keeps being taken");
        return result;
    }
    if (markerAngle) {
        const QString marker = target + QStringLiteral("~%1").arg(markerAngle);
        if (rename)
            RenameNoReplace(markerPath, marker);
        else
            CreateMarkerFile(marker);
    }
    if (kind == TTransferKind::Move && !rename) {
        if (::unlink(EncodeFileName(source).constData()) != 0)
            result.Error = QStringLiteral("copied, but the original could not be removed: ") + errnoText(errno);
        else if (markerAngle)
            RemoveMarkerFile(markerPath);
        syncFolder(folderOf(source));
    }
    return result;
}
