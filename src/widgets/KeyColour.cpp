#include "widgets/KeyColour.h"

#include <QBitmap>
#include <QImage>

QPixmap WithKeyColourTransparent(const QImage& image)
{
    QPixmap pixmap = QPixmap::fromImage(image);
    if (image.isNull())
        return pixmap;
    // In a mask made "in colour" the key colour's pixels are the ones left
    // out; "out colour" would keep the key colour and drop the picture.
    pixmap.setMask(QBitmap::fromImage(image.createMaskFromColor(image.pixel(0, 0), Qt::MaskInColor)));
    return pixmap;
}
