/*
 * Deletes empty sub-folders from the bottom up: removeEmpty reports whether a folder is empty and
 * its caller then removes it, so the starting folder stays.
 */
#include "archive/RemoveEmptyFolders.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <QFile>

namespace {

bool removeEmpty(const std::string& folder, bool recurse)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return false;
    std::vector<std::string> subFolders;
    bool empty = true;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + "/" + name;
        struct stat st {};
        if (recurse && lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            subFolders.push_back(path);
            continue;
        }
        // Without recurse a sub-folder counts as content too, as does an entry lstat cannot read.
        empty = false;
        if (!recurse)
            break;
    }
    // Closed before descending, so deep trees do not hold one open directory per level.
    closedir(dir);
    for (const std::string& sub : subFolders) {
        if (!(removeEmpty(sub, true) && rmdir(sub.c_str()) == 0))
            empty = false;
    }
    return empty;
}

} // namespace

bool RemoveEmptyFolders(const QString& folder, bool recurse)
{
    std::string path = QFile::encodeName(folder).toStdString();
    // a/b/ becomes a/b, while a lone / is kept.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path.empty())
        return false;
    return removeEmpty(path, recurse);
}
