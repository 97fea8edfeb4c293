/*
 * Keeps string pairs in buckets of owned, singly linked items. Find hashes the key and returns the
 * link itself, so Add can either change the item there or hang a new one on the empty link in the
 * same step.
 */
#include "support/HashTable.h"

// At least one bucket is needed, because Find takes the hash modulo the bucket count.
THashTable::THashTable(std::uint32_t bucketCount)
    : FBuckets(bucketCount == 0 ? 1 : bucketCount)
{
}

THashTable::~THashTable()
{
    Clear();
}

std::uint32_t THashTable::Hash(const QString& key) const
{
    // FNV-1a over the UTF-16 code units.
    std::uint32_t h = 2166136261u;
    for (const QChar ch : key) {
        h ^= ch.unicode();
        h *= 16777619u;
    }
    return h;
}

std::unique_ptr<THashTable::Item>& THashTable::Find(const QString& key)
{
    std::unique_ptr<Item>* link = &FBuckets[Hash(key) % static_cast<std::uint32_t>(FBuckets.size())];
    while (*link && (*link)->Key != key)
        link = &(*link)->Next;
    return *link;
}

void THashTable::Add(const QString& key, const QString& value)
{
    std::unique_ptr<Item>& link = Find(key);
    if (link) {
        link->Value = value;
        return;
    }
    link = std::make_unique<Item>();
    link->Key = key;
    link->Value = value;
    ++FCount;
}

QString THashTable::ValueOf(const QString& key)
{
    const std::unique_ptr<Item>& link = Find(key);
    return link ? link->Value : QString();
}

void THashTable::Clear()
{
    // Unlink chains iteratively so that a long chain cannot exhaust the stack.
    for (auto& bucket : FBuckets) {
        std::unique_ptr<Item> item = std::move(bucket);
        // The move assignment takes Next out before deleting the old item, which thus has no chain
        // left to destroy recursively.
        while (item)
            item = std::move(item->Next);
    }
    FCount = 0;
}
