/*
 * Remembers, for one listed folder, which date each picture gave, and answers by file name plus
 * file stamp. Construction loads the cache file into FRead; Lookup and Keep then mark its entries
 * in FMet as met, while new or changed dates go to FNew. Save merges the met entries with FNew,
 * writes them and makes the result the new FRead. Slots tie FRead to FMet, so code that replaces
 * FRead has to call ResetMet right after it.
 */
#include "imaging/DateTakenStore.h"

#include <algorithm>
#include <cstring>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include "shell/AtomicFile.h"
#include "shell/FileNames.h"
#include "shell/FolderStamps.h"
#include "shell/ReadOnlyFile.h"
#include "shell/UserFolders.h"

namespace {

// Load compares all eight bytes, so a change to the layout written by Save needs another value
// here, or files in the former layout would be read by the new rules.
const char kMagic[8] = {'M', 'I', 'R', 'E', 'L', 'D', 'T', '2'};
constexpr quint32 kMaxName = 64 * 1024;

// Lowest byte first on any machine, as Take reads it: 258 becomes 02 01 00 00.
void putU32(QByteArray& out, quint32 value)
{
    char bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((value >> (8 * i)) & 0xFF);
    out.append(bytes, 4);
}

void putI64(QByteArray& out, std::int64_t value)
{
    // Shifting the unsigned copy keeps the bit pattern of negative values: -1 becomes eight FF
    // bytes, which I64 turns back into -1.
    const auto v = static_cast<std::uint64_t>(value);
    char bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = char((v >> (8 * i)) & 0xFF);
    out.append(bytes, 8);
}

// Reads the store's bytes front to back; every read checks what is left, so
// that a damaged file ends the reading instead of reading past its end.
class TReader {
public:
    // Only a reference is held, so the bytes must outlive the reader.
    explicit TReader(const QByteArray& bytes) : FBytes(bytes) {}
    bool U32(quint32& value)
    {
        std::uint64_t v = 0;
        if (!Take(4, v))
            return false;
        value = quint32(v);
        return true;
    }
    bool I64(std::int64_t& value)
    {
        std::uint64_t v = 0;
        if (!Take(8, v))
            return false;
        value = static_cast<std::int64_t>(v);
        return true;
    }
    bool Bytes(qsizetype length, QByteArray& out)
    {
        // Comparing with what is left, instead of adding length to FAt, cannot overflow.
        if (length < 0 || length > FBytes.size() - FAt)
            return false;
        out = FBytes.mid(FAt, length);
        FAt += length;
        return true;
    }
    bool AtEnd() const { return FAt == FBytes.size(); }

private:
    bool Take(int count, std::uint64_t& value)
    {
        if (FBytes.size() - FAt < count)
            return false;
        value = 0;
        for (int i = 0; i < count; ++i)
            value |= std::uint64_t(static_cast<unsigned char>(FBytes[FAt + i])) << (8 * i);
        FAt += count;
        return true;
    }
    const QByteArray& FBytes;
    qsizetype FAt = 0;
};

} // namespace

TDateTakenStore::TDateTakenStore(const QString& root, const QString& folder)
    : FRoot(root)
    , FFile(folder.isEmpty() ? QString() : folder + QLatin1Char('/') + FileNameFor(root))
    , FFolder(std::make_unique<TFolderStamps>(root))
{
    Load();
}

TDateTakenStore::~TDateTakenStore() = default;

QString TDateTakenStore::DefaultFolder()
{
    return UserCacheFolder() + QStringLiteral("/mirel/dates");
}

QString TDateTakenStore::FileNameFor(const QString& root)
{
    // A path holds slashes and may be too long for a file name; its digest is 32 hex digits for a
    // root of any length. Load also compares the root stored inside the file.
    return QString::fromLatin1(QCryptographicHash::hash(EncodeFileName(root), QCryptographicHash::Md5).toHex())
           + QStringLiteral(".dates");
}

void TDateTakenStore::Load()
{
    if (FFile.isEmpty())
        return;
    const TReadOnlyFile file(FFile);
    if (!file.IsOpen() || file.Size() > MaxFileSize)
        return;
    const QByteArray bytes = file.ReadAt(0, file.Size());
    TReader reader(bytes);
    QByteArray magic;
    QByteArray root;
    quint32 rootLength = 0;
    quint32 count = 0;
    // Reads in the order Save writes: magic, root length, root, count. The length is checked
    // against kMaxName before it is used.
    if (!reader.Bytes(sizeof kMagic, magic) || std::memcmp(magic.constData(), kMagic, sizeof kMagic) != 0
        || !reader.U32(rootLength) || rootLength > kMaxName || !reader.Bytes(rootLength, root)
        || root != EncodeFileName(FRoot) || !reader.U32(count))
        return;
    // Filled apart from FRead, so that a failure halfway leaves the store empty and not half
    // loaded. Nothing is reserved from count, and one that is too large ends at the first read
    // that fails.
    QHash<QString, TEntry> entries;
    for (quint32 i = 0; i < count; ++i) {
        quint32 nameLength = 0;
        QByteArray name;
        TEntry entry;
        std::int64_t size = 0;
        std::int64_t modified = 0;
        std::int64_t changed = 0;
        std::int64_t inode = 0;
        if (!reader.U32(nameLength) || nameLength > kMaxName || !reader.Bytes(nameLength, name)
            || !reader.I64(size) || !reader.I64(modified) || !reader.I64(changed) || !reader.I64(inode)
            || !reader.I64(entry.Taken))
            return;
        entry.Stamp.Size = size;
        entry.Stamp.ModifiedNs = modified;
        entry.Stamp.ChangedNs = changed;
        entry.Stamp.Inode = static_cast<quint64>(inode);
        entries.insert(DecodeFileName(name), entry);
    }
    if (reader.AtEnd()) {
        FRead = std::move(entries);
        ResetMet();
    }
}

