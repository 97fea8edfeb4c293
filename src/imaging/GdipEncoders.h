// The image encoders of the imaging layer (BMP, JPEG, GIF, TIFF, PNG) and
// FindEncoder, which picks one by MIME type, compared exactly and with case.
// Any thread (the list is constant).
#pragma once

#include <vector>

#include <QString>
#include <QUuid>

struct TImageCodecInfo {
    QUuid Clsid;
    QString CodecName;
    QString FormatDescription;
    QString FilenameExtension;
    QString MimeType;
};

// The encoders in their fixed order: image/bmp, image/jpeg, image/gif,
// image/tiff, image/png.
const std::vector<TImageCodecInfo>& GetImageEncoders();

// The index of the (last) encoder whose MIME type equals mimeType exactly,
// with its CLSID; -1 with clsid untouched when there is none.
int FindEncoder(const QString& mimeType, QUuid& clsid);
