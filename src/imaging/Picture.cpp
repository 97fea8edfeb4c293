/*
 * Picks a graphic class by the file's extension, loads into a separate object and swaps it in
 * last, so a throw leaves the held graphic untouched.
 */
#include "imaging/Picture.h"

#include <QFileInfo>

#include "imaging/PictureFormats.h"

void TPicture::LoadFromFile(const QString& fileName)
{
    const QString extension = QFileInfo(fileName).suffix();
    const TPictureFormats::TEntry* entry = PictureFormats().Find(extension);
    if (!entry)
        throw EPictureError(QStringLiteral("Unknown picture file extension (.%1)").arg(extension));
    std::unique_ptr<TGraphic> graphic = entry->Create();
    graphic->LoadFromFile(fileName);
    FGraphic = std::move(graphic);
}
