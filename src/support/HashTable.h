// THashTable: a string-to-string table of buckets with singly linked chains,
// filled once and then read by the translator. Not locked: fill it before
// other threads read it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QString>

class THashTable {
public:
    struct Item {
        std::unique_ptr<Item> Next;
        QString Key;
        QString Value;
    };

    explicit THashTable(std::uint32_t bucketCount = 1021);
    virtual ~THashTable();

    THashTable(const THashTable&) = delete;
    THashTable& operator=(const THashTable&) = delete;

    // Adds the pair, or replaces the value of an item with the same key.
    void Add(const QString& key, const QString& value);
    // The link holding the item with this exact key, or the empty link that
    // ends its chain.
    std::unique_ptr<Item>& Find(const QString& key);
    QString ValueOf(const QString& key);
    void Clear();
    int Count() const { return FCount; }

protected:
    virtual std::uint32_t Hash(const QString& key) const;

private:
    std::vector<std::unique_ptr<Item>> FBuckets;
    int FCount = 0;
};
