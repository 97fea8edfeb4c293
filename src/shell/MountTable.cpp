/*
 * Turns mountinfo text into entries, one line at a time: a line is cut at its blanks, checked, and
 * its text fields are unescaped only then. A blank inside a name is still written as \040 when the
 * line is cut, so it cannot split a field.
 */
#include "shell/MountTable.h"

#include <QFile>
#include <QList>

namespace {

// mountinfo writes blanks, tabs, line feeds and backslashes as \ooo.
QString Unescape(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        const char c = field[i];
        // An escape is a backslash and three octal digits, the first at most 3 so that the value
        // fits a byte: \040 gives (4 << 3) = 32, a blank. Anything else is copied as it stands.
        if (c == '\\' && i + 3 < field.size()) {
            const char a = field[i + 1], b = field[i + 2], d = field[i + 3];
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && d >= '0' && d <= '7') {
                out.append(static_cast<char>(((a - '0') << 6) | ((b - '0') << 3) | (d - '0')));
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    // Decoded only once all bytes are restored, as a character may span several of them.
    return QString::fromUtf8(out);
}

} // namespace

std::vector<TMountEntry> ParseMountInfo(const QByteArray& text)
{
    std::vector<TMountEntry> entries;
    const QList<QByteArray> lines = text.split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> f = line.simplified().split(' ');
        // id parent maj:min root mountpoint options [optional...] - fstype source superoptions
        int dash = -1;
        // The optional fields vary in number, so the separator is searched for from index 6, the
        // first place it can stand. Finding it there also proves that f[0] to f[5] exist.
        for (int i = 6; i < f.size(); ++i) {
            if (f[i] == "-") {
                dash = i;
                break;
            }
        }
        if (dash < 0 || dash + 2 >= f.size())
            continue;
        TMountEntry e;
        bool okId = false, okParent = false, okMajor = false, okMinor = false;
        e.MountId = f[0].toInt(&okId);
        e.ParentId = f[1].toInt(&okParent);
        // "8:1" gives major 8 and minor 1.
        const int colon = f[2].indexOf(':');
        if (colon < 0)
            continue;
        e.Major = f[2].left(colon).toUInt(&okMajor);
        e.Minor = f[2].mid(colon + 1).toUInt(&okMinor);
        if (!okId || !okParent || !okMajor || !okMinor)
            continue;
        e.Root = Unescape(f[3]);
        e.MountPoint = Unescape(f[4]);
        if (!e.MountPoint.startsWith(QLatin1Char('/')))
            continue;
        e.Options = QString::fromUtf8(f[5]);
        e.FsType = Unescape(f[dash + 1]);
        e.Source = Unescape(f[dash + 2]);
        entries.push_back(e);
    }
    return entries;
}

QByteArray ReadProcMountInfo()
{
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A proc file reports size 0: read until the end.
    return file.readAll();
}
