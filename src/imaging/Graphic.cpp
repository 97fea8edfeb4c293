#include "imaging/Graphic.h"

#include <QFile>
#include <QSaveFile>

#include "shell/FileAccess.h"
#include "shell/FileNames.h"

void TGraphic::LoadFromFile(const QString& fileName)
{
    // A pipe or a device would block or never end: only regular files load.
    QFile file;
    if (!OpenRegularFile(fileName, file))
        throw EPictureError(QStringLiteral("Cannot open file \"%1\". Not a readable regular file")
                                .arg(DisplayFileName(fileName)));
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
