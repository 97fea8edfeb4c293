/*
 * Replaces the bitmap with a picture file drawn at the requested size over a filled background.
 */
#include "effects/ResizeFromFile.h"

#include <utility>

#include "effects/Bitmap.h"
#include "imaging/GdipImage.h"

void ResizeFromFile(TBitmap& Bitmap, TColor BackColor, const QString& FileName, int NewWidth, int NewHeight)
{
    const TGdipImage image = TGdipImage::FromFile(FileName);
    // Drawn separately, so Bitmap keeps its old contents until the final move.
    TBitmap resized(NewWidth, NewHeight);
    const TColor back = ColorToRGB(BackColor);
    resized.Fill(GetRValue(back), GetGValue(back), GetBValue(back));
    image.DrawImage(resized, 0, 0, NewWidth, NewHeight);
    Bitmap = std::move(resized);
}
