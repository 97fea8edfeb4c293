/*
 * Keeps a short queue of finished decodes, matched by their settings and then by the full JPEG
 * bytes. Put appends at the back and drops from the front; a successful Take moves the bitmap out
 * and removes its entry, so a stored decode serves one caller. gLock guards the queue. gCount
 * mirrors its size and is updated before the lock is released, which lets Take and Count read it
 * without locking.
 */
#include "imaging/JpegDecodeStore.h"

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>

#include "effects/Bitmap.h"

namespace {

struct TEntry {
    QByteArray Bytes;
    TJpegDecodeStore::TKey Key;
    TBitmap Bitmap;
};

// Never destroyed: a worker given up at exit may still reach them.
std::mutex& gLock = *new std::mutex;
std::deque<TEntry>& gEntries = *new std::deque<TEntry>;
// Read without the lock, so that decodes pay nothing while the store is empty.
std::atomic<int> gCount {0};
// Counts successful takes; Clear leaves it alone.
std::atomic<int> gTaken {0};

bool sameKey(const TJpegDecodeStore::TKey& a, const TJpegDecodeStore::TKey& b)
{
    return a.Denom == b.Denom && a.Fast == b.Fast && a.Purpose == b.Purpose && a.ColourManaged == b.ColourManaged;
}

} // namespace

void TJpegDecodeStore::Put(const QByteArray& bytes, const TKey& key, TBitmap bitmap)
{
    // An empty bitmap is refused here, so a successful Take never hands one out.
    if (bytes.isEmpty() || bitmap.Empty())
        return;
    std::lock_guard<std::mutex> lock(gLock);
    // Removing an equal entry first keeps one per bytes and key, and makes the new one the
    // youngest.
    for (auto it = gEntries.begin(); it != gEntries.end(); ++it) {
        if (sameKey(it->Key, key) && it->Bytes == bytes) {
            gEntries.erase(it);
            break;
        }
    }
    while (static_cast<int>(gEntries.size()) >= Capacity)
        gEntries.pop_front();
    gEntries.push_back(TEntry {bytes, key, std::move(bitmap)});
    gCount.store(static_cast<int>(gEntries.size()), std::memory_order_release);
}

bool TJpegDecodeStore::Take(const std::uint8_t* data, std::size_t size, const TKey& key, TBitmap& out)
{
    // A Put still under way may be missed here; the caller then just gets a miss.
    if (gCount.load(std::memory_order_acquire) == 0 || !data)
        return false;
    std::lock_guard<std::mutex> lock(gLock);
    for (auto it = gEntries.begin(); it != gEntries.end(); ++it) {
        // The sizes must agree before memcmp, which would otherwise read past the shorter block.
        if (!sameKey(it->Key, key) || static_cast<std::size_t>(it->Bytes.size()) != size ||
            std::memcmp(it->Bytes.constData(), data, size) != 0)
            continue;
        out = std::move(it->Bitmap);
        gEntries.erase(it);
        gCount.store(static_cast<int>(gEntries.size()), std::memory_order_release);
        gTaken.fetch_add(1, std::memory_order_relaxed);
        return true;
    }
    return false;
}

bool TJpegDecodeStore::Holds(const QByteArray& bytes, const TKey& key)
{
    std::lock_guard<std::mutex> lock(gLock);
    for (const TEntry& entry : gEntries) {
        if (sameKey(entry.Key, key) && entry.Bytes == bytes)
            return true;
    }
    return false;
}

void TJpegDecodeStore::Clear()
{
    std::lock_guard<std::mutex> lock(gLock);
    gEntries.clear();
    gCount.store(0, std::memory_order_release);
}

int TJpegDecodeStore::Count()
{
    return gCount.load(std::memory_order_acquire);
}

int TJpegDecodeStore::Taken()
{
    return gTaken.load(std::memory_order_relaxed);
}
