/*
 * Shortens a path to a given pixel width by dropping its leading folders, and elides the last part
 * when even that is too wide.
 */
#include "app/MinimizeName.h"

#include <QFontMetrics>
#include <QStringList>

QString MinimizeName(const QString& path, const QFontMetrics& metrics, int maxWidth)
{
    if (metrics.horizontalAdvance(path) <= maxWidth)
        return path;
    const bool rooted = path.startsWith(QLatin1Char('/'));
    QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const bool trailing = path.endsWith(QLatin1Char('/'));
    const QString tail = trailing ? QStringLiteral("/") : QString();
    const QString head = rooted ? QStringLiteral("/") : QString();
    // Drop folders after the root one by one: "/.../c/d/".
    while (parts.size() > 1) {
        // "/a/b/c/" is tried as "/.../b/c/", then as "/.../c/".
        parts.removeFirst();
        const QString candidate = head + QStringLiteral(".../") + parts.join(QLatin1Char('/')) + tail;
        if (metrics.horizontalAdvance(candidate) <= maxWidth)
            return candidate;
    }
    // The list is empty for a path of slashes alone.
    const QString last = (parts.isEmpty() ? QString() : parts.first()) + tail;
    // Gives up the root slash too, to save its width.
    const QString shortest = QStringLiteral(".../") + last;
    if (metrics.horizontalAdvance(shortest) <= maxWidth)
        return shortest;
    return metrics.elidedText(last, Qt::ElideRight, maxWidth);
}
