/*
 * Opens the folder once, as a descriptor that serves only for lookups, and resolves each name
 * against it. Without that descriptor the name is appended to the folder's path.
 */
#include "shell/FolderStamps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shell/FileNames.h"

TFolderStamps::TFolderStamps(const QString& folder)
    : FFolder(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'))
{
    const QByteArray native = EncodeFileName(folder);
    if (!native.isEmpty())
        FFd = ::open(native.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

TFolderStamps::~TFolderStamps()
{
    if (FFd >= 0)
        ::close(FFd);
}

TFileStamp TFolderStamps::Of(const QString& name) const
{
    // With an absolute name fstatat would ignore the descriptor; appended to FFolder, "/x" is
    // still looked up below the folder.
    if (FFd < 0 || name.startsWith(QLatin1Char('/')))
        return StampOfFile(FFolder + name);
    const QByteArray native = EncodeFileName(name);
    struct stat st { };
    if (native.isEmpty() || ::fstatat(FFd, native.constData(), &st, 0) != 0 || !S_ISREG(st.st_mode))
        return TFileStamp();
    return StampOfStatus(st);
}
