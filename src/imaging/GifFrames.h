// Frame functions for animated pictures: frame count, the frame delay item
// (hundredths of a second per frame, as the file stores them) and selecting
// the active frame. Any thread, on an image used by that thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "imaging/GdipTypes.h"

class TGdipImage;

// The frame count in the time dimension and, when the picture carries frame
// delays, the delay item and its value's byte length; delayItem is null and
// delayBytes 0 without delays.
void GetGifFrameInfo(const TGdipImage& image, unsigned& frameCount, unsigned& delayBytes,
                     std::unique_ptr<TPropertyItem>& delayItem);
// Copies the item's value into dest, sized by the caller to delayBytes / 4.
void CopyGifDelays(const TPropertyItem& delayItem, std::uint32_t* dest);
// Makes frame index (from 0) the active one.
TGdipStatus SelectGifFrame(TGdipImage& image, unsigned index);
