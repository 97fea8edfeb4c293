#include "shell/DirReader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

namespace {

// Not writable by the user. The superuser may write anything, so for it an
// entry without the owner's write bit counts as read-only, as a 0444 file
// does for its owner.
bool IsReadOnly(int dirFd, const char* name)
{
    if (::faccessat(dirFd, name, W_OK, 0) != 0)
        return true;
    if (::geteuid() != 0)
        return false;
    struct stat st { };
    return ::fstatat(dirFd, name, &st, 0) == 0 && (st.st_mode & S_IWUSR) == 0;
}

} // namespace

bool ReadDirEntries(const QString& folder, bool wantReadOnly, const TDirEntryVisitor& visit)
{
    const QByteArray path = QFile::encodeName(folder);
    DIR* dir = ::opendir(path.isEmpty() ? "." : path.constData());
    if (!dir)
        return false;
    const int fd = ::dirfd(dir);
    TDirEntry entry;
    while (const struct dirent* d = ::readdir(dir)) {
        const char* name = d->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        bool isDir = false;
        if (d->d_type == DT_DIR) {
            isDir = true;
        } else if (d->d_type == DT_LNK || d->d_type == DT_UNKNOWN) {
            struct stat st { };
            if (::fstatat(fd, name, &st, 0) != 0)
                continue; // a dangling link or an entry gone meanwhile
            isDir = S_ISDIR(st.st_mode);
        }
        entry.Name = QFile::decodeName(name);
        entry.IsDir = isDir;
        entry.Hidden = name[0] == '.';
        entry.ReadOnly = wantReadOnly && IsReadOnly(fd, name);
        if (!visit(entry))
            break;
    }
    ::closedir(dir);
    return true;
}
