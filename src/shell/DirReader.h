// Enumerating one folder: readdir with the entry type it reports, a stat only
// for entries whose type it leaves open (links, unknown), and the
// "not writable" test only when asked. Runs on any thread.
#pragma once

#include <functional>

#include <QString>

struct TDirEntry {
    QString Name;
    bool IsDir = false; // a folder, or a link to one
    bool Hidden = false; // the name begins with "."
    bool ReadOnly
        = false; // not writable by the user (for the superuser: no owner write bit); only filled when asked for
};

using TDirEntryVisitor = std::function<bool(const TDirEntry&)>;

// Calls Visit for every entry of Folder except "." and ".." until it returns
// false. False when the folder cannot be opened.
bool ReadDirEntries(const QString& folder, bool wantReadOnly, const TDirEntryVisitor& visit);

// A folder reader with the contract of ReadDirEntries: the running system's
// unless replaced (tests put in one that hangs on a chosen folder, as a dead
// network mount does). It is called on worker threads, so it must own
// everything it uses.
using TDirReader = std::function<bool(const QString& folder, bool wantReadOnly, const TDirEntryVisitor& visit)>;
