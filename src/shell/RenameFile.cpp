/*
 * Asks the kernel for an exclusive rename first and turns to other calls only when that one is not
 * supported. For a regular file the fallback links the new name and then unlinks the old one.
 */
#include "shell/RenameFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shell/FileNames.h"

namespace {

TRenameResult failed(QString* error, int code)
{
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(code));
    return code == EEXIST ? TRenameResult::Exists : TRenameResult::Failed;
}

} // namespace

TRenameResult RenameNoReplace(const QString& from, const QString& to, QString* error)
{
    const QByteArray source = EncodeFileName(from);
    const QByteArray target = EncodeFileName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return TRenameResult::Renamed;
    // Only these two codes lead to the fallback; others, EEXIST among them, are final.
    if (errno != EINVAL && errno != ENOSYS)
        return failed(error, errno);
    // File systems without the exclusive rename: a hard link cannot replace
    // anything either, and the old name goes only once the new one stands.
    struct stat st { };
    if (::lstat(source.constData(), &st) != 0)
        return failed(error, errno);
    if (!S_ISREG(st.st_mode)) {
        if (::lstat(target.constData(), &st) == 0)
            return failed(error, EEXIST);
        if (::rename(source.constData(), target.constData()) != 0)
            return failed(error, errno);
        return TRenameResult::Renamed;
    }
    // link fails with EEXIST when the new name is taken, which failed() reports as Exists.
    if (::link(source.constData(), target.constData()) != 0)
        return failed(error, errno);
    if (::unlink(source.constData()) != 0) {
        // Saved before the new name is taken back, since that unlink may change errno.
        const int code = errno;
        ::unlink(target.constData());
        return failed(error, code);
    }
    return TRenameResult::Renamed;
}
