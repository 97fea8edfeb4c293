// TColourTransform: turns decoded pixels from the colour profile embedded in
// a picture (ICC) into the display's profile, sRGB unless another was set.
// The wrapper of lcms2; its types and errors stay in ColourTransform.cpp.
//
// Colour management is one switch for the whole process, off until the
// program turns it on, so that tools and tests see a file's own values.
// While it is off, or for a picture without a usable profile, For() hands
// back an inactive transform that converts nothing and costs nothing.
// Transforms are made once per profile and layout and kept in a small cache
// behind a mutex; converting is thread-safe (the thumbnail thread uses it).
#pragma once

#include <cstdint>
#include <memory>

#include <QByteArray>

class QImage;
class TBitmap;

class TColourTransform {
public:
    // How the pixels lie in memory, byte by byte.
    enum TLayout {
        LayoutBgr,       // TBitmap rows, converted in place
        LayoutBgra,      // QImage ARGB32/RGB32 rows, in place, alpha kept
        LayoutRgb,       // QImage RGB888 rows, in place
        LayoutRgba,      // QImage RGBA8888 rows, in place, alpha kept
        LayoutCmyk,      // CMYK source rows (0 = no ink) into BGR rows
        LayoutCmykAdobe, // the same with Adobe's inverted CMYK (0 = full ink)
    };

    TColourTransform() = default;

    static void SetEnabled(bool on);
    static bool Enabled();
    // The display's profile; empty for sRGB. Drops the cached transforms.
    static void SetDisplayProfile(const QByteArray& icc);
    // The transform for pixels described by Icc; inactive while colour
    // management is off, for an empty or unreadable profile, and for a
    // profile whose colour space does not match the layout.
    static TColourTransform For(const QByteArray& icc, TLayout layout);
    // The same for a QImage decoded by Qt image IO, from its colour space.
    static TColourTransform ForImage(const QImage& image, TLayout layout);

    bool Active() const { return static_cast<bool>(FHandle); }
    TLayout Layout() const { return FLayout; }

    // Converts Pixels pixels from Source into Target (the same buffer for
    // the in-place layouts).
    void ConvertPixels(const std::uint8_t* source, std::uint8_t* target, int pixels) const;
    // Converts Rows rows of Width pixels in place.
    void ConvertRows(std::uint8_t* first, int width, int rows, std::ptrdiff_t bytesPerLine) const;
    void Convert(TBitmap& bitmap) const;
    // ARGB32, RGB32, RGB888 or RGBA8888 images, as the layout says.
    void Convert(QImage& image) const;

    // The cache's size, for tests: transforms made since the last reset.
    static int CachedTransforms();

private:
    std::shared_ptr<void> FHandle;
    TLayout FLayout = LayoutBgr;
};
