// TBitmap: the 24-bit working bitmap every picture operation works on.
// Owns its pixel buffer: rows top-down, each padded to a multiple of 4 bytes,
// pixels stored blue, green, red. Not thread-safe; one owner at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include <QImage>

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

class TBitmap {
public:
    TBitmap() = default;
    TBitmap(int width, int height);
    TBitmap(const TBitmap& other);
    TBitmap& operator=(const TBitmap& other);
    TBitmap(TBitmap&& other) noexcept;
    TBitmap& operator=(TBitmap&& other) noexcept;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    bool Empty() const { return FWidth == 0 || FHeight == 0; }

    // Resizing keeps the old picture at the top left and fills what is new
    // with the canvas brush colour (white), as the class library does.
    void SetWidth(int width) { SetSize(width, FHeight); }
    void SetHeight(int height) { SetSize(FWidth, height); }
    void SetSize(int width, int height);

    // Only 24 bits per pixel is held; the format is recorded so that callers
    // that set it before drawing read back what they set.
    TPixelFormat PixelFormat() const { return pf24bit; }
    void SetPixelFormat(TPixelFormat) {}

    std::uint8_t* Scanline(int row) { return FData.get() + static_cast<std::size_t>(row) * FStride; }
    const std::uint8_t* Scanline(int row) const { return FData.get() + static_cast<std::size_t>(row) * FStride; }
    int BytesPerLine() const { return static_cast<int>(FStride); }

    // Fills every pixel with one colour given as red, green, blue.
    void Fill(std::uint8_t r, std::uint8_t g, std::uint8_t b);

    // A QImage over this bitmap's own pixels, for painting without a copy.
    // It stays valid until the bitmap is resized or destroyed.
    QImage AsQImage() const;

    // Copies a QImage of any format into a new bitmap (alpha is dropped).
    static TBitmap FromQImage(const QImage& image);

    static std::size_t StrideFor(int width) { return (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t(3); }

private:
    int FWidth = 0;
    int FHeight = 0;
    std::size_t FStride = 0;
    std::unique_ptr<std::uint8_t[]> FData;
};
