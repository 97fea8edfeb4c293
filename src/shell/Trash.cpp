#include "shell/Trash.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include "shell/FileAccess.h"
#include "shell/FileNames.h"

namespace {

QString errnoText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

TTrashResult failure(const QString& text)
{
    TTrashResult result;
    result.Error = text;
    return result;
}

QByteArray parentOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash <= 0)
        return QByteArray("/");
    return path.left(slash);
}

QByteArray joined(const QByteArray& folder, const QByteArray& name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// Creates Folder and the missing folders above it; the ones made here are
// private to the user, as the trash wants them.
bool makeFolders(const QByteArray& folder)
{
    struct stat st { };
    if (::stat(folder.constData(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const QByteArray parent = parentOf(folder);
    if (parent != folder && !makeFolders(parent))
        return false;
    return ::mkdir(folder.constData(), 0700) == 0 || errno == EEXIST;
}

// The device of Path, or of the nearest folder above it that exists.
bool deviceOf(QByteArray path, dev_t& device)
{
    for (;;) {
        struct stat st { };
        if (::stat(path.constData(), &st) == 0) {
            device = st.st_dev;
            return true;
        }
        if (path == "/" || path.isEmpty())
            return false;
        path = parentOf(path);
    }
}

// The top folder of the volume that holds Folder (a real path): the highest
// folder above it still on the same device.
QByteArray topFolderOf(const QByteArray& folder, dev_t device)
{
    QByteArray top = folder;
    while (top != "/") {
        const QByteArray up = parentOf(top);
        struct stat st { };
        if (::stat(up.constData(), &st) != 0 || st.st_dev != device)
            break;
        top = up;
    }
    return top;
}

// A folder that is really a folder of ours: not a link, owned by us, and
// nobody else may write into it.
bool isOwnFolder(const QByteArray& folder)
{
    struct stat st { };
    return ::lstat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()
        && (st.st_mode & 0022) == 0;
}

// The trash of a volume other than the home's, in the Trash standard's two
// places; empty when neither can be used.
QByteArray volumeTrash(const QByteArray& top)
{
    const QByteArray uid = QByteArray::number(static_cast<qulonglong>(::getuid()));
    const QByteArray shared = joined(top, ".Trash");
    struct stat st { };
    // The administrator's shared trash is only trusted when it is a real,
    // sticky folder; the user's own folder in it must be the user's alone.
    if (::lstat(shared.constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        const QByteArray own = joined(shared, uid);
        if (::mkdir(own.constData(), 0700) == 0 || errno == EEXIST) {
            if (isOwnFolder(own))
                return own;
        }
    }
    const QByteArray own = joined(top, ".Trash-" + uid);
    if (::mkdir(own.constData(), 0700) != 0 && errno != EEXIST)
        return QByteArray();
    return isOwnFolder(own) ? own : QByteArray();
}

// Renames without ever replacing what another program put there meanwhile.
int renameNoReplace(const char* from, const char* to)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
#endif
    struct stat st { };
    if (::lstat(to, &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from, to);
}

// Tries with numbered names; after them the names take a random number, so
// that a trash holding thousands of "IMG_0001.JPG" is not searched through.
constexpr int NumberedAttempts = 100;
constexpr int MaxAttempts = 200;

// The trash name for the Nth try: "photo.jpg", then "photo.2.jpg" ...
QByteArray trashName(const QByteArray& base, int attempt)
{
    if (attempt == 1)
        return base;
    const qsizetype dot = base.lastIndexOf('.');
    const QByteArray number = '.'
        + (attempt <= NumberedAttempts ? QByteArray::number(attempt)
                                       : QByteArray::number(QRandomGenerator::global()->generate(), 16));
    if (dot <= 0)
        return base + number;
    return base.left(dot) + number + base.mid(dot);
}

} // namespace

QString HomeTrashFolder()
{
    QByteArray data = qgetenv("XDG_DATA_HOME");
    // The XDG base directory rules ignore relative paths.
    if (data.isEmpty() || !data.startsWith('/'))
        data = QFile::encodeName(QDir::homePath()) + "/.local/share";
    return DecodeFileName(joined(data, "Trash"));
}

QByteArray TrashInfoPath(const QByteArray& path)
{
    return path.toPercentEncoding("/");
}

TTrashResult MoveToTrash(const QString& fileName, const QDateTime& deletionTime)
{
    QByteArray path = EncodeFileName(fileName);
    if (path.isEmpty())
        return failure(errnoText(ENOENT));
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    if (!path.startsWith('/'))
        path = joined(EncodeFileName(QDir::currentPath()), path);
    const QByteArray base = path.mid(path.lastIndexOf('/') + 1);
    if (base.isEmpty() || base == "." || base == "..")
        return failure(errnoText(EINVAL));
    // The folder is resolved, the file itself is not: a link goes to the
    // trash as a link.
    char* resolved = ::realpath(parentOf(path).constData(), nullptr);
    if (!resolved)
        return failure(errnoText(errno));
    const QByteArray folder(resolved);
    std::free(resolved);
    path = joined(folder, base);

    struct stat st { };
    if (::lstat(path.constData(), &st) != 0)
        return failure(errnoText(errno));

    const QByteArray homeTrash = EncodeFileName(HomeTrashFolder());
    dev_t homeDevice = 0;
    QByteArray trash;
    QByteArray infoPath;
    if (deviceOf(homeTrash, homeDevice) && homeDevice == st.st_dev) {
        if (!makeFolders(homeTrash))
            return failure(errnoText(errno));
        trash = homeTrash;
        infoPath = path;
    } else {
        const QByteArray top = topFolderOf(folder, st.st_dev);
        trash = volumeTrash(top);
        if (trash.isEmpty())
            return failure(QStringLiteral("No trash can be used on the volume of the file."));
        // Paths in a volume's trash are relative to its top, so that they
        // stay right wherever the volume is mounted.
        infoPath = top == "/" ? path.mid(1) : path.mid(top.size() + 1);
    }
    const QByteArray files = joined(trash, "files");
    const QByteArray info = joined(trash, "info");
    if ((::mkdir(files.constData(), 0700) != 0 && errno != EEXIST)
        || (::mkdir(info.constData(), 0700) != 0 && errno != EEXIST))
        return failure(errnoText(errno));
    struct stat filesStat { };
    if (::stat(files.constData(), &filesStat) != 0)
        return failure(errnoText(errno));
    if (filesStat.st_dev != st.st_dev)
        return failure(QStringLiteral("The trash is on another volume than the file."));

    const QByteArray content = "[Trash Info]\nPath=" + TrashInfoPath(infoPath)
        + "\nDeletionDate=" + deletionTime.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() + "\n";
    for (int attempt = 1; attempt <= MaxAttempts; ++attempt) {
        const QByteArray name = trashName(base, attempt);
        const QByteArray infoFile = joined(info, name + ".trashinfo");
        const QByteArray trashed = joined(files, name);
        // The information file is made first and exclusively: it reserves
        // the name.
        const int fd = ::open(infoFile.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return failure(errnoText(errno));
        }
        bool ok = WriteAllBytes(fd, content);
        int code = errno;
        if (ok && ::fsync(fd) != 0) {
            ok = false;
            code = errno;
        }
        if (::close(fd) != 0 && ok) {
            ok = false;
            code = errno;
        }
        if (!ok) {
            ::unlink(infoFile.constData());
            return failure(errnoText(code));
        }
        if (renameNoReplace(path.constData(), trashed.constData()) != 0) {
            code = errno;
            ::unlink(infoFile.constData());
            if (code == EEXIST)
                continue;
            return failure(errnoText(code));
        }
        TTrashResult result;
        result.Ok = true;
        result.TrashedFile = DecodeFileName(trashed);
        result.InfoFile = DecodeFileName(infoFile);
        return result;
    }
    return failure(errnoText(EEXIST));
}

bool DeleteFileForGood(const QString& fileName, QString* error)
{
    const QByteArray path = EncodeFileName(fileName);
    if (!path.isEmpty() && ::unlink(path.constData()) == 0)
        return true;
    if (error)
        *error = errnoText(path.isEmpty() ? ENOENT : errno);
    return false;
}
