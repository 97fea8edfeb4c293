/*
 * Matches a name against a mask in one forward scan that backs up to the latest star on a
 * mismatch. Masks ending in a dot are first decided by whether the name holds a dot, or else
 * scanned with a dot added to the name.
 */
#include "names/MatchMask.h"

namespace {

bool SameChar(QChar a, QChar b, bool ignoreCase)
{
    if (a == b)
        return true;
    if (!ignoreCase)
        return false;
    const char16_t x = a.unicode(), y = b.unicode();
    const auto lower = [](char16_t c) -> char16_t { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; };
    const auto isAsciiLetter = [](char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); };
    return isAsciiLetter(x) && isAsciiLetter(y) && lower(x) == lower(y);
}

// Wildcard matching that remembers only the last "*": the same answers as
// trying every split, in time bounded by name length times mask length even
// for masks full of stars.
bool Wildcard(const QString& name, const QString& mask, bool ignoreCase)
{
    int n = 0, m = 0;
    int starMask = -1, starName = 0;
    const int nameLen = name.size(), maskLen = mask.size();
    while (n < nameLen) {
        if (m < maskLen && mask[m] == QLatin1Char('*')) {
            starMask = m++;
            starName = n;
        } else if (m < maskLen && (mask[m] == QLatin1Char('?') || SameChar(mask[m], name[n], ignoreCase))) {
            ++m;
            ++n;
        } else if (starMask >= 0) {
            // The star takes one more character and the scan resumes after it. With "aab" and
            // "*ab", the star first takes nothing and "b" fails on the second "a"; it then takes
            // one "a" and the rest matches.
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // The name is used up, so only stars, which may stand for nothing, can remain.
    while (m < maskLen && mask[m] == QLatin1Char('*'))
        ++m;
    return m == maskLen;
}

} // namespace

bool MatchMask(const QString& name, const QString& mask, bool ignoreCase)
{
    if (mask.endsWith(QLatin1Char('.'))) {
        const bool nameHasDot = name.contains(QLatin1Char('.'));
        if (mask == QLatin1String("*."))
            return !nameHasDot;
        if (mask.indexOf(QLatin1Char('.')) == mask.size() - 1 && nameHasDot)
            return false;
        return Wildcard(name + QLatin1Char('.'), mask, ignoreCase);
    }
    return Wildcard(name, mask, ignoreCase);
}
