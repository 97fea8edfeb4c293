// Frame selection of an animated GIF keeps its decoder open between steps:
// any order of selections (forward by one, jumps ahead, back, the same frame,
// copies of the image) gives the frame a fresh decoder gives.
#include <vector>

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "imaging/GdipImage.h"
#include "imaging/GifFrames.h"
#include "imaging/ImageEncoding.h"

namespace {

// Frames that differ in every pixel, so that a wrong frame cannot match.
QByteArray numberedGif(int frames)
{
    std::vector<QImage> images;
    for (int i = 0; i < frames; ++i) {
        QImage image(12, 9, QImage::Format_RGB32);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 12; ++x)
                image.setPixel(x, y, qRgb(10 * i, (x * 20 + i) % 256, y * 25));
        images.push_back(image);
    }
    return EncodeGifAnimation(images, std::vector<int>(static_cast<std::size_t>(frames), 3));
}

std::vector<TBitmap> referenceFrames(const QByteArray& gif)
{
    QByteArray copy = gif;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    std::vector<TBitmap> frames;
    QImage image;
    while (reader.read(&image))
        frames.push_back(TBitmap::FromQImage(image.convertToFormat(QImage::Format_RGB888)));
    return frames;
}

} // namespace

TEST(GifFrameSequence, AnyOrderOfSelectionsGivesTheRightFrames)
{
    const QByteArray gif = numberedGif(7);
    const std::vector<TBitmap> expected = referenceFrames(gif);
    ASSERT_EQ(expected.size(), 7u);
    TGdipImage image = TGdipImage::FromBytes(gif);
    ASSERT_EQ(image.FrameCount(), 7u);
    const unsigned order[] = {1, 2, 3, 5, 5, 0, 6, 2, 1, 4, 0, 1};
    for (unsigned frame : order) {
        ASSERT_EQ(SelectGifFrame(image, frame), Ok) << frame;
        EXPECT_EQ(image.ActiveFrame(), frame);
        EXPECT_TRUE(SamePixels(image.ToBitmap(0xFF000000u), expected[frame])) << frame;
    }
    TGdipImage copy = image;
    ASSERT_EQ(SelectGifFrame(copy, 2), Ok);
    EXPECT_TRUE(SamePixels(copy.ToBitmap(0xFF000000u), expected[2]));
    ASSERT_EQ(SelectGifFrame(image, 2), Ok);
    EXPECT_TRUE(SamePixels(image.ToBitmap(0xFF000000u), expected[2])) << "the copy stepped its own decoder";
    EXPECT_NE(SelectGifFrame(image, 7), Ok);
}

TEST(GifFrameSequence, GifCutShortFailsFromTheFirstMissingFrame)
{
    QByteArray gif = numberedGif(5);
    qsizetype at = 0;
    for (int n = 0; n < 3; ++n)
        at = gif.indexOf("\x21\xF9\x04", at + 1);
    gif.truncate(at + 12); // inside the fourth frame's image descriptor
    TGdipImage image = TGdipImage::FromBytes(gif);
    ASSERT_TRUE(image.IsValid());
    EXPECT_EQ(SelectGifFrame(image, 1), Ok);
    if (image.FrameCount() > 3) {
        EXPECT_NE(SelectGifFrame(image, 3), Ok);
    }
    EXPECT_EQ(SelectGifFrame(image, 0), Ok) << "a later selection opens the file anew";
}
