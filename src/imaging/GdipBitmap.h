// TGdipBitmap: the bitmap picture class for TIFF, PNG, GIF, Exif, HEIF, AVIF,
// JPEG XL and camera RAW files (decoded at full size),
// loading the first frame through the imaging layer (transparent pixels
// blended over ConvertBackColor) and saving through the encoder chosen from
// the file name's extension, or as BMP. Also FindEncoder's MIME rule for file
// names. Main thread only (SaveMimeType is shared by all instances).
#pragma once

#include <QString>

#include "imaging/BitmapGraphic.h"
#include "imaging/GdipTypes.h"

// The background of transparent pixels when a decoded picture becomes a bitmap.
constexpr TArgb ConvertBackColor = 0xFF00000F;

// Set by SaveToFile for the time of one save, read by SaveToStream.
extern QString SaveMimeType;

// "image/" + the extension without its dot, case kept; "jpg" -> "jpeg" and
// "tif" -> "tiff" (any case); no extension -> "bmp".
QString MimeTypeOfFileName(const QString& fileName);

class TGdipBitmap : public TBitmapGraphic {
public:
    TGdipBitmap() = default;

    void SaveToFile(const QString& fileName) override;
    // Replaces the bitmap by the first frame of the picture in the stream.
    // Throws EPictureError "Invalid pixel format" when the picture's pixel
    // format is outside 1, 4, 8, 16, 24 and 32 bits (48 and 64 bits, PARGB,
    // CMYK) or it cannot be decoded; the bitmap is then left as it was.
    void LoadFromStream(QIODevice& stream) override;
    void SaveToStream(QIODevice& stream) override;
};
