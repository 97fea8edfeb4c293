// Bounds-checked reading of metafile records and the pieces the WMF and EMF
// players share: DIBs to images, region data, text decoding. Internal to
// the metafile player (Metafile.cpp, EmfPlayer.cpp, WmfPlayer.cpp).
// Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <QImage>
#include <QPainterPath>
#include <QPolygonF>

class TMetafileCanvas;

// One record's bytes; reads past its end give 0.
struct TRecord {
    const std::uint8_t* Data = nullptr;
    std::size_t Size = 0;

    bool Has(std::size_t offset, std::size_t length) const { return offset <= Size && length <= Size - offset; }
    std::uint32_t U32(std::size_t o) const
    {
        if (!Has(o, 4))
            return 0;
        return std::uint32_t(Data[o]) | std::uint32_t(Data[o + 1]) << 8 | std::uint32_t(Data[o + 2]) << 16 |
               std::uint32_t(Data[o + 3]) << 24;
    }
    std::int32_t I32(std::size_t o) const { return static_cast<std::int32_t>(U32(o)); }
    std::uint16_t U16(std::size_t o) const
    {
        return Has(o, 2) ? static_cast<std::uint16_t>(Data[o] | Data[o + 1] << 8) : 0;
    }
    std::int16_t I16(std::size_t o) const { return static_cast<std::int16_t>(U16(o)); }
    std::uint8_t U8(std::size_t o) const { return Has(o, 1) ? Data[o] : 0; }
    float F32(std::size_t o) const
    {
        const std::uint32_t bits = U32(o);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
};

// A DIB (BITMAPINFO at bmi, pixels at bits) as an image; null when it is
// not readable or larger than the metafile bitmap bound.
QImage DibToImage(const TRecord& record, std::size_t bmiOffset, std::size_t bmiSize, std::size_t bitsOffset,
                  std::size_t bitsSize);
// A packed DIB (BITMAPINFO followed by its pixels).
QImage PackedDibToImage(const TRecord& record, std::size_t offset, std::size_t size);
// Whether a DIB is stored bottom-up (positive height).
bool DibBottomUp(const TRecord& record, std::size_t bmiOffset);

// RGNDATA at offset as an area; empty when unreadable; its bounding box when
// it holds more rectangles than clipping can combine quickly.
QPainterPath RegionData(const TRecord& record, std::size_t offset, std::size_t size);

// The largest pictures the metafile player draws into (128 MB of bitmap),
// and the most points and records one playback reads, so that hostile files
// end soon. A picture whose header asks for more pixels is drawn smaller.
constexpr std::uint64_t MaxMetafilePixels = std::uint64_t(1) << 25;
constexpr std::uint64_t MaxMetafileWork = 16u << 20;

// Plays the records after the header into the canvas. Playback stops
// after MaxMetafileWork points and records, or when the canvas has spent its
// budget.
void PlayEmfRecords(const std::uint8_t* data, std::size_t size, TMetafileCanvas& canvas);
void PlayWmfRecords(const std::uint8_t* data, std::size_t size, std::size_t recordsOffset, TMetafileCanvas& canvas);
