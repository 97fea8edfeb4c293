/*
 * Reads pictures into working bitmaps through TGdipImage, and writes them by encoding the whole
 * picture in memory before the target file is touched.
 */
#include "imaging/PictureFiles.h"

#include <QBuffer>
#include <QFileInfo>
#include <QSaveFile>

#include "effects/Bitmap.h"
#include "imaging/GdipImage.h"
#include "imaging/ImageEncoding.h"
#include "imaging/JpegCodec.h"

bool LoadWorkingBitmap(const QString& fileName, TBitmap& bitmap)
{
    bitmap = TGdipImage::FromFile(fileName).ToBitmap(0xFF000000);
    return !bitmap.Empty();
}

bool SaveWorkingBitmap(const QString& fileName, const TBitmap& bitmap)
{
    if (bitmap.Empty())
        return false;
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    QByteArray bytes;
    if (suffix == QLatin1String("bmp")) {
        bytes = EncodeBmp24(bitmap);
    } else if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") || suffix == QLatin1String("jpe") ||
               suffix == QLatin1String("jfif")) {
        bytes = EncodeJpeg(bitmap, 90);
    } else {
        // The extension doubles as the MIME subtype: "png" gives "image/png", while "tif" has to
        // become "image/tiff".
        const QString mime = QStringLiteral("image/") + (suffix == QLatin1String("tif") ? QStringLiteral("tiff") : suffix);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (TGdipImage::FromBitmap(bitmap).SaveAs(buffer, mime) != Ok)
            return false;
    }
    if (bytes.isEmpty())
        return false;
    // QSaveFile replaces the target only on commit, so a short write leaves an existing file as it
    // was.
    QSaveFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}
