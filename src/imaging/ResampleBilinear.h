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
