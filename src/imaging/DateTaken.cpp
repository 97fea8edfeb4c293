#include "imaging/DateTaken.h"

#include <QDateTime>
#include <QFile>

#include "imaging/ExifData.h"
#include "imaging/GdipTypes.h"

std::int64_t ExifDateToMSecs(const QByteArray& text)
{
    const QByteArray trimmed = text.left(19);
    const QDateTime when = QDateTime::fromString(QString::fromLatin1(trimmed), QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    return when.isValid() ? when.toMSecsSinceEpoch() : 0;
}

std::int64_t ReadDateTaken(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray head = file.read(DateTakenHeadBytes);
    if (head.isEmpty())
        return 0;
    TExifBlock block;
    if (!ReadFileExifBlock(head.constData(), static_cast<std::size_t>(head.size()), block))
        return 0;
    for (const TPropertyItem& item : block.Items)
        if (item.Id == PropertyTagExifDTOrig)
            return ExifDateToMSecs(item.Value);
    return 0;
}
