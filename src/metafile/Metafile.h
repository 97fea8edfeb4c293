// The metafile player: reads Windows metafiles (WMF, with or without the
// placeable header) and enhanced metafiles (EMF, the GDI records of dual
// EMF/EMF+ files) and plays them into a bitmap of any size. Unknown records
// are skipped; damaged files draw what they can. The imaging layer decodes
// WMF and EMF pictures through these three calls. Any thread; nothing
// shared between calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include <QImage>
#include <QRectF>

struct TMetafileInfo {
    bool Enhanced = false;
    bool Placeable = false;
    // The picture's size in pixels at 96 dpi: an EMF's frame (0.01 mm), a
    // placeable WMF's box in its units per inch, else the WMF's window, else
    // what the WMF's records draw, in pixels from the origin. A size of more
    // than 2^25 pixels is scaled down to that, keeping its shape.
    int Width = 0;
    int Height = 0;
    // What maps onto the bitmap: an EMF's frame in reference-device units,
    // a WMF's box or window in logical units.
    QRectF Frame;
    // WMF: where the records begin.
    std::size_t RecordsOffset = 0;
};

// True when the bytes begin like a WMF or EMF.
bool IsMetafile(const std::uint8_t* data, std::size_t size);

// False when the header cannot be read or gives no size.
bool ReadMetafileInfo(const std::uint8_t* data, std::size_t size, TMetafileInfo& info);

// Plays the metafile onto white paper of width x height (Format_RGB32),
// the whole picture scaled to it. Null when the header cannot be read or
// the size is over 2^25 pixels. Playback ends early, keeping what has been
// drawn, when drawing the file's shapes would take more than a few seconds.
QImage PlayMetafile(const std::uint8_t* data, std::size_t size, int width, int height);
