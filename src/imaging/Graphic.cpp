#include "imaging/Graphic.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

void TGraphic::LoadFromFile(const QString& fileName)
{
    QFile file(fileName);
    // A pipe or a device would block or never end: only regular files load.
    if (!QFileInfo(fileName).isFile())
        throw EPictureError(QStringLiteral("Cannot open file \"%1\". Not a regular file").arg(fileName));
    if (!file.open(QIODevice::ReadOnly))
        throw EPictureError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    LoadFromStream(file);
}

void TGraphic::SaveToFile(const QString& fileName)
{
    // Written through a temporary file: a failing save leaves the old file.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EPictureError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
    SaveToStream(file);
    if (!file.commit())
        throw EPictureError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
}
