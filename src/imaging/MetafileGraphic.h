// TMetafileGraphic: the metafile picture class (".wmf", ".emf"): keeps the
// file's bytes and plays them through the metafile player when drawn,
// unscaled or stretched to any size. Main thread (one owner at a time).
#pragma once

#include <QByteArray>
#include <QImage>

#include "imaging/Graphic.h"

class TMetafileGraphic : public TGraphic {
public:
    TMetafileGraphic() = default;

    // The size in pixels at 96 dpi.
    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }
    bool Enhanced() const { return FEnhanced; }

    // Throws EPictureError "Metafile is not valid" when the data is not a
    // readable WMF or EMF; the graphic is then left as it was.
    void LoadFromStream(QIODevice& stream) override;
    // Writes the file's bytes unchanged.
    void SaveToStream(QIODevice& stream) override;
    // Plays the picture at its own size onto the canvas.
    void Draw(TBitmap& canvas, int x, int y) const override;
    // The picture played at width x height onto white; null when empty or
    // over the pixel bound.
    QImage Play(int width, int height) const;

private:
    QByteArray FData;
    int FWidth = 0;
    int FHeight = 0;
    bool FEnhanced = false;
};
