// TPictureFormats: the registry of picture file extensions, each naming a
// description and the picture class that loads it; the picture container
// (Picture.h) creates its graphic through it. Extensions compare without
// regard to case. The program's registry (PictureFormats()) holds bmp, ico,
// emf, wmf (the metafile class), jpeg, jpg and the imaging layer's Exif,
// tiff, tif, png, gif, heic, heif, avif, jxl and the camera RAW extensions.
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QString>

#include "imaging/Graphic.h"

class TPictureFormats {
public:
    using TFactory = std::function<std::unique_ptr<TGraphic>()>;

    struct TEntry {
        QString Extension;
        QString Description;
        // Identifies the picture class, for removing all its entries at once.
        QString ClassName;
        TFactory Create;
    };

    // A later entry for the same extension takes precedence.
    void Register(const QString& extension, const QString& description, const QString& className,
                  TFactory create);
    void Unregister(const QString& className);
    // The entry for an extension without its dot, or null.
    const TEntry* Find(const QString& extension) const;
    const std::vector<TEntry>& Entries() const { return FEntries; }

private:
    std::vector<TEntry> FEntries;
};

// The program's registry, filled on first use.
TPictureFormats& PictureFormats();
