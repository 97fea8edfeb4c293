// The order names are listed in, in the folder tree and in the tool's archive
// listings: case-insensitive by the collation of the default locale, names
// the collation finds equal kept in a fixed order by their exact text. Pure
// logic; a TDisplayOrder owns its collator and is used on one thread.
#pragma once

#include <QCollator>
#include <QString>
#include <QStringList>

// Compares two names in display order. Takes the default locale when made.
class TDisplayOrder {
public:
    TDisplayOrder();

    bool operator()(const QString& a, const QString& b) const
    {
        const int c = FCollator.compare(a, b);
        return c != 0 ? c < 0 : a < b;
    }

private:
    QCollator FCollator;
};

// Sorts names case-insensitively by the default locale's collation; names the
// collation finds equal keep a fixed order by their exact text.
void SortNamesForDisplay(QStringList& names);
