#include "names/ListOrder.h"

#include <algorithm>
#include <numeric>

#include <QLocale>

namespace {

QString folderPart(const QString& name)
{
    return name.left(name.lastIndexOf(QLatin1Char('/')) + 1);
}

QString extPart(const QString& name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || name.indexOf(QLatin1Char('/'), dot) >= 0)
        return QString();
    return name.mid(dot + 1);
}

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

std::vector<std::size_t> TListOrder::Order(const std::vector<QString>& names,
                                           const std::vector<TSortFacts>& facts) const
{
    struct TSplit {
        QString Folder;
        QString Name;
        QString Ext;
    };
    std::vector<TSplit> split;
    split.reserve(names.size());
    for (const QString& name : names) {
        const QString folder = folderPart(name);
        split.push_back(TSplit {folder, name.mid(folder.size()), extPart(name).toCaseFolded()});
    }
    auto compareKey = [&](std::size_t a, std::size_t b) -> int {
        const TSortFacts& fa = facts[a];
        const TSortFacts& fb = facts[b];
        switch (FOptions.Key) {
        case TSortKey::Name:
            return 0;
        case TSortKey::DateTaken:
            return sign(fa.Taken ? fa.Taken : fa.Modified, fb.Taken ? fb.Taken : fb.Modified);
        case TSortKey::DateModified:
            return sign(fa.Modified, fb.Modified);
        case TSortKey::Size:
            return sign(fa.Size, fb.Size);
        case TSortKey::Type:
            return FCollator.compare(split[a].Ext, split[b].Ext);
        }
        return 0;
    };

    std::vector<std::size_t> order(names.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const TSplit& sa = split[a];
        const TSplit& sb = split[b];
        if (sa.Folder.isEmpty() != sb.Folder.isEmpty())
            return sa.Folder.isEmpty();
        if (sa.Folder != sb.Folder)
            return CompareNames(sa.Folder, sb.Folder) < 0;
        int c = compareKey(a, b);
        if (c == 0 && FOptions.Key == TSortKey::Name)
            c = CompareNames(sa.Name, sb.Name);
        if (c != 0)
            return FOptions.Descending ? c > 0 : c < 0;
        // Ties under another key stay in ascending name order either way round.
        return CompareNames(sa.Name, sb.Name) < 0;
    });
    return order;
}
