// TBitmapGraphic: the bitmap picture class (".bmp"): a 24-bit working bitmap
// with the pixel format of the file it came from. Loads BMP files, saves
// 24-bit BMP. Base of TGdipBitmap. Main thread (one owner at a time).
#pragma once

#include "effects/Bitmap.h"
#include "imaging/Graphic.h"

class TBitmapGraphic : public TGraphic {
public:
    TBitmapGraphic() = default;

    int Width() const override { return FBitmap.Width(); }
    int Height() const override { return FBitmap.Height(); }

    void LoadFromStream(QIODevice& stream) override;
    void SaveToStream(QIODevice& stream) override;
    void Draw(TBitmap& canvas, int x, int y) const override;
    bool IsBitmap24() const override { return FPixelFormat == pf24bit; }

    // The pixels (always held as 24 bits per pixel).
    TBitmap& Bitmap() { return FBitmap; }
    const TBitmap& Bitmap() const { return FBitmap; }
    void Assign(const TBitmap& bitmap);

    // The pixel format of the loaded file (pf24bit for assigned bitmaps).
    TPixelFormat PixelFormat() const { return FPixelFormat; }

protected:
    TBitmap FBitmap;
    TPixelFormat FPixelFormat = pf24bit;
};
