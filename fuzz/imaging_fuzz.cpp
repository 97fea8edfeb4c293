// Feeds arbitrary bytes through decoding, property reading and the
// operations the program runs on every listed picture.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QImage>

#include "effects/Bitmap.h"
#include "imaging/ExifProperties.h"
#include "imaging/GdipImage.h"
#include "imaging/GifFrames.h"
#include "imaging/PictureMetadata.h"
#include "imaging/ThumbnailMaker.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TGdipImage image = TGdipImage::FromBytes(bytes);
    (void)ColorDepthText(image.PixelFormat());
    (void)image.HorizontalResolution();
    for (std::uint32_t id : image.PropertyIdList())
        (void)GetPropertyText(image, id);
    const TExifFields fields = ReadExifFields(image);
    (void)GroupMetadata(ReadMetadataItems(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    unsigned frames = 0, delayBytes = 0;
    std::unique_ptr<TPropertyItem> delays;
    GetGifFrameInfo(image, frames, delayBytes, delays);
    if (delays) {
        std::vector<std::uint32_t> values(delayBytes / 4 + 1);
        CopyGifDelays(*delays, values.data());
    }
    if (!image.IsValid())
        return 0;
    // Headers claiming giant sizes are common among mutated inputs: decoding
    // them even at 1/8 costs seconds and finds nothing new.
    if (static_cast<std::uint64_t>(image.Width()) * static_cast<std::uint64_t>(image.Height()) > (1u << 26))
        return 0;
    const QSize box = ThumbnailSize(image.Width(), image.Height(), 80, 67, fields.Orientation, fields.HasThumbData);
    TGdipImage thumbnail = image.GetThumbnailImage(box.width(), box.height());
    thumbnail.RotateFlip(OrientationRotateFlip(fields.Orientation) & 7);
    (void)thumbnail.ToQImage();
    // Full-size work only on small pictures, to keep the runs fast; large
    // ones go through the same code with the DCT-scaled thumbnail above.
    if (static_cast<std::uint64_t>(image.Width()) * static_cast<std::uint64_t>(image.Height()) <= 1u << 20) {
        TBitmap canvas(64, 48);
        image.DrawImage(canvas, -3.5f, 2.0f, 70.25f, 40.0f, InterpolationModeBilinear);
        if (frames > 1)
            SelectGifFrame(image, frames - 1);
        image.RotateFlip(Rotate90FlipX);
        (void)image.ToBitmap(0xFF00000F);
    }
    return 0;
}
