// Reading one level of the folder tree from disk: which entries of a folder
// become child nodes under the tree's options, in display order (folders
// before files, each group sorted case-insensitively by the collation of the
// default locale), and the probe that asks whether there is any such entry.
// Pure logic over the folder reader; runs on any thread.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include <QFlags>
#include <QString>
#include <QStringList>

#include "shell/DirReader.h"

class TFileTypeMasks;

enum TVornDirFileSearch : unsigned {
    vdfFindFile = 1u << 0, // list files that match FileTypes
    vdfFindHidden = 1u << 1, // list hidden entries (names beginning with ".")
    vdfHideReadOnly = 1u << 2, // leave out entries the user cannot write
    vdfFindZip = 1u << 3, // list archives a plug-in can open, as expandable nodes
};
Q_DECLARE_FLAGS(TVornDirFileOptions, TVornDirFileSearch)
Q_DECLARE_OPERATORS_FOR_FLAGS(TVornDirFileOptions)

// Node kinds; a node's kind is its image index.
enum TVornNodeKind : int {
    nkPlaceholder = -1,
    nkRoot = 0,
    nkFolder = 7,
    nkFolderOpen = 8, // selected image of a folder
    nkFile = 9,
    nkArchive = 10, // 10 + k: archive opened by plug-in registry entry k
};

struct TDirLevelFilter {
    TVornDirFileOptions Options;
    const TFileTypeMasks* Masks = nullptr;
    // Archive test of the plug-in registry: the registry entry k that opens
    // Name, or -1. Unset while there is no registry.
    std::function<int(const QString& name)> FindArchiveType;
};

struct TDirLevel {
    bool Readable = false;
    QStringList Folders;
    std::vector<std::pair<QString, int>> Files; // name and kind (9, or 10 + k)
};

// The entries of Folder (a path ending in "/") that pass Filter, sorted.
// Reader reads the folder; the running system when unset.
TDirLevel ReadDirLevel(const QString& folder, const TDirLevelFilter& filter, const TDirReader& reader = nullptr);

// True when Folder holds at least one entry that ReadDirLevel would list;
// stops reading at the first.
bool ProbeDirLevel(const QString& folder, const TDirLevelFilter& filter, const TDirReader& reader = nullptr);
