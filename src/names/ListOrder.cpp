#include "names/ListOrder.h"

#include <algorithm>
#include <numeric>
#include <optional>

#include <QCollatorSortKey>
#include <QLocale>

#include "names/FileNamePart.h"

namespace {

// The end of the run of digits, or of non-digits, that starts at From.
qsizetype runEnd(const QString& text, qsizetype from)
{
    const bool digits = text[from].isDigit();
    qsizetype end = from;
    while (end < text.size() && text[end].isDigit() == digits)
        ++end;
    return end;
}

// Digit runs compared by value, however long: leading zeros dropped, then
// the longer run is the larger number, else the first differing digit rules.
int compareNumbers(QStringView a, QStringView b)
{
    while (a.size() > 1 && a.front() == QLatin1Char('0'))
        a = a.mid(1);
    while (b.size() > 1 && b.front() == QLatin1Char('0'))
        b = b.mid(1);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

int sign(std::int64_t a, std::int64_t b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

} // namespace

int SortKeyToInt(TSortKey key)
{
    return static_cast<int>(key);
}

TSortKey SortKeyFromInt(int value)
{
    if (value < 0 || value > static_cast<int>(TSortKey::Type))
        return TSortKey::Name;
    return static_cast<TSortKey>(value);
}

TListOrder::TListOrder(const TSortOptions& options)
    : FOptions(options)
    , FCollator(QLocale())
{
    FCollator.setCaseSensitivity(Qt::CaseInsensitive);
}

int TListOrder::compareNatural(const QString& a, const QString& b) const
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        const qsizetype ei = runEnd(a, i);
        const qsizetype ej = runEnd(b, j);
        const bool da = a[i].isDigit();
        const bool db = b[j].isDigit();
        int c;
        if (da && db)
            c = compareNumbers(QStringView(a).mid(i, ei - i), QStringView(b).mid(j, ej - j));
        else
            c = FCollator.compare(QStringView(a).mid(i, ei - i).toString().toCaseFolded(),
                                  QStringView(b).mid(j, ej - j).toString().toCaseFolded());
        if (c != 0)
            return c;
        i = ei;
        j = ej;
    }
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    return 0;
}

int TListOrder::CompareNames(const QString& a, const QString& b) const
{
    // Folding first makes the comparison ignore case also where the
    // collation itself would not (the C locale compares code points).
    int c = FOptions.NaturalNames ? compareNatural(a, b) : FCollator.compare(a.toCaseFolded(), b.toCaseFolded());
    if (c == 0)
        c = a.compare(b);
    return c;
}

// A name made ready for many comparisons: collation keys are made once per
// record, as making them costs far more than comparing them, and a listing
// of 100,000 files compares each name some twenty times.
struct TListOrder::TNameKey {
    struct TRun {
        bool Digits;
        // The digits, or the text folded to one case.
        QString Raw;
        // The folded text's collation key; none for digits.
        std::optional<QCollatorSortKey> Text;
    };
    std::vector<TRun> Runs;
    QString Exact;
};

TListOrder::TNameKey TListOrder::nameKey(const QString& name) const
{
    TNameKey key;
    key.Exact = name;
    if (!FOptions.NaturalNames) {
        const QString folded = name.toCaseFolded();
        key.Runs.push_back({false, folded, FCollator.sortKey(folded)});
        return key;
    }
    for (qsizetype i = 0; i < name.size();) {
        const qsizetype end = runEnd(name, i);
        const QString run = name.mid(i, end - i);
        if (name[i].isDigit()) {
            key.Runs.push_back({true, run, std::nullopt});
        } else {
            const QString folded = run.toCaseFolded();
            key.Runs.push_back({false, folded, FCollator.sortKey(folded)});
        }
        i = end;
    }
    return key;
}

int TListOrder::compareKeys(const TNameKey& a, const TNameKey& b) const
{
    const std::size_t n = std::min(a.Runs.size(), b.Runs.size());
    for (std::size_t i = 0; i < n; ++i) {
        const TNameKey::TRun& ra = a.Runs[i];
        const TNameKey::TRun& rb = b.Runs[i];
        int c;
        if (ra.Digits && rb.Digits)
            c = compareNumbers(ra.Raw, rb.Raw);
        else if (ra.Text && rb.Text)
            c = ra.Text->compare(*rb.Text);
        else
            // Digits against text, rare enough to collate on the spot.
            c = FCollator.compare(ra.Raw, rb.Raw);
        if (c != 0)
            return c;
    }
    if (a.Runs.size() != b.Runs.size())
        return a.Runs.size() > n ? 1 : -1;
    return a.Exact.compare(b.Exact);
}

// A record's name split for the comparisons. The key of the name part is
// made when first compared: sorted by anything but the name, most records
// are never compared by name at all.
struct TListOrder::TSplit {
    QString Folder;
    TNameKey FolderKey;
    QString Name;
    QString Ext;
    mutable std::optional<TNameKey> NameKey;
};

TListOrder::TSplit TListOrder::split(const QString& name) const
{
    TSplit split;
    split.Folder = FileFolderPart(name);
    if (!split.Folder.isEmpty())
        split.FolderKey = nameKey(split.Folder);
    split.Name = name.mid(split.Folder.size());
    if (FOptions.Key == TSortKey::Type)
        split.Ext = FileExtPart(name).toCaseFolded();
    if (FOptions.Key == TSortKey::Name)
        split.NameKey = nameKey(split.Name);
    return split;
}

const TListOrder::TNameKey& TListOrder::nameKeyOf(const TSplit& split) const
{
    if (!split.NameKey)
        split.NameKey = nameKey(split.Name);
    return *split.NameKey;
}

bool TListOrder::less(const TSplit& sa, const TSortFacts& fa, const TSplit& sb, const TSortFacts& fb) const
{
    if (sa.Folder.isEmpty() != sb.Folder.isEmpty())
        return sa.Folder.isEmpty();
    if (sa.Folder != sb.Folder)
        return compareKeys(sa.FolderKey, sb.FolderKey) < 0;
    int c = 0;
    switch (FOptions.Key) {
    case TSortKey::Name:
        c = compareKeys(nameKeyOf(sa), nameKeyOf(sb));
        break;
    case TSortKey::DateTaken:
        c = sign(fa.Taken ? fa.Taken : fa.Modified, fb.Taken ? fb.Taken : fb.Modified);
        break;
    case TSortKey::DateModified:
        c = sign(fa.Modified, fb.Modified);
        break;
    case TSortKey::Size:
        c = sign(fa.Size, fb.Size);
        break;
    case TSortKey::Type:
        c = FCollator.compare(sa.Ext, sb.Ext);
        break;
    }
    if (c != 0)
        return FOptions.Descending ? c > 0 : c < 0;
    // Ties under another key stay in ascending name order either way round.
    return compareKeys(nameKeyOf(sa), nameKeyOf(sb)) < 0;
}

bool TListOrder::Less(const QString& a, const TSortFacts& fa, const QString& b, const TSortFacts& fb) const
{
    return less(split(a), fa, split(b), fb);
}

std::vector<std::size_t> TListOrder::Order(const std::vector<QString>& names,
                                           const std::vector<TSortFacts>& facts) const
{
    std::vector<TSplit> splits;
    splits.reserve(names.size());
    for (const QString& name : names)
        splits.push_back(split(name));
    std::vector<std::size_t> order(names.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return less(splits[a], facts[a], splits[b], facts[b]); });
    return order;
}
