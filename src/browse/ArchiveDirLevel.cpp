/*
 * Turns the members reported for one archive level into tree nodes. Reading and probing both go
 * through enumLevel, which first resolves the archive to a real file and then passes a handler to
 * the registry. The handler classes each name with ArchiveMemberKind and returns whether the
 * member gets a node.
 */
#include "browse/ArchiveDirLevel.h"

#include <QHash>

#include "archive/ArchiveLevelPath.h"
#include "archive/Zippers.h"
#include "browse/FileTypeMasks.h"
#include "names/DisplayOrder.h"
#include "names/FileNamePart.h"

namespace {

// Enumerates the level; false when the archive could not be reached.
bool enumLevel(TZippers& zippers, int k, const QString& path, bool probe, const TZippers::TEntryHandler& handler)
{
    const TArchiveLevelPath level = SplitArchiveLevelPath(path);
    const QString archive = zippers.ResolvePath(level.Archive);
    // A nested archive that could not be extracted leaves a virtual path.
    if (archive.isEmpty() || archive.contains(QLatin1Char('|')))
        return false;
    return zippers.EnumZipFiles(k, archive, level.InnerFolder, probe, handler);
}

} // namespace

// The registry is asked before the masks, so a name that entry 2 recognises gets kind 12 even when
// a mask matches it too.
int ArchiveMemberKind(const TZippers& zippers, const QString& name, bool isFolder, const TDirLevelFilter& filter)
{
    if (isFolder)
        return nkFolder;
    int k = -1;
    if (zippers.FindArchiveType(name, k))
        return nkArchive + k;
    if (filter.Options.testFlag(vdfFindFile) && filter.Masks && filter.Masks->Matches(FileNamePart(name)))
        return nkFile;
    return nkPlaceholder;
}

TDirLevel ReadArchiveDirLevel(TZippers& zippers, int k, const QString& path, const TDirLevelFilter& filter)
{
    TDirLevel level;
    QStringList files;
    // Sorting works on bare names, so the kinds are kept aside by shown name and looked up again
    // afterwards.
    QHash<QString, int> kinds;
    level.Readable = enumLevel(zippers, k, path, false, [&](const QString& name, bool isFolder) {
        const int kind = ArchiveMemberKind(zippers, name, isFolder, filter);
        if (kind == nkPlaceholder)
            return false;
        const QString shown = FileNamePart(name);
        if (kind == nkFolder) {
            level.Folders << shown;
        } else if (!kinds.contains(shown)) {
            // When two members share a shown name, the first one's kind stands and the name is
            // listed once.
            files << shown;
            kinds.insert(shown, kind);
        }
        return true;
    });
    level.Folders.removeDuplicates();
    SortNamesForDisplay(level.Folders);
    SortNamesForDisplay(files);
    for (const QString& name : files)
        level.Files.emplace_back(name, kinds.value(name));
    return level;
}

bool ProbeArchiveDirLevel(TZippers& zippers, int k, const QString& path, const TDirLevelFilter& filter)
{
    bool any = false;
    // The return value can be ignored: an archive that cannot be reached leaves any at false, the
    // same answer as a level without nodes.
    enumLevel(zippers, k, path, true, [&](const QString& name, bool isFolder) {
        if (ArchiveMemberKind(zippers, name, isFolder, filter) == nkPlaceholder)
            return false;
        any = true;
        return true;
    });
    return any;
}
