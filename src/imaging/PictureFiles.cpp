#include "imaging/PictureFiles.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include "effects/Bitmap.h"

bool LoadWorkingBitmap(const QString& fileName, TBitmap& bitmap)
{
    QImageReader reader(fileName);
    reader.setAutoTransform(false);
    QImage image = reader.read();
    if (image.isNull()) {
        bitmap = TBitmap();
        return false;
    }
    if (image.hasAlphaChannel()) {
        QImage opaque(image.size(), QImage::Format_RGB32);
        opaque.fill(Qt::black);
        QPainter(&opaque).drawImage(0, 0, image);
        image = opaque;
    }
    bitmap = TBitmap::FromQImage(image);
    return true;
}

bool SaveWorkingBitmap(const QString& fileName, const TBitmap& bitmap)
{
    const QImage view = bitmap.AsQImage().convertToFormat(QImage::Format_RGB888);
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    const QByteArray format = suffix == QLatin1String("jpg") ? QByteArray("JPEG") : suffix.toLatin1().toUpper();
    return view.save(fileName, format.isEmpty() ? "BMP" : format.constData(), suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") ? 90 : -1);
}
