/*
 * Filters the entries of one folder and gives each a node kind. Reading and probing share KindOf,
 * so both agree on what counts as a node. ReadEntries feeds them from the given reader or, without
 * one, from the running system, and the visitor's return value decides whether reading goes on.
 */
#include "browse/DirLevel.h"

#include <algorithm>

#include "browse/FileTypeMasks.h"
#include "names/DisplayOrder.h"
#include "shell/DirReader.h"

namespace {

// KindOf asks this first, so the hidden and read-only options apply to folders and archives as
// well as to plain files.
bool AcceptAttr(const TDirEntry& entry, TVornDirFileOptions options)
{
    if (entry.Hidden && !options.testFlag(vdfFindHidden))
        return false;
    if (entry.ReadOnly && options.testFlag(vdfHideReadOnly))
        return false;
    return true;
}

// The kind an entry's node would get, or nkPlaceholder when it gets none.
int KindOf(const TDirEntry& entry, const TDirLevelFilter& filter)
{
    if (!AcceptAttr(entry, filter.Options))
        return nkPlaceholder;
    if (entry.IsDir)
        return nkFolder;
    // An archive that matches a mask too becomes an archive node. When no registry entry takes the
    // name, it falls through and can still be listed as nkFile.
    if (filter.Options.testFlag(vdfFindZip) && filter.FindArchiveType) {
        const int k = filter.FindArchiveType(entry.Name);
        if (k >= 0)
            return nkArchive + k;
    }
    if (filter.Options.testFlag(vdfFindFile) && filter.Masks && filter.Masks->Matches(entry.Name))
        return nkFile;
    return nkPlaceholder;
}

bool ReadEntries(const TDirReader& reader, const QString& folder, bool wantReadOnly, const TDirEntryVisitor& visit)
{
    return reader ? reader(folder, wantReadOnly, visit) : ReadDirEntries(folder, wantReadOnly, visit);
}

} // namespace

TDirLevel ReadDirLevel(const QString& folder, const TDirLevelFilter& filter, const TDirReader& reader)
{
    TDirLevel level;
    // AcceptAttr looks at ReadOnly under this option alone, so the reader is asked for it just
    // then.
    const bool wantReadOnly = filter.Options.testFlag(vdfHideReadOnly);
    level.Readable = ReadEntries(reader, folder, wantReadOnly, [&](const TDirEntry& entry) {
        const int kind = KindOf(entry, filter);
        if (kind == nkFolder)
            level.Folders << entry.Name;
        else if (kind != nkPlaceholder)
            level.Files.emplace_back(entry.Name, kind);
        return true;
    });
    const TDisplayOrder order;
    std::sort(level.Folders.begin(), level.Folders.end(), order);
    // The kind takes no part in the order: archives and plain files are mixed by name.
    std::sort(level.Files.begin(), level.Files.end(),
        [&](const std::pair<QString, int>& a, const std::pair<QString, int>& b) { return order(a.first, b.first); });
    return level;
}

bool ProbeDirLevel(const QString& folder, const TDirLevelFilter& filter, const TDirReader& reader)
{
    bool found = false;
    const bool wantReadOnly = filter.Options.testFlag(vdfHideReadOnly);
    ReadEntries(reader, folder, wantReadOnly, [&](const TDirEntry& entry) {
        // Overwriting found is right because the visit ends at the first hit, so a later entry
        // cannot reset it.
        found = KindOf(entry, filter) != nkPlaceholder;
        return !found;
    });
    return found;
}
