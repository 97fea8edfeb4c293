/*
 * Manages the pixel buffer behind the 24-bit bitmap and its exchange with QImage. Constructors,
 * copies and resizes get their memory from one allocator, which yields a null buffer when either
 * dimension is zero. Width, height and stride must change together with the buffer, since row
 * addresses are computed from them.
 */
#include "effects/Bitmap.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace {

std::unique_ptr<std::uint8_t[]> allocateRows(int width, int height, std::size_t stride)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    // Dividing first detects a product that would wrap; height is already positive here, so the
    // division is valid.
    if (stride > std::numeric_limits<std::size_t>::max() / static_cast<std::size_t>(height))
        throw std::bad_alloc();
    return std::unique_ptr<std::uint8_t[]>(new std::uint8_t[stride * static_cast<std::size_t>(height)]);
}

} // namespace

TBitmap::TBitmap(int width, int height)
{
    SetSize(width, height);
}

TBitmap::TBitmap(const TBitmap& other)
    : FWidth(other.FWidth), FHeight(other.FHeight), FStride(other.FStride)
{
    FData = allocateRows(FWidth, FHeight, FStride);
    if (FData)
        std::memcpy(FData.get(), other.FData.get(), FStride * static_cast<std::size_t>(FHeight));
}

TBitmap& TBitmap::operator=(const TBitmap& other)
{
    if (this != &other) {
        // The copy is made before anything is replaced, so a failed allocation leaves this bitmap
        // as it was.
        TBitmap copy(other);
        *this = std::move(copy);
    }
    return *this;
}

TBitmap::TBitmap(TBitmap&& other) noexcept
    : FWidth(other.FWidth), FHeight(other.FHeight), FStride(other.FStride), FData(std::move(other.FData))
{
    // Zero dimensions match the buffer just given away, so the source reads as empty.
    other.FWidth = other.FHeight = 0;
    other.FStride = 0;
}

TBitmap& TBitmap::operator=(TBitmap&& other) noexcept
{
    if (this != &other) {
        FWidth = other.FWidth;
        FHeight = other.FHeight;
        FStride = other.FStride;
        FData = std::move(other.FData);
        other.FWidth = other.FHeight = 0;
        other.FStride = 0;
    }
    return *this;
}

void TBitmap::SetSize(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == FWidth && height == FHeight)
        return;
    // Rows are padded: 5 pixels take 15 bytes, giving a stride of 16.
    const std::size_t stride = StrideFor(width);
    auto data = allocateRows(width, height, stride);
    if (data) {
        std::memset(data.get(), 0xFF, stride * static_cast<std::size_t>(height));
        const int keepRows = std::min(height, FHeight);
        const std::size_t keepBytes = static_cast<std::size_t>(std::min(width, FWidth)) * 3;
        for (int y = 0; y < keepRows; ++y)
            std::memcpy(data.get() + stride * static_cast<std::size_t>(y), Scanline(y), keepBytes);
    }
    // Stored even without a buffer, so setting width then height on an empty bitmap works.
    FWidth = width;
    FHeight = height;
    FStride = stride;
    FData = std::move(data);
}

void TBitmap::Fill(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    for (int y = 0; y < FHeight; ++y) {
        std::uint8_t* p = Scanline(y);
        for (int x = 0; x < FWidth; ++x, p += 3) {
            p[0] = b;
            p[1] = g;
            p[2] = r;
        }
    }
}

QImage TBitmap::AsQImage() const
{
    if (Empty())
        return QImage();
    // The explicit stride makes QImage skip the row padding.
    return QImage(FData.get(), FWidth, FHeight, static_cast<qsizetype>(FStride), QImage::Format_BGR888);
}

TBitmap TBitmap::FromQImage(const QImage& image)
{
    TBitmap result;
    if (image.isNull())
        return result;
    const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
    result.SetSize(bgr.width(), bgr.height());
    const std::size_t rowBytes = static_cast<std::size_t>(bgr.width()) * 3;
    // Copied row by row because the two strides may differ.
    for (int y = 0; y < bgr.height(); ++y)
        std::memcpy(result.Scanline(y), bgr.constScanLine(y), rowBytes);
    return result;
}
