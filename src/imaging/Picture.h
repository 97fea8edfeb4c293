// TPicture: the picture container that loads a file by its extension through
// the picture-format registry and owns the resulting graphic.
// Main thread (one owner at a time).
#pragma once

#include <memory>

#include <QString>

#include "imaging/Graphic.h"

class TPicture {
public:
    TPicture() = default;

    // Throws EPictureError "Unknown picture file extension (.ext)" for an
    // extension without a picture class, or the class's own error; the
    // previous graphic is kept then.
    void LoadFromFile(const QString& fileName);

    TGraphic* Graphic() const { return FGraphic.get(); }
    int Width() const { return FGraphic ? FGraphic->Width() : 0; }
    int Height() const { return FGraphic ? FGraphic->Height() : 0; }

private:
    std::unique_ptr<TGraphic> FGraphic;
};
