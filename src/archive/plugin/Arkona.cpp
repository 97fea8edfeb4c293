// Arkona.so: the archive plug-in of the program. Reads zip, 7z, tar (plain,
// gz, bz2, xz, zst), rar and iso files, lists one level of an archive and
// streams one member into a folder. Every export catches what it throws:
// nothing unwinds into the caller.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "archive/ZipperExports.h"
#include "archive/plugin/ArchiveReader.h"
#include "archive/plugin/MemberPath.h"

#define ARKONA_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Members larger than this are never unpacked: a member claiming more is
// refused, not allowed to fill the disk. Callers may ask for less.
constexpr std::int64_t kMaxMemberBytes = std::int64_t(1) << 30;

const char kDefinition[] = "ZIP=*.zip\r\n"
                           "7Z=*.7z\r\n"
                           "TAR=*.tar\r\n"
                           "TGZ=*.tgz\r\n"
                           "TARGZ=*.tar.gz\r\n"
                           "TBZ=*.tbz\r\n"
                           "TBZ2=*.tbz2\r\n"
                           "TARBZ2=*.tar.bz2\r\n"
                           "TXZ=*.txz\r\n"
                           "TARXZ=*.tar.xz\r\n"
                           "TZST=*.tzst\r\n"
                           "TARZST=*.tar.zst\r\n"
                           "RAR=*.rar\r\n"
                           "ISO=*.iso\r\n"
                           "CBZ=*.cbz\r\n"
                           "CB7=*.cb7\r\n"
                           "CBT=*.cbt\r\n"
                           "CBR=*.cbr";

// True when a folder on Path's way is one of Links (link members seen so far):
// a member below a link would land wherever the link points.
bool passesLink(const std::string& path, const std::set<std::string>& links)
{
    for (size_t at = path.find('/'); at != std::string::npos; at = path.find('/', at + 1)) {
        if (links.count(path.substr(0, at)))
            return true;
    }
    return false;
}

// The member's own file name: the part after its last "\\", "/", "|" or ":".
std::string fileNamePart(const std::string& path)
{
    const size_t at = path.find_last_of("\\/|:");
    return at == std::string::npos ? path : path.substr(at + 1);
}

void enumLevel(void* context, const char* archivePath, const char* innerFolder, TVornEnumCallback callback,
    bool probe)
{
    TArchiveReader reader;
    if (!callback || !reader.Open(archivePath))
        return;
    const std::string inner = NormalizeMemberPath(innerFolder);
    const std::string prefix = inner.empty() ? std::string() : inner + "/";
    std::set<std::string> folders;
    std::set<std::string> files;
    std::set<std::string> links;
    TArchiveEntry entry;
    while (reader.Next(entry)) {
        if (entry.IsLink)
            links.insert(entry.Path);
        // A name holding "|" or ":" is left out: the program would list it
        // under a shorter name that opens nothing.
        if (entry.Path.empty() || IsUnsafeMemberPath(entry.Path) || HasSeparatorOfThePathRules(entry.Path)
            || passesLink(entry.Path, links) || entry.Path.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string rest = entry.Path.substr(prefix.size());
        const size_t slash = rest.find('/');
        std::string name;
        bool isFolder = false;
        if (slash != std::string::npos) {
            // An entry deeper down: its first folder belongs to this level.
            name = prefix + rest.substr(0, slash);
            isFolder = true;
        } else if (entry.IsFolder) {
            name = entry.Path;
            isFolder = true;
        } else if (entry.IsFile && !(entry.SizeKnown && (entry.Size < 0 || entry.Size > kMaxMemberBytes))) {
            // A member too large to be extracted is not offered either.
            name = entry.Path;
        } else {
            continue;
        }
        if (!(isFolder ? folders : files).insert(name).second)
            continue;
        TVornBool accepted = 0;
        callback(context, "", name.c_str(), probe ? 1 : 0, isFolder ? 1 : 0, &accepted);
        if (probe && accepted)
            return;
    }
}

bool unZipFile(const char* archivePath, const char* memberPath, const char* destFolder, std::int64_t maxBytes,
    const std::function<bool()>& goOn)
{
    const std::string member = NormalizeMemberPath(memberPath);
    const std::string name = fileNamePart(member);
    if (IsUnsafeMemberPath(member) || HasSeparatorOfThePathRules(member) || name.empty() || !destFolder
        || !*destFolder)
        return false;
    const std::int64_t limit = std::min(std::max<std::int64_t>(maxBytes, 0), kMaxMemberBytes);
    // The folder must be a real folder; the file is made inside it by name
    // only, so nothing is written through a link.
    const int dir = open(destFolder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    bool done = false;
    TArchiveReader reader;
    TArchiveEntry entry;
    std::set<std::string> links;
    if (reader.Open(archivePath)) {
        while (reader.Next(entry)) {
            if (entry.IsLink)
                links.insert(entry.Path);
            if (entry.Path != member)
                continue;
            if (!entry.IsFile || passesLink(member, links) || (entry.SizeKnown && (entry.Size < 0 || entry.Size > limit)))
                break;
            std::string part;
            int fd = -1;
            for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
                part = ".arkona-" + std::to_string(getpid()) + "-" + std::to_string(std::rand()) + ".part";
                fd = openat(dir, part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
                if (fd < 0 && errno != EEXIST)
                    break;
            }
            if (fd < 0)
                break;
            const bool copied = reader.CopyData(fd, limit, goOn);
            const bool closed = close(fd) == 0;
            // The finished file replaces what was there (a link too) in one
            // step; a damaged, refused or stopped member leaves nothing.
            if (copied && closed && renameat(dir, part.c_str(), dir, name.c_str()) == 0)
                done = true;
            else
                unlinkat(dir, part.c_str(), 0);
            break;
        }
    }
    close(dir);
    return done;
}

} // namespace

ARKONA_EXPORT TVornBool VornGetZipDef(char* buffer, std::int32_t* size)
{
    try {
        if (!buffer || !size || *size <= 0)
            return 0;
        const std::int32_t length = std::min<std::int32_t>(*size, sizeof kDefinition - 1);
        std::memcpy(buffer, kDefinition, static_cast<size_t>(length));
        buffer[length] = '\0';
        *size = length;
        return 1;
    } catch (...) {
        return 0;
    }
}

ARKONA_EXPORT TVornBool VornUnZipFile(const char* archivePath, const char* memberPath, const char* destFolder)
{
    try {
        return unZipFile(archivePath, memberPath, destFolder, kMaxMemberBytes, nullptr) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

ARKONA_EXPORT TVornBool VornUnZipFileEx(const char* archivePath, const char* memberPath, const char* destFolder,
    std::int64_t maxBytes, TVornGoOnCallback goOn, void* context)
{
    try {
        const std::function<bool()> asked = goOn ? std::function<bool()>([goOn, context] { return goOn(context) != 0; })
                                                 : std::function<bool()>();
        return unZipFile(archivePath, memberPath, destFolder, maxBytes, asked) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

ARKONA_EXPORT void VornEnumZipFiles(void* context, const char* archivePath, const char* innerFolder,
    TVornEnumCallback callback, TVornBool probe)
{
    try {
        enumLevel(context, archivePath, innerFolder, callback, probe != 0);
    } catch (...) {
    }
}

ARKONA_EXPORT void VornGetAllZipFiles()
{
}
