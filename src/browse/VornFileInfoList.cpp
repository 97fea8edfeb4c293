/*
 * Keeps the records behind owning pointers, so reordering the list moves pointers and leaves each
 * record at its address until it is deleted. Sort gets a permutation of indexes from order() and
 * rebuilds the vector from it. For a single changed record, SortedIndexOf finds the new place by
 * binary search and Move takes it there; the search counts on the other records being sorted by
 * the same options already.
 */
#include "browse/VornFileInfoList.h"

#include <algorithm>

int TVornFileInfoList::Add(const QString& fileName)
{
    FItems.push_back(std::make_unique<TVornFileInfo>(fileName));
    return Count() - 1;
}

void TVornFileInfoList::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    FItems.erase(FItems.begin() + index);
}

void TVornFileInfoList::Clear()
{
    while (!FItems.empty())
        FItems.pop_back();
}

int TVornFileInfoList::IndexOf(const QString& fileName) const
{
    // Names on Linux may differ in case alone: a.jpg must not find A.jpg
    // while a.jpg itself is listed.
    int loose = -1;
    for (int i = 0; i < Count(); ++i) {
        const QString& name = FItems[static_cast<std::size_t>(i)]->FileName;
        if (name == fileName)
            return i;
        if (loose < 0 && name.compare(fileName, Qt::CaseInsensitive) == 0)
            loose = i;
    }
    return loose;
}

std::vector<std::size_t> TVornFileInfoList::order(const TSortOptions& options) const
{
    // Copied in list order, so that position i in both vectors stands for FItems[i].
    std::vector<QString> names;
    std::vector<TSortFacts> facts;
    names.reserve(FItems.size());
    facts.reserve(FItems.size());
    for (const auto& item : FItems) {
        names.push_back(item->FileName);
        facts.push_back(item->SortFacts);
    }
    return TListOrder(options).Order(names, facts);
}

int TVornFileInfoList::SortedIndexOf(int index, const TSortOptions& options) const
{
    if (index < 0 || index >= Count())
        return index;
    // The others are in order: its place among them is found by halves,
    // without sorting the whole list again.
    const TListOrder order(options);
    const TVornFileInfo& item = *FItems[static_cast<std::size_t>(index)];
    int low = 0;
    int high = Count() - 1;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        // Steps over the record itself: with index 1 of 5, middle 0 is entry 0, middle 1 is entry
        // 2 and middle 3 is entry 4.
        const TVornFileInfo& other = *FItems[static_cast<std::size_t>(middle < index ? middle : middle + 1)];
        if (order.Less(other.FileName, other.SortFacts, item.FileName, item.SortFacts))
            low = middle + 1;
        else
            high = middle;
    }
    // Counted as if the record were taken out, which is what Move takes as its target; records
    // that compare equal end up after it.
    return low;
}

void TVornFileInfoList::Move(int from, int to)
{
    if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to)
        return;
    const auto first = FItems.begin();
    // Of A B C D, Move(1, 3) makes A C D B and Move(3, 1) makes A D B C.
    if (from < to)
        std::rotate(first + from, first + from + 1, first + to + 1);
    else
        std::rotate(first + to, first + from, first + from + 1);
}

void TVornFileInfoList::Sort(const TSortOptions& options)
{
    if (FItems.size() < 2)
        return;
    const std::vector<std::size_t> order = this->order(options);
    std::vector<std::unique_ptr<TVornFileInfo>> sorted;
    sorted.reserve(FItems.size());
    // Each index may come only once: a second visit would find a pointer already moved from, thus
    // null.
    for (std::size_t i : order)
        sorted.push_back(std::move(FItems[i]));
    FItems = std::move(sorted);
}
