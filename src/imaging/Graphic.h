// TGraphic: the base of the picture classes that the picture container
// (Picture.h) creates by file extension: bitmaps, icons, JPEG pictures and the
// pictures decoded through the imaging layer. EPictureError is what their
// loads and saves throw. Main thread (one owner at a time).
#pragma once

#include <stdexcept>

#include <QString>

class QIODevice;
class TBitmap;

class EPictureError : public std::runtime_error {
public:
    explicit EPictureError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromStdString(what()); }
};

class TGraphic {
public:
    virtual ~TGraphic() = default;

    virtual int Width() const = 0;
    virtual int Height() const = 0;
    bool Empty() const { return Width() == 0 || Height() == 0; }

    // Opens the file and loads it through LoadFromStream.
    virtual void LoadFromFile(const QString& fileName);
    virtual void LoadFromStream(QIODevice& stream) = 0;
    // Creates (truncates) the file and saves through SaveToStream.
    virtual void SaveToFile(const QString& fileName);
    virtual void SaveToStream(QIODevice& stream) = 0;

    // Draws the picture unscaled with its top left corner at (x, y) of the
    // canvas, clipped to it; transparent parts leave the canvas as it is.
    virtual void Draw(TBitmap& canvas, int x, int y) const = 0;

    // A 24-bit bitmap (so it can be resampled directly).
    virtual bool IsBitmap24() const { return false; }
    // A JPEG picture (its decoding scale can be set).
    virtual bool IsJpeg() const { return false; }

protected:
    TGraphic() = default;
    TGraphic(const TGraphic&) = default;
    TGraphic& operator=(const TGraphic&) = default;
};
