/*
 * Cuts paths and relative names at their last separator or dot, the extension being found as a
 * view and copied only for the QString form.
 */
#include "names/FileNamePart.h"

QString FileNamePart(const QString& path)
{
    for (int i = path.size() - 1; i >= 0; --i) {
        const QChar c = path[i];
        if (c == QLatin1Char('\\') || c == QLatin1Char('|') || c == QLatin1Char('/') || c == QLatin1Char(':'))
            return path.mid(i + 1);
    }
    return path;
}

QString FileFolderPart(const QString& fileName)
{
    return fileName.left(fileName.lastIndexOf(QLatin1Char('/')) + 1);
}

QString FileExtPart(const QString& fileName)
{
    return FileExtView(fileName).toString();
}

QStringView FileExtView(QStringView fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // The dot in "a.b/c" belongs to the folder, so that name has no extension.
    if (dot < 0 || fileName.indexOf(QLatin1Char('/'), dot) >= 0)
        return QStringView();
    return fileName.mid(dot + 1);
}
