// The adjustment operations: colour adjustments from a source bitmap into a
// destination of at least the source's size (the two may be the same bitmap;
// a smaller destination is left alone), contrast steps, mirrors and
// rotations in place. Scratch memory lives for one call; any thread, touching
// only the bitmaps given.
#pragma once

class TBitmap;

// Colour adjustments, source to destination.
void ChangeRGB(const TBitmap& Source, TBitmap& Dest, int DR, int DG, int DB);
// New hue Position / Maximum (0 below 0, 1 above Maximum), keeping each
// pixel's saturation and value.
void ChangeHue(const TBitmap& Source, TBitmap& Dest, int Position, int Maximum);
void ChangeBrightness(const TBitmap& Source, TBitmap& Dest, int D);
void ChangeBrightness2(const TBitmap& Source, TBitmap& Dest, int D);
// S = 256 keeps the colours; below toward grey, above away from it.
void ChangeSaturation(const TBitmap& Source, TBitmap& Dest, int S);

// Contrast steps, in place.
void EnhanceContrast(TBitmap& Bitmap, int Step);
void WeakenContrast(TBitmap& Bitmap, int Step);

// Mirrors and rotations, in place; the 90-degree turns swap width and height.
void HorzMirror(TBitmap& Bitmap);
void VertMirror(TBitmap& Bitmap);
void Levorotation90(TBitmap& Bitmap);
void Dextrorotation90(TBitmap& Bitmap);
void Rotate180(TBitmap& Bitmap);
