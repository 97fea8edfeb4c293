// The fourteen effect filters. Each changes a 24-bit working bitmap in place
// and never its size; the neighbourhood filters visit rows top to bottom and
// columns left to right, reading neighbours as they stand at that moment.
// Scratch memory lives for one call. UI thread (the random filters share the
// program's one generator); the others touch only the bitmap they are given.
#pragma once

#include "effects/Color.h"

class TBitmap;

// Point filters.
void GrayScale(TBitmap& Bitmap);
void ReverseColor(TBitmap& Bitmap);
void Exposure(TBitmap& Bitmap);
void Merge(TBitmap& Bitmap, TColor Color);
// Rate is the cover percentage; only its low 8 bits count (100 paints Color).
void Cover(TBitmap& Bitmap, TColor Color, int Rate);
void Woodcut(TBitmap& Bitmap);
// A divisor of 0 leaves the picture unchanged.
void BrightDark(TBitmap& Bitmap, int Divisor);
// Lights the disc of radius Y around (row Y, column X) by up to M; N is added
// to the distance.
void Lamplight(TBitmap& Bitmap, int X, int Y, int M, int N);

// Neighbourhood filters, in place.
void BlurSoft(TBitmap& Bitmap);
void Sharpen(TBitmap& Bitmap);
void Emboss(TBitmap& Bitmap);
void Engrave(TBitmap& Bitmap);

// Random filters; each re-seeds the shared generator from the clock.
void Watercolor(TBitmap& Bitmap);
// A radius below 1 leaves the picture unchanged.
void CanvasOut(TBitmap& Bitmap, int Radius);
