// Bilinear resampling of one 24-bit working bitmap into another, corners
// aligned, in exact integer arithmetic. Runs on any thread; touches only the
// two bitmaps it is given.
#pragma once

class TBitmap;

// Fills all of Dest (already at its final size) with Source resampled to that
// size. Source is left unchanged. A destination one pixel wide or high takes
// the middle source column or row on that axis; an empty source gives a black
// destination.
void ResampleBilinear(TBitmap& Dest, const TBitmap& Source);

// Fills Dest with the part at (Left, Top), of Dest's size, of Source
// resampled to FullWidth x FullHeight: the same pixels ResampleBilinear gives
// there, without making the rest. A part outside that size gives black.
void ResampleBilinearPart(TBitmap& Dest, const TBitmap& Source, int FullWidth, int FullHeight, int Left, int Top);
