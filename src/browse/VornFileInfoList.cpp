#include "browse/VornFileInfoList.h"

#include <algorithm>
#include <numeric>

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>

QString FileFolderPart(const QString& fileName)
{
    return fileName.left(fileName.lastIndexOf(QLatin1Char('/')) + 1);
}

QString FileExtPart(const QString& fileName)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || fileName.indexOf(QLatin1Char('/'), dot) >= 0)
        return QString();
    return fileName.mid(dot + 1);
}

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

void TVornFileInfoList::Sort()
{
    if (FItems.size() < 2)
        return;
    QCollator collator {QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);

    // Keys are made once per record: comparing through them is far cheaper
    // than collating the texts at every comparison.
    struct TKey {
        bool InSubFolder;
        QCollatorSortKey Folder;
        QCollatorSortKey Name;
    };
    std::vector<TKey> keys;
    keys.reserve(FItems.size());
    for (const auto& item : FItems) {
        const QString folder = FileFolderPart(item->FileName);
        // Folding first makes the comparison ignore case also where the
        // collation itself would not (the C locale compares code points).
        keys.push_back(TKey {!folder.isEmpty(), collator.sortKey(folder.toCaseFolded()),
            collator.sortKey(item->FileName.mid(folder.size()).toCaseFolded())});
    }
    std::vector<std::size_t> order(FItems.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const TKey& ka = keys[a];
        const TKey& kb = keys[b];
        if (ka.InSubFolder != kb.InSubFolder)
            return !ka.InSubFolder;
        if (int c = ka.Folder.compare(kb.Folder))
            return c < 0;
        if (int c = ka.Name.compare(kb.Name))
            return c < 0;
        // Names that differ only in case may both exist here: keep a fixed order.
        return FItems[a]->FileName < FItems[b]->FileName;
    });
    std::vector<std::unique_ptr<TVornFileInfo>> sorted;
    sorted.reserve(FItems.size());
    for (std::size_t i : order)
        sorted.push_back(std::move(FItems[i]));
    FItems = std::move(sorted);
}
