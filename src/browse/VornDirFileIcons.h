// The folder tree's own icon list: ten 16x16 icons, one per node kind (root,
// floppy, removable, fixed, network, CD-ROM, RAM disk, folder, open folder,
// file), from the desktop's icon theme with the style's standard icons as
// fallback. UI thread.
#pragma once

#include <vector>

#include <QIcon>

class QStyle;

std::vector<QIcon> DefaultDirFileIcons(const QStyle* style);
