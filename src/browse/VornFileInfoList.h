// TVornFileInfoList: the thumbnail view's ordered list of file info records
// (FileInfos). Owns the records. UI thread only.
#pragma once

#include <memory>
#include <vector>

#include <QString>

#include "browse/VornFileInfo.h"
#include "names/FileNamePart.h"
#include "names/ListOrder.h"

class TVornFileInfoList {
public:
    // Appends a new record for FileName; returns its index.
    int Add(const QString& fileName);
    // Frees the record (and its thumbnail) and removes the entry; an index
    // out of range does nothing.
    void Delete(int index);
    // Frees every record, last to first.
    void Clear();
    // The first entry whose FileName equals FileName without regard to case, or -1.
    int IndexOf(const QString& fileName) const;
    int Count() const { return static_cast<int>(FItems.size()); }
    // The record at Index (0 <= Index < Count()).
    TVornFileInfo* Items(int index) const { return FItems[static_cast<std::size_t>(index)].get(); }
    TVornFileInfo* operator[](int index) const { return Items(index); }
    // Orders by folder part (up to and including the last "/"), then by the
    // key of Options (the name when none is given), case-insensitively by
    // the locale's collation; files of the listed folder itself (empty
    // folder part) first.
    void Sort(const TSortOptions& options = TSortOptions());
    // Where the record at Index belongs in the order of Options, the others
    // staying in their order: after a rename.
    int SortedIndexOf(int index, const TSortOptions& options) const;
    // Moves the record at From to To, shifting the ones between.
    void Move(int from, int to);

private:
    std::vector<std::size_t> order(const TSortOptions& options) const;

    std::vector<std::unique_ptr<TVornFileInfo>> FItems;
};
