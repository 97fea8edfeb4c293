// TIconGraphic: the icon picture class (".ico"): the icon's image with its
// transparency, drawn blended onto a canvas. Main thread (one owner at a time).
#pragma once

#include <QImage>

#include "imaging/Graphic.h"

class TIconGraphic : public TGraphic {
public:
    TIconGraphic() = default;

    int Width() const override { return FImage.width(); }
    int Height() const override { return FImage.height(); }

    // Throws EPictureError when the data is not a readable icon.
    void LoadFromStream(QIODevice& stream) override;
    void SaveToStream(QIODevice& stream) override;
    void Draw(TBitmap& canvas, int x, int y) const override;

    const QImage& Image() const { return FImage; }

private:
    QByteArray FData;
    QImage FImage;
};
