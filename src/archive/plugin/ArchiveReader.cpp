#include "archive/plugin/ArchiveReader.h"

#include <unistd.h>

#include <archive.h>
#include <archive_entry.h>

struct TArchiveReader::TState {
    archive* Archive = nullptr;
    archive_entry* Entry = nullptr;
};

namespace {

// Member paths compare in one form: "/" between folders, no "./" in front,
// no "/" at the end.
std::string normalizedPath(const char* raw, bool& endsWithSlash)
{
    std::string path = raw ? raw : "";
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    while (path.compare(0, 2, "./") == 0)
        path.erase(0, 2);
    endsWithSlash = !path.empty() && path.back() == '/';
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    if (path == ".")
        path.clear();
    return path;
}

} // namespace

TArchiveReader::TArchiveReader()
    : F(std::make_unique<TState>())
{
}

TArchiveReader::~TArchiveReader()
{
    if (F->Archive)
        archive_read_free(F->Archive);
}

bool TArchiveReader::Open(const char* path)
{
    if (!path || !*path)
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
    return archive_read_open_filename(F->Archive, path, 128 * 1024) == ARCHIVE_OK;
}

bool TArchiveReader::Next(TArchiveEntry& entry)
{
    if (!F->Archive)
        return false;
    const int status = archive_read_next_header(F->Archive, &F->Entry);
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN)
        return false;
    const char* name = archive_entry_pathname_utf8(F->Entry);
    if (!name)
        name = archive_entry_pathname(F->Entry);
    bool slash = false;
    entry.Path = normalizedPath(name, slash);
    const mode_t type = archive_entry_filetype(F->Entry);
    const bool hardLink = archive_entry_hardlink(F->Entry) != nullptr;
    entry.IsFolder = type == AE_IFDIR || (slash && type == 0);
    entry.IsLink = type == AE_IFLNK || archive_entry_symlink(F->Entry) != nullptr;
    entry.IsFile = type == AE_IFREG && !hardLink && !slash;
    entry.SizeKnown = archive_entry_size_is_set(F->Entry) != 0;
    entry.Size = archive_entry_size(F->Entry);
    return true;
}

bool TArchiveReader::CopyData(int fd, std::int64_t maxBytes)
{
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    std::int64_t end = 0;
    for (;;) {
        const int status = archive_read_data_block(F->Archive, &block, &size, &offset);
        if (status == ARCHIVE_EOF)
            break;
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN)
            return false;
        if (offset < 0 || static_cast<std::int64_t>(size) > maxBytes || offset > maxBytes - static_cast<std::int64_t>(size))
            return false;
        // Blocks may leave holes (sparse members): each goes to its own offset.
        const char* data = static_cast<const char*>(block);
        size_t done = 0;
        while (done < size) {
            const ssize_t written = pwrite(fd, data + done, size - done, offset + static_cast<off_t>(done));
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
