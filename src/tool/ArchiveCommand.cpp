// mirel-tool archive ls PATH | archive get VIRTUALPATH OUTDIR: one level of an
// archive, or one member of it, through the archive registry and the
// plug-ins installed beside the tool, with the registry's safety rules.
#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "archive/ArchiveLevelPath.h"
#include "archive/Zippers.h"
#include "names/DisplayOrder.h"
#include "names/FileNamePart.h"
#include "shell/ExtractionFolder.h"
#include "shell/FileAccess.h"
#include "tool/ToolCommand.h"

namespace {

int fail(const QString& message)
{
    std::fprintf(stderr, "mirel-tool archive: %s\n", message.toUtf8().constData());
    return 1;
}

// The archive part of a virtual path made absolute; the members stay as given.
QString absoluteVirtualPath(const QString& path)
{
    const int bar = path.indexOf(QLatin1Char('|'));
    const QString archive = bar < 0 ? path : path.left(bar);
    return QFileInfo(archive).absoluteFilePath() + (bar < 0 ? QString() : path.mid(bar));
}

// A registry with the tool's plug-ins, extracting into a folder of this run
// beside the program's (a run that is killed leaves it to the next one to
// remove).
struct TToolRegistry {
    TExtractionFolder Folder {QDir::tempPath()};
    TZippers Zippers;
    TToolRegistry()
    {
        Zippers.SetPluginFolder(TZippers::PluginFolderOf(QCoreApplication::applicationDirPath()));
        if (!Folder.Path().isEmpty())
            Zippers.SetUnZipFolder(Folder.Path());
    }
};

// Puts the extracted File at Target: moved when both lie on one file system,
// else copied through a temporary file beside Target. Either way Target is
// replaced in one step, or left as it was.
bool deliver(const QString& file, const QString& target)
{
    if (std::rename(QFile::encodeName(file).constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    QFile in;
    if (!OpenRegularFile(file, in))
        return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    while (!in.atEnd()) {
        const QByteArray block = in.read(1 << 20);
        if (block.isEmpty() || out.write(block) != block.size()) {
            out.cancelWriting();
            return false;
        }
    }
    return out.commit();
}

int runLs(const QString& path)
{
    TToolRegistry registry;
    if (registry.Zippers.Count() == 0)
        return fail(QStringLiteral("no archive plug-in found in %1").arg(registry.Zippers.PluginFolder()));
    const TArchiveLevelPath level = SplitArchiveLevelPath(absoluteVirtualPath(path));
    int k = -1;
    if (!registry.Zippers.FindArchiveType(FileNamePart(level.Archive), k))
        return fail(QStringLiteral("not an archive any plug-in reads: %1").arg(path));
    const QString archive = registry.Zippers.ResolvePath(level.Archive);
    if (archive.contains(QLatin1Char('|')) || !QFileInfo(archive).isFile())
        return fail(QStringLiteral("cannot reach %1").arg(path));
    QStringList folders, files;
    registry.Zippers.EnumZipFiles(k, archive, level.InnerFolder, false, [&](const QString& name, bool isFolder) {
        (isFolder ? folders : files) << FileNamePart(name);
        return true;
    });
    SortNamesForDisplay(folders);
    SortNamesForDisplay(files);
    for (const QString& name : std::as_const(folders))
        std::printf("%s/\n", name.toUtf8().constData());
    for (const QString& name : std::as_const(files))
        std::printf("%s\n", name.toUtf8().constData());
    return 0;
}

int runGet(const QString& virtualPath, const QString& outDir)
{
    if (!virtualPath.contains(QLatin1Char('|')))
        return fail(QStringLiteral("not a path into an archive: %1").arg(virtualPath));
    if (!QFileInfo(outDir).isDir())
        return fail(QStringLiteral("no such folder: %1").arg(outDir));
    TToolRegistry registry;
    const QString path = absoluteVirtualPath(virtualPath);
    const QString file = registry.Zippers.ResolvePath(path);
    // Anything but the extracted last member is a failure: the virtual path
    // itself, or a file at which resolving stopped.
    const QString wanted = FileNamePart(path.mid(path.lastIndexOf(QLatin1Char('|')) + 1));
    if (file == path || file.contains(QLatin1Char('|')) || FileNamePart(file) != wanted || !QFileInfo(file).isFile())
        return fail(QStringLiteral("cannot extract %1").arg(virtualPath));
    const QString target = QDir(outDir).absoluteFilePath(wanted);
    if (!deliver(file, target))
        return fail(QStringLiteral("cannot write %1").arg(target));
    std::printf("%s\n", target.toUtf8().constData());
    return 0;
}

int runArchive(const QStringList& args)
{
    if (args.size() == 2 && args[0] == QLatin1String("ls"))
        return runLs(args[1]);
    if (args.size() == 3 && args[0] == QLatin1String("get"))
        return runGet(args[1], args[2]);
    std::fprintf(stderr, "Usage: mirel-tool archive ls PATH | archive get VIRTUALPATH OUTDIR\n");
    return 2;
}

} // namespace

MIREL_TOOL_COMMAND(archive, "archive", "archive ls PATH | archive get VIRTUALPATH OUTDIR", runArchive);
