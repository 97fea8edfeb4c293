// Resizing a picture by drawing its file again at the new size: the
// adjustments made to the shown picture are not carried over. Any thread;
// touches only the bitmap given.
#pragma once

#include <QString>

#include "effects/Color.h"

class TBitmap;

// Makes Bitmap NewWidth x NewHeight, filled with BackColor, with the picture
// of FileName drawn scaled over all of it. A file that cannot be read leaves
// just the filled bitmap. Throws std::bad_alloc, leaving Bitmap as it was,
// when the new bitmap cannot be had.
void ResizeFromFile(TBitmap& Bitmap, TColor BackColor, const QString& FileName, int NewWidth, int NewHeight);
