// Bitmaps whose background is marked by a key colour, the colour of their
// top-left pixel, as the program's own small pictures are: the key colour
// becomes transparent. UI thread.
#pragma once

#include <QPixmap>

class QImage;

QPixmap WithKeyColourTransparent(const QImage& image);
