/*
 * Sorts a list of names in place with one comparator built per call, whose collator ignores case.
 */
#include "names/DisplayOrder.h"

#include <algorithm>

#include <QLocale>

TDisplayOrder::TDisplayOrder()
    : FCollator(QLocale())
{
    FCollator.setCaseSensitivity(Qt::CaseInsensitive);
}

void SortNamesForDisplay(QStringList& names)
{
    const TDisplayOrder order;
    std::sort(names.begin(), names.end(), order);
}
