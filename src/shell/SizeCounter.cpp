/*
 * Walks the given paths with one TCounter, which adds to the caller's totals as it goes. Plain
 * entries are added directly, while folders are read recursively through descriptors, each entry
 * being looked up relative to its open folder. As the counter is shared by all paths, a hard link
 * met under two of them is still counted once.
 */
#include "shell/SizeCounter.h"

#include <cerrno>
#include <set>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shell/FileNames.h"

namespace {

using TFileId = std::pair<dev_t, ino_t>;

// Keeps references to the arguments of CountSizes, so it must not outlive that call.
class TCounter {
public:
    TCounter(
        TSizeTotals& totals, const std::atomic<bool>& stop, const std::function<void(const TSizeTotals&)>& progress)
        : T(totals)
        , Stop(stop)
        , Progress(progress)
    {
    }

    bool Stopped() const { return Stop.load(std::memory_order_relaxed); }

    void AddEntry(const struct stat& st)
    {
        // Only files with several links are remembered, which keeps the set small. The device
        // belongs to the key because inode numbers are unique only within one file system.
        if (st.st_nlink > 1 && !S_ISDIR(st.st_mode) && !Seen.insert({st.st_dev, st.st_ino}).second)
            return;
        T.Bytes += static_cast<std::uint64_t>(st.st_size);
        ++T.Files;
        // True at every 1024th counted entry, when the low ten bits of Tick are zero.
        if (Progress && (++Tick & 1023) == 0)
            Progress(T);
    }

    // Counts everything below the open folder Fd (which it closes).
    void CountFolder(int fd)
    {
        // On success the stream owns the descriptor and closedir closes it; on failure it is still
        // ours to close.
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            ++T.Unreadable;
            return;
        }
        while (!Stopped()) {
            // readdir returns null both at the end and on an error; only an errno cleared
            // beforehand tells them apart.
            errno = 0;
            const dirent* entry = ::readdir(dir);
            if (!entry) {
                if (errno != 0)
                    ++T.Unreadable;
                break;
            }
            const char* name = entry->d_name;
            // Skips "." and "..", which would lead the recursion back into this folder or out of
            // it.
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            struct stat st { };
            if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                ++T.Unreadable;
                continue;
            }
            if (S_ISDIR(st.st_mode)) {
                ++T.Folders;
                // If a link has replaced the folder since fstatat, the open fails and the entry
                // counts as unreadable.
                const int child = ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (child < 0)
                    ++T.Unreadable;
                else
                    CountFolder(child);
            } else {
                AddEntry(st);
            }
        }
        ::closedir(dir);
    }

private:
    TSizeTotals& T;
    const std::atomic<bool>& Stop;
    const std::function<void(const TSizeTotals&)>& Progress;
    std::set<TFileId> Seen;
    unsigned Tick = 0;
};

} // namespace

bool CountSizes(const QStringList& paths, TSizeTotals& totals, const std::atomic<bool>& stop,
    const std::function<void(const TSizeTotals&)>& progress)
{
    TCounter counter(totals, stop, progress);
    for (const QString& path : paths) {
        if (counter.Stopped())
            break;
        const QByteArray name = EncodeFileName(path);
        struct stat st { };
        if (::lstat(name.constData(), &st) != 0) {
            ++totals.Unreadable;
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            counter.AddEntry(st);
            continue;
        }
        const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            ++totals.Unreadable;
        else
            counter.CountFolder(fd);
    }
    // Reports the final totals, including entries added since the last periodic call.
    if (progress)
        progress(totals);
    return !counter.Stopped();
}
