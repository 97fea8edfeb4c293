/*
 * Holds the built-in table of picture encoders and looks one up by MIME type. The table is built
 * on the first call and lives until the program ends, so the reference from GetImageEncoders stays
 * valid and an index from FindEncoder can be used with it.
 */
#include "imaging/GdipEncoders.h"

const std::vector<TImageCodecInfo>& GetImageEncoders()
{
    // Fixed identifiers, so that a CLSID kept by a caller stays meaningful.
    static const std::vector<TImageCodecInfo> encoders = {
        {QUuid("{557cf400-1a04-11d3-9a73-0000f81ef32e}"), QStringLiteral("Built-in BMP Codec"), QStringLiteral("BMP"),
         QStringLiteral("*.BMP;*.DIB;*.RLE"), QStringLiteral("image/bmp")},
        {QUuid("{557cf401-1a04-11d3-9a73-0000f81ef32e}"), QStringLiteral("Built-in JPEG Codec"), QStringLiteral("JPEG"),
         QStringLiteral("*.JPG;*.JPEG;*.JPE;*.JFIF"), QStringLiteral("image/jpeg")},
        {QUuid("{557cf402-1a04-11d3-9a73-0000f81ef32e}"), QStringLiteral("Built-in GIF Codec"), QStringLiteral("GIF"),
         QStringLiteral("*.GIF"), QStringLiteral("image/gif")},
        {QUuid("{557cf405-1a04-11d3-9a73-0000f81ef32e}"), QStringLiteral("Built-in TIFF Codec"), QStringLiteral("TIFF"),
         QStringLiteral("*.TIF;*.TIFF"), QStringLiteral("image/tiff")},
        {QUuid("{557cf406-1a04-11d3-9a73-0000f81ef32e}"), QStringLiteral("Built-in PNG Codec"), QStringLiteral("PNG"),
         QStringLiteral("*.PNG"), QStringLiteral("image/png")},
    };
    return encoders;
}

int FindEncoder(const QString& mimeType, QUuid& clsid)
{
    const std::vector<TImageCodecInfo>& encoders = GetImageEncoders();
    int found = -1;
    // There is no early exit, so a later entry of the same type would win. "image/png" gives 4;
    // "image/PNG" matches nothing and gives -1.
    for (std::size_t i = 0; i < encoders.size(); ++i) {
        if (encoders[i].MimeType == mimeType) {
            clsid = encoders[i].Clsid;
            found = static_cast<int>(i);
        }
    }
    return found;
}
