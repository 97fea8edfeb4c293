// Helpers for the effect and adjustment tests: byte-ramp pictures, plain
// per-channel references and comparisons that name the first differing pixel.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "effects/Bitmap.h"

// One row holding every byte value 0..255 in each channel position
// (pixel i = (i, i + 85, i + 170) modulo 256), 256 pixels wide.
inline TBitmap ByteRampBitmap()
{
    TBitmap bitmap(256, 1);
    for (int i = 0; i < 256; ++i)
        SetPixel(bitmap, 0, i,
            {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i + 85), static_cast<std::uint8_t>(i + 170)});
    return bitmap;
}

// A one-row picture of the given pixels.
inline TBitmap RowOf(const std::vector<Rgb>& pixels)
{
    TBitmap bitmap(static_cast<int>(pixels.size()), 1);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        SetPixel(bitmap, 0, static_cast<int>(i), pixels[i]);
    return bitmap;
}

// Every channel byte v of Source replaced by Channel(v, channel index), with
// channel 0 = red, 1 = green, 2 = blue.
inline TBitmap MapBytes(const TBitmap& source, const std::function<int(int value, int channel)>& channel)
{
    TBitmap result(source);
    for (int y = 0; y < source.Height(); ++y)
        for (int x = 0; x < source.Width(); ++x) {
            const Rgb p = PixelAt(source, y, x);
            SetPixel(result, y, x,
                {static_cast<std::uint8_t>(channel(p.r, 0)), static_cast<std::uint8_t>(channel(p.g, 1)),
                    static_cast<std::uint8_t>(channel(p.b, 2))});
        }
    return result;
}

// Empty when equal, else where and how they first differ.
inline std::string FirstDifference(const TBitmap& actual, const TBitmap& expected)
{
    if (actual.Width() != expected.Width() || actual.Height() != expected.Height())
        return "size " + std::to_string(actual.Width()) + "x" + std::to_string(actual.Height()) + " instead of "
            + std::to_string(expected.Width()) + "x" + std::to_string(expected.Height());
    for (int y = 0; y < actual.Height(); ++y)
        for (int x = 0; x < actual.Width(); ++x)
            if (!(PixelAt(actual, y, x) == PixelAt(expected, y, x)))
                return "pixel (row " + std::to_string(y) + ", col " + std::to_string(x) + ") is "
                    + Describe(PixelAt(actual, y, x)) + ", expected " + Describe(PixelAt(expected, y, x));
    return {};
}

#define EXPECT_SAME_BITMAP(actual, expected) EXPECT_EQ(FirstDifference((actual), (expected)), std::string())
