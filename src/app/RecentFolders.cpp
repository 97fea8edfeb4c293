/*
 * Keeps a most-recent-first list of folders inside menu actions. AddRecentFolder reads the slots
 * through PathOf and rewrites them through SetRecentItem, which sets path, caption and visibility
 * together. SetEnabled changes what shows and whether new folders are taken, but leaves stored
 * paths alone. InitRecentItems has to come first, since a null action is skipped and stores
 * nothing.
 */
#include "app/RecentFolders.h"

#include <QAction>
#include <QFontMetrics>

#include "app/MinimizeName.h"

namespace {

QString withSlash(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

} // namespace

QString TRecentFolders::PathOf(int index) const
{
    QAction* item = Item(index);
    return item ? item->statusTip() : QString();
}

void TRecentFolders::SetEnabled(bool enabled)
{
    FEnabled = enabled;
    UpdateVisibility();
}

void TRecentFolders::SetRecentItem(int index, const QString& path)
{
    QAction* item = Item(index);
    if (!item)
        return;
    item->setStatusTip(path);
    item->setToolTip(path);
    item->setVisible(FEnabled && !path.isEmpty());
    const QFontMetrics metrics(item->font());
    const QString digit = QString::number(index, 16).toUpper();
    // "&&" keeps an ampersand in a folder name from becoming an accelerator.
    QString shown = MinimizeName(path, metrics, FCaptionWidth);
    // Doubled after shortening, so the width is measured on the name as it will look.
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    item->setText(QStringLiteral("&%1 %2").arg(digit, shown));
}

void TRecentFolders::AddRecentFolder(const QString& path)
{
    if (!FEnabled || path.isEmpty())
        return;
    const QString folder = withSlash(path);
    int k = -1;
    for (int i = Count - 1; i >= 0; --i) {
        // Folders whose names differ in case alone are two folders.
        if (PathOf(i) == folder) {
            k = i;
            break;
        }
    }
    if (k == 0)
        return;
    if (k < 0)
        k = Count - 1;
    // Runs downwards so that each path is copied before its slot is overwritten. With A, B, C
    // listed, adding C gives k = 2: slot 2 takes B, slot 1 takes A, then slot 0 takes C.
    for (int i = k; i >= 1; --i) {
        const QString previous = PathOf(i - 1);
        if (!previous.isEmpty())
            SetRecentItem(i, previous);
    }
    SetRecentItem(0, folder);
}

void TRecentFolders::UpdateVisibility()
{
    for (int i = 0; i < Count; ++i)
        if (QAction* item = Item(i))
            item->setVisible(FEnabled && !item->statusTip().isEmpty());
}
