// Reading a picture file into a 24-bit working bitmap and writing one back,
// for tools and tests that need a whole picture at full size. Any thread.
#pragma once

#include <QString>

class TBitmap;

// Decodes the first frame of FileName at full size, without any EXIF turn;
// transparent pixels are blended over black. False (and an empty bitmap) when
// the file cannot be decoded.
bool LoadWorkingBitmap(const QString& fileName, TBitmap& bitmap);

// Writes a 24-bit BMP for ".bmp", else through the encoder of the extension.
// False when nothing could be written.
bool SaveWorkingBitmap(const QString& fileName, const TBitmap& bitmap);