void TDateTakenStore::ResetMet()
{
    // Three entries get slots 0, 1 and 2, and FMet becomes three zeros.
    qsizetype slot = 0;
    for (TEntry& entry : FRead)
        entry.Slot = slot++;
    FMet.assign(static_cast<std::size_t>(slot), 0);
}

const TDateTakenStore::TEntry* TDateTakenStore::EntryFor(const QString& name, const TFileStamp& stamp) const
{
    const auto it = FRead.constFind(name);
    // An invalid stamp matches nothing. The pointer leads into FRead and holds only until that is
    // changed.
    return it == FRead.constEnd() || !stamp.Valid() || it->Stamp != stamp ? nullptr : &*it;
}

bool TDateTakenStore::Find(const QString& name, const TFileStamp& stamp, std::int64_t& taken) const
{
    const TEntry* entry = EntryFor(name, stamp);
    if (entry)
        taken = entry->Taken;
    return entry;
}

bool TDateTakenStore::Lookup(const QString& name, TFileStamp& stamp, std::int64_t& taken)
{
    // Set even when no date is found, so that the caller can pass the same stamp on to Keep.
    stamp = FFolder->Of(name);
    const TEntry* entry = EntryFor(name, stamp);
    if (!entry)
        return false;
    taken = entry->Taken;
    FMet[static_cast<std::size_t>(entry->Slot)] = 1;
    return true;
}

void TDateTakenStore::Keep(const QString& name, const TFileStamp& stamp, std::int64_t taken)
{
    if (!stamp.Valid())
        return;
    const auto it = FRead.constFind(name);
    if (it != FRead.constEnd() && it->Stamp == stamp && it->Taken == taken) {
        FMet[static_cast<std::size_t>(it->Slot)] = 1;
        return;
    }
    // Slot -1 means no byte in FMet; Save numbers the entry once it has moved to FRead.
    FNew.insert(name, TEntry{stamp, taken, -1});
}

bool TDateTakenStore::Save()
{
    // With 100 entries read, all met and none new, nothing is written; with 99 met, the file is
    // rewritten to drop the other one.
    const auto met = std::count(FMet.begin(), FMet.end(), std::uint8_t(1));
    if (FFile.isEmpty() || (FNew.isEmpty() && met == FRead.size()))
        return true;
    // Starting from FNew lets a changed entry win over the one read under the same name.
    QHash<QString, TEntry> kept = FNew;
    for (auto it = FRead.constBegin(); it != FRead.constEnd(); ++it)
        if (FMet[static_cast<std::size_t>(it->Slot)] && !kept.contains(it.key()))
            kept.insert(it.key(), *it);
    QByteArray out(kMagic, sizeof kMagic);
    const QByteArray root = EncodeFileName(FRoot);
    putU32(out, quint32(root.size()));
    out += root;
    putU32(out, quint32(kept.size()));
    for (auto it = kept.constBegin(); it != kept.constEnd(); ++it) {
        const QByteArray name = EncodeFileName(it.key());
        putU32(out, quint32(name.size()));
        out += name;
        putI64(out, it->Stamp.Size);
        putI64(out, it->Stamp.ModifiedNs);
        putI64(out, it->Stamp.ChangedNs);
        putI64(out, static_cast<std::int64_t>(it->Stamp.Inode));
        putI64(out, it->Taken);
    }
    // Load would refuse such a file, so the former one is left in place.
    if (out.size() > MaxFileSize)
        return false;
    const QString folder = FFile.left(FFile.lastIndexOf(QLatin1Char('/')));
    // The names of a person's files are nobody else's business.
    if (!QDir().mkpath(folder))
        return false;
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!WriteFileAtomically(FFile, out))
        return false;
    QFile::setPermissions(FFile, QFile::ReadOwner | QFile::WriteOwner);
    // Done only after a successful write; a failed Save keeps FNew and the marks for another try.
    // From here on no entry is met, so the next Save keeps only what is met or kept after this
    // one.
    FRead = std::move(kept);
    FNew.clear();
    ResetMet();
    return true;
}
