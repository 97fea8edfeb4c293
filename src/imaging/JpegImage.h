// TJpegImage: the JPEG picture class over libjpeg-turbo (".jpg", ".jpeg"):
// keeps the file's bytes, reports and draws the picture at its decoding scale
// (full, 1/2, 1/4, 1/8), decoding on first use; a bitmap assigned to it is
// saved as a quality-90 baseline JPEG. Main thread (one owner at a time).
#pragma once

#include <QByteArray>

#include "effects/Bitmap.h"
#include "imaging/Graphic.h"

enum TJpegScale { jsFullSize, jsHalf, jsQuarter, jsEighth };

class TJpegImage : public TGraphic {
public:
    TJpegImage() = default;

    // Sizes at the current scale (as libjpeg scales them, rounding up).
    int Width() const override;
    int Height() const override;
    // Full-size dimensions of the loaded picture.
    int FullWidth() const { return FFullWidth; }
    int FullHeight() const { return FFullHeight; }
    bool Grayscale() const { return FComponents == 1; }

    // Throws EPictureError when the data is not a readable JPEG.
    void LoadFromStream(QIODevice& stream) override;
    // The loaded bytes unchanged, or the assigned bitmap encoded at quality 90.
    void SaveToStream(QIODevice& stream) override;
    // Decodes (when not yet done at this scale) and copies onto the canvas.
    // Throws EPictureError when the decode fails.
    void Draw(TBitmap& canvas, int x, int y) const override;
    bool IsJpeg() const override { return true; }

    TJpegScale Scale() const { return FScale; }
    void SetScale(TJpegScale scale);

    // The picture at the current scale; throws EPictureError on failure.
    const TBitmap& Bitmap() const;
    // Replaces the picture by a bitmap, to be encoded when saved.
    void Assign(const TBitmap& bitmap);

    int CompressionQuality() const { return 90; }

    // The decoding scale for showing a full-size picture in a box:
    // rx = width div boxWidth, ry = height div boxHeight; both >= 8 -> 1/8;
    // both >= 4 -> 1/4; both >= 2 and rx * ry >= 8 -> 1/2; else full size.
    static TJpegScale ScaleForBox(int width, int height, int boxWidth, int boxHeight);
    // The same for a box shown on a screen of device pixel ratio Ratio: the
    // step the box itself takes, made Ratio times finer (to the coarsest
    // step at least that fine), so that the decode grows with the device
    // pixels and no more. The box's own step at ratio 1.
    static TJpegScale ScaleForBox(int width, int height, int boxWidth, int boxHeight, double ratio);
    // The DCT reduction a scale decodes at (1, 2, 4 or 8).
    static int ScaleDenom(TJpegScale scale);

private:
    QByteArray FData;
    int FFullWidth = 0;
    int FFullHeight = 0;
    int FComponents = 0;
    TJpegScale FScale = jsFullSize;
    mutable TBitmap FBitmap;
    mutable bool FDecoded = false;
};
