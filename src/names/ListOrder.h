// The orders the thumbnail list can be sorted in: by name (plain collation, or
// with digit runs compared as numbers), by date taken, date modified, size or
// type, either way round. Records of the listed folder come before those of
// its sub-folders whatever the key, and records the key finds equal are kept
// in name order, so that every order is total and repeatable. Pure logic; a
// TListOrder owns its collator and is used on one thread.
#pragma once

#include <cstdint>
#include <vector>

#include <QCollator>
#include <QString>

enum class TSortKey { Name = 0, DateTaken, DateModified, Size, Type };

// The stored number of a key, and back; an unknown number reads as Name.
int SortKeyToInt(TSortKey key);
TSortKey SortKeyFromInt(int value);

// What a record is sorted by, besides its name (relative to the listed folder).
struct TSortFacts {
    std::int64_t Size = 0;
    // Milliseconds since the epoch; 0 when unknown.
    std::int64_t Modified = 0;
    // When the picture was taken (EXIF DateTimeOriginal), else 0: the
    // modification time stands in for it.
    std::int64_t Taken = 0;
};

struct TSortOptions {
    TSortKey Key = TSortKey::Name;
    bool Descending = false;
    bool NaturalNames = false;
};

class TListOrder {
public:
    explicit TListOrder(const TSortOptions& options);

    // Compares two names alone: <0, 0 or >0. Case is ignored; names equal
    // but for case compare by their exact text, so only equal texts give 0.
    int CompareNames(const QString& a, const QString& b) const;
    // The positions of the records (names[i] with facts[i]) in sorted order.
    std::vector<std::size_t> Order(const std::vector<QString>& names, const std::vector<TSortFacts>& facts) const;
    // Whether record A comes before record B, as Order puts them.
    bool Less(const QString& a, const TSortFacts& fa, const QString& b, const TSortFacts& fb) const;

private:
    struct TNameKey;
    struct TSplit;
    TSplit split(const QString& name) const;
    const TNameKey& nameKeyOf(const TSplit& split) const;
    bool less(const TSplit& sa, const TSortFacts& fa, const TSplit& sb, const TSortFacts& fb) const;
    TNameKey nameKey(const QString& name) const;
    int compareKeys(const TNameKey& a, const TNameKey& b) const;
    int compareNatural(const QString& a, const QString& b) const;

    TSortOptions FOptions;
    QCollator FCollator;
};
