/*
 * Reads an animation's frame count and delay item from a TGdipImage, copies the delays out as
 * 32-bit values and switches the active frame.
 */
#include "imaging/GifFrames.h"

#include <cstring>

#include "imaging/GdipImage.h"

void GetGifFrameInfo(const TGdipImage& image, unsigned& frameCount, unsigned& delayBytes,
                     std::unique_ptr<TPropertyItem>& delayItem)
{
    frameCount = image.FrameCount();
    delayBytes = 0;
    // Cleared first, so both early returns report no delays.
    delayItem.reset();
    if (image.GetPropertyItemSize(PropertyTagFrameDelay) == 0)
        return;
    auto item = std::make_unique<TPropertyItem>();
    if (image.GetPropertyItem(PropertyTagFrameDelay, *item) != Ok)
        return;
    delayBytes = item->Length();
    delayItem = std::move(item);
}

void CopyGifDelays(const TPropertyItem& delayItem, std::uint32_t* dest)
{
    // Copies whole 32-bit values only: a 10-byte item yields 8 bytes.
    if (dest && delayItem.Length() > 0)
        std::memcpy(dest, delayItem.Value.constData(), delayItem.Length() / 4 * 4);
}

TGdipStatus SelectGifFrame(TGdipImage& image, unsigned index)
{
    return image.SelectActiveFrame(index);
}
