// Reading one level of an archive for the folder tree: the members that
// become child nodes (folders, archives, files passing the file types), in
// display order, and the probe that asks whether there is any. Goes through
// the plug-in registry, which extracts nested archives on the way. Runs on
// the thread that owns the registry's use (the UI thread for the tree).
#pragma once

#include "browse/DirLevel.h"

class TZippers;

// The node kind a member gets: 7 for a folder, 10 + k for a name registry
// entry k recognises, 9 for a file passing the file types (with
// vdfFindFile), nkPlaceholder when it gets no node.
int ArchiveMemberKind(const TZippers& zippers, const QString& name, bool isFolder, const TDirLevelFilter& filter);

// The level at Path (a tree path: set.zip, set.zip|day1/, set.zip|inner.zip)
// read through registry entry K. Readable is false when the archive could
// not be reached.
TDirLevel ReadArchiveDirLevel(TZippers& zippers, int k, const QString& path, const TDirLevelFilter& filter);

// True when that level holds at least one member that would get a node; the
// plug-in stops at the first.
bool ProbeArchiveDirLevel(TZippers& zippers, int k, const QString& path, const TDirLevelFilter& filter);
