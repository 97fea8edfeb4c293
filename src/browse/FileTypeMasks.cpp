/*
 * Turns a delimited text into a sorted mask list without duplicates and tests names against it.
 * SetText replaces the text, the delimiter, the list and the match-all flag together; Matches then
 * reads only the flag and the list, while Text builds a one-line form from the kept text on each
 * call.
 */
#include "browse/FileTypeMasks.h"

#include <algorithm>

#include "names/MatchMask.h"

namespace {

QStringList SplitDelimited(const QString& text, QChar delimiter)
{
    QStringList items;
    const int len = text.size();
    int p = 0;
    const auto isBlank = [](QChar c) { return c.unicode() <= u' '; };
    while (p < len) {
        while (p < len && (isBlank(text[p]) || text[p] == delimiter))
            ++p;
        if (p >= len)
            break;
        QString item;
        // A quote opens a quoted item only at the item's start, and an unclosed one runs to the
        // end of the text. With | as delimiter, "a b.*"|*.jpg *.png gives three items: a b.*,
        // *.jpg and *.png.
        if (text[p] == QLatin1Char('"')) {
            ++p;
            while (p < len) {
                if (text[p] == QLatin1Char('"')) {
                    if (p + 1 < len && text[p + 1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        } else {
            while (p < len && !isBlank(text[p]) && text[p] != delimiter)
                item += text[p++];
        }
        if (!item.isEmpty())
            items << item;
    }
    return items;
}

} // namespace

TFileTypeMasks::TFileTypeMasks()
    : FText(QStringLiteral("*.*"))
    , FDelimiter(QLatin1Char('|'))
    , FMasks {QStringLiteral("*.*")}
{
}

QString TFileTypeMasks::Text() const
{
    QString text = FText;
    // Pairs go first, or each CR LF would become two delimiters.
    text.replace(QLatin1String("\r\n"), QString(FDelimiter));
    text.replace(QLatin1Char('\n'), FDelimiter);
    text.replace(QLatin1Char('\r'), FDelimiter);
    if (text.endsWith(FDelimiter))
        text.chop(1);
    return text;
}

bool TFileTypeMasks::SetText(const QString& text, QChar delimiter)
{
    if (text.isEmpty() || QString::compare(text, FText, Qt::CaseInsensitive) == 0)
        return false;
    QStringList masks;
    for (const QString& mask : SplitDelimited(text, delimiter)) {
        // The first spelling wins: *.JPG|*.jpg keeps *.JPG.
        const bool known = std::any_of(masks.cbegin(), masks.cend(),
            [&](const QString& m) { return QString::compare(m, mask, Qt::CaseInsensitive) == 0; });
        if (!known)
            masks << mask;
    }
    std::sort(masks.begin(), masks.end(),
        [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    FText = text;
    FDelimiter = delimiter;
    FMasks = masks;
    FAll = masks.contains(QStringLiteral("*.*"));
    return true;
}

bool TFileTypeMasks::Matches(const QString& name) const
{
    if (FAll)
        return true;
    // An empty list, as the text | alone leaves, matches no name.
    return std::any_of(
        FMasks.cbegin(), FMasks.cend(), [&](const QString& mask) { return MatchMask(name, mask, true); });
}
