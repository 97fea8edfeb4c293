/*
 * Loads and saves a bitmap picture through TGdipImage, with TBitmapGraphic's BMP writing as the
 * fallback. SaveToFile turns the file name into a MIME type, leaves it in the global SaveMimeType
 * and calls SaveToStream, which looks the encoder up from there; the global is emptied again
 * before the file is written. SaveToStream called directly finds it empty and writes BMP. Loading
 * runs from the stream through a TGdipImage to the bitmap.
 */
#include "imaging/GdipBitmap.h"

#include <QBuffer>
#include <QFileInfo>
#include <QSaveFile>
#include <QIODevice>

#include "imaging/GdipEncoders.h"
#include "imaging/GdipImage.h"

QString SaveMimeType;

QString MimeTypeOfFileName(const QString& fileName)
{
    // The folder is dropped first, so a dot in its name does not count: "my.pics/scan" gives
    // image/bmp, "my.pics/scan.TIF" gives image/tiff.
    const QString name = QFileInfo(fileName).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    QString extension = dot < 0 ? QStringLiteral("bmp") : name.mid(dot + 1);
    if (extension.compare(QLatin1String("jpg"), Qt::CaseInsensitive) == 0)
        extension = QStringLiteral("jpeg");
    else if (extension.compare(QLatin1String("tif"), Qt::CaseInsensitive) == 0)
        extension = QStringLiteral("tiff");
    return QStringLiteral("image/") + extension;
}

void TGdipBitmap::SaveToFile(const QString& fileName)
{
    SaveMimeType = MimeTypeOfFileName(fileName);
    // Saved into memory first: when the encoder fails, the file (maybe an
    // older picture of the same name) is left as it was.
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    try {
        SaveToStream(buffer);
    } catch (...) {
        // Cleared on this path too, or a later direct SaveToStream would still use this file's
        // encoder.
        SaveMimeType.clear();
        throw;
    }
    SaveMimeType.clear();
    if (encoded.isEmpty())
        return;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(encoded) != encoded.size() || !file.commit())
        throw EPictureError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
}

void TGdipBitmap::LoadFromStream(QIODevice& stream)
{
    const TGdipImage image = TGdipImage::FromStream(stream);
    TPixelFormat format;
    switch (image.PixelFormat()) {
    case PixelFormat1bppIndexed: format = pf1bit; break;
    case PixelFormat4bppIndexed: format = pf4bit; break;
    case PixelFormat8bppIndexed: format = pf8bit; break;
    case PixelFormat16bppRGB555:
    case PixelFormat16bppRGB565:
    case PixelFormat16bppARGB1555: format = pf16bit; break;
    case PixelFormat24bppRGB: format = pf24bit; break;
    case PixelFormat32bppRGB:
    case PixelFormat32bppARGB: format = pf32bit; break;
    default: throw EPictureError(QStringLiteral("Invalid pixel format"));
    }
    TBitmap pixels = image.ToBitmap(ConvertBackColor);
    if (pixels.Empty())
        throw EPictureError(QStringLiteral("Invalid pixel format"));
    FBitmap = std::move(pixels);
    // The depth of the source, not of the pixels just made: an 8-bit indexed picture gives pf8bit.
    FPixelFormat = format;
}

void TGdipBitmap::SaveToStream(QIODevice& stream)
{
    QUuid clsid;
    if (!SaveMimeType.isEmpty() && FindEncoder(SaveMimeType, clsid) >= 0) {
        // An encoder that fails writes nothing more and reports nothing.
        TGdipImage::FromBitmap(FBitmap).Save(stream, clsid);
        return;
    }
    TBitmapGraphic::SaveToStream(stream);
}
