#include "shell/ExtractionFolder.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>

namespace {

// A folder being made: taken for a dead instance's only once it is this old.
constexpr qint64 kNewFolderGraceSeconds = 600;

const char kRunPrefix[] = "run-";
const char kNewPrefix[] = ".new-";

QString withSlash(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

// True when path is a real folder (not a link) owned by us and closed to others.
bool isPrivateFolder(const QByteArray& path)
{
    struct stat st {};
    if (lstat(path.constData(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        return false;
    if ((st.st_mode & 077) != 0 && chmod(path.constData(), 0700) != 0)
        return false;
    return true;
}

// Opens Folder (never through a link) and takes its lock without waiting;
// the descriptor, or -1 when the folder cannot be opened or another process
// holds the lock.
int lockFolder(const QByteArray& folder)
{
    const int fd = open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    int locked;
    do {
        locked = flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool removeEntry(const QString& path)
{
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    if (lstat(name.constData(), &st) != 0)
        return false;
    // Links are removed, never followed.
    if (S_ISDIR(st.st_mode))
        return QDir(path).removeRecursively();
    return unlink(name.constData()) == 0;
}

} // namespace

QString PrepareExtractionFolder(const QString& tempRoot)
{
    const QString root = withSlash(tempRoot.isEmpty() ? QDir::tempPath() : tempRoot);
    QDir().mkpath(root);
    const QByteArray wanted = QFile::encodeName(root + QStringLiteral("~Mirel"));
    if (mkdir(wanted.constData(), 0700) == 0 || errno == EEXIST) {
        if (isPrivateFolder(wanted))
            return withSlash(QFile::decodeName(wanted));
    }
    QByteArray pattern = QFile::encodeName(root + QStringLiteral("~Mirel-XXXXXX"));
    if (mkdtemp(pattern.data()) == nullptr)
        return QString();
    return withSlash(QFile::decodeName(pattern));
}

int TExtractionFolder::RemoveAbandoned(const QString& base)
{
    if (base.isEmpty())
        return 0;
    const QString folder = withSlash(base);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    int removed = 0;
    const QStringList entries
        = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        const QString path = folder + entry;
        const QByteArray name = QFile::encodeName(path);
        struct stat st {};
        if (lstat(name.constData(), &st) != 0)
            continue;
        // Another instance is making this folder right now.
        if (entry.startsWith(QLatin1String(kNewPrefix)) && now - st.st_mtim.tv_sec < kNewFolderGraceSeconds)
            continue;
        if (S_ISDIR(st.st_mode)) {
            // A running instance holds its folder's lock; a lock that can be
            // had belongs to nobody. It is held while the folder goes, so
            // that two instances starting together do not both remove it.
            const int lock = lockFolder(name);
            if (lock < 0)
                continue;
            const bool gone = removeEntry(path);
            close(lock);
            removed += gone ? 1 : 0;
        } else if (removeEntry(path)) {
            ++removed;
        }
    }
    return removed;
}

TExtractionFolder::TExtractionFolder(const QString& tempRoot)
{
    const QString base = PrepareExtractionFolder(tempRoot);
    if (base.isEmpty())
        return;
    RemoveAbandoned(base);
    // Made under a name the others leave alone, locked, and only then given
    // its name: nobody ever sees it unlocked under that name.
    QByteArray making = QFile::encodeName(base + QLatin1String(kNewPrefix) + QStringLiteral("XXXXXX"));
    if (mkdtemp(making.data()) == nullptr)
        return;
    const int lock = lockFolder(making);
    if (lock < 0) {
        rmdir(making.constData());
        return;
    }
    const QString suffix = QFile::decodeName(making).mid(base.size() + int(sizeof kNewPrefix) - 1);
    const QString path = base + QLatin1String(kRunPrefix) + QString::number(getpid()) + QLatin1Char('-') + suffix;
    if (rename(making.constData(), QFile::encodeName(path).constData()) != 0) {
        close(lock);
        rmdir(making.constData());
        return;
    }
    FLock = lock;
    FPath = withSlash(path);
}

TExtractionFolder::~TExtractionFolder()
{
    if (!FPath.isEmpty())
        QDir(FPath).removeRecursively();
    if (FLock >= 0)
        close(FLock);
}
