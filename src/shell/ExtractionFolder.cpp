#include "shell/ExtractionFolder.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>

namespace {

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
