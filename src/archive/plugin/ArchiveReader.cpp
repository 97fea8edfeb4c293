#include "archive/plugin/ArchiveReader.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <archive.h>
#include <archive_entry.h>

#include "archive/plugin/MemberPath.h"

namespace {

// A UTF-8 character type for the reading thread. libarchive converts names
// into the locale's character set; in the C locale names outside ASCII do
// not convert and come back empty. Made once, never freed.
locale_t utf8Locale()
{
    static const locale_t locale = [] {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
            if (const locale_t made = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr)))
                return made;
        }
        return static_cast<locale_t>(nullptr);
    }();
    return locale;
}

// Opens Path read-only as a regular file, without waiting on a pipe or a
// device put in its place; -1 when it is anything else.
int openRegularFile(const char* path)
{
    int fd;
    do {
        fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

} // namespace

struct TArchiveReader::TState {
    archive* Archive = nullptr;
    archive_entry* Entry = nullptr;
    int Fd = -1;
    locale_t Previous = static_cast<locale_t>(nullptr);
};

TArchiveReader::TArchiveReader()
    : F(std::make_unique<TState>())
{
    if (const locale_t utf8 = utf8Locale())
        F->Previous = uselocale(utf8);
}

TArchiveReader::~TArchiveReader()
{
    if (F->Archive)
        archive_read_free(F->Archive);
    if (F->Fd >= 0)
        close(F->Fd);
    if (F->Previous)
        uselocale(F->Previous);
}

bool TArchiveReader::Open(const char* path)
{
    if (!path || !*path || F->Archive)
        return false;
    F->Fd = openRegularFile(path);
    if (F->Fd < 0)
        return false;
    F->Archive = archive_read_new();
    if (!F->Archive)
        return false;
    // Formats and decompressors built into the library only: none of them
    // starts an outside program.
    archive_read_support_format_zip(F->Archive);
    archive_read_support_format_7zip(F->Archive);
    archive_read_support_format_tar(F->Archive);
    archive_read_support_format_gnutar(F->Archive);
    archive_read_support_format_rar(F->Archive);
    archive_read_support_format_rar5(F->Archive);
    archive_read_support_format_iso9660(F->Archive);
    archive_read_support_filter_gzip(F->Archive);
    archive_read_support_filter_bzip2(F->Archive);
    archive_read_support_filter_xz(F->Archive);
    archive_read_support_filter_lzma(F->Archive);
    archive_read_support_filter_zstd(F->Archive);
    return archive_read_open_fd(F->Archive, F->Fd, 128 * 1024) == ARCHIVE_OK;
}

bool TArchiveReader::Next(TArchiveEntry& entry)
{
    if (!F->Archive)
        return false;
    // A warning here is about the header (a name that does not convert,
    // say), not about the data: the entry is still there.
    const int status = archive_read_next_header(F->Archive, &F->Entry);
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN)
        return false;
    const char* name = archive_entry_pathname_utf8(F->Entry);
    if (!name)
        name = archive_entry_pathname(F->Entry);
    bool slash = false;
    entry.Path = NormalizeMemberPath(name, &slash);
    const mode_t type = archive_entry_filetype(F->Entry);
    const bool hardLink = archive_entry_hardlink(F->Entry) != nullptr;
    entry.IsFolder = type == AE_IFDIR || (slash && type == 0);
    entry.IsLink = type == AE_IFLNK || archive_entry_symlink(F->Entry) != nullptr;
    entry.IsFile = type == AE_IFREG && !hardLink && !slash;
    entry.SizeKnown = archive_entry_size_is_set(F->Entry) != 0;
    entry.Size = archive_entry_size(F->Entry);
    return true;
}

bool TArchiveReader::CopyData(int fd, std::int64_t maxBytes, const std::function<bool()>& goOn)
{
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    std::int64_t end = 0;
    for (;;) {
        if (goOn && !goOn())
            return false;
        const int status = archive_read_data_block(F->Archive, &block, &size, &offset);
        if (status == ARCHIVE_EOF)
            break;
        // A warning on the data is a failed check (a bad CRC): the member
        // is damaged, not extracted.
        if (status != ARCHIVE_OK)
            return false;
        if (offset < 0 || static_cast<std::int64_t>(size) > maxBytes || offset > maxBytes - static_cast<std::int64_t>(size))
            return false;
        // Blocks may leave holes (sparse members): each goes to its own offset.
        const char* data = static_cast<const char*>(block);
        size_t done = 0;
        while (done < size) {
            const ssize_t written = pwrite(fd, data + done, size - done, offset + static_cast<off_t>(done));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            done += static_cast<size_t>(written);
        }
        if (offset + static_cast<std::int64_t>(size) > end)
            end = offset + static_cast<std::int64_t>(size);
    }
    // A member that ends in a hole still gets its full length.
    return ftruncate(fd, end) == 0;
}
