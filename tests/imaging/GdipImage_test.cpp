/*
 * Runs TGdipImage from input to output: pictures enter as bytes, files, streams or bitmaps and
 * leave as pixels, thumbnails, drawings, frame delays or encoded files. The inputs are built in
 * memory with Qt and the support helpers, or read from stored sample pictures, and chosen pixels
 * are then compared with known colours. Lossy steps are judged by a tolerance or a mean
 * difference, lossless ones by equality. A JPEG is valid once its header reads, yet its pixels may
 * still fail later, so several tests check validity and pixels separately. The tests share no
 * state, and tests that alter an image in a loop build a new one for each case.
 */
#include <cstring>

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ImagingTestSupport.h"
#include "common/TestSupport.h"
#include "imaging/GdipEncoders.h"
#include "imaging/GdipImage.h"
#include "imaging/GifFrames.h"
#include "imaging/JpegCodec.h"
#include "imaging/ThumbnailMaker.h"

namespace {

// The QImage's format decides which kind of PNG is written, so callers choose the bit depth and
// alpha channel through the format they pass in.
QByteArray pngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QImage solid(int w, int h, QImage::Format format, QColor colour)
{
    QImage image(w, h, format);
    image.fill(colour);
    return image;
}

TEST(GdipImage, FailedDecodeReadsAsNothingAndEveryCallIsHarmless)
{
    // Apart from the empty array and the plain text, each input starts like a real picture and
    // then stops. Recognising a signature must therefore not be enough to make an image valid.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("not a picture"), QByteArray("\xFF\xD8\xFF\xE0", 4),
                                    QByteArray("\x89PNG\r\n\x1a\n", 8), QByteArray("GIF89a")}) {
        TGdipImage image = TGdipImage::FromBytes(bytes);
        EXPECT_FALSE(image.IsValid());
        EXPECT_EQ(image.Width(), 0);
        EXPECT_EQ(image.Height(), 0);
        EXPECT_EQ(image.HorizontalResolution(), 0.0f);
        EXPECT_EQ(image.VerticalResolution(), 0.0f);
        EXPECT_EQ(image.FrameCount(), 0u);
        EXPECT_EQ(image.PixelFormat(), PixelFormatUndefined);
        EXPECT_EQ(image.GetPropertyItemSize(0x010F), 0u);
        TPropertyItem item;
        EXPECT_NE(image.GetPropertyItem(0x010F, item), Ok);
        EXPECT_NE(image.SetPropertyItem(item), Ok);
        EXPECT_NE(image.RotateFlip(1), Ok);
        EXPECT_NE(image.SelectActiveFrame(0), Ok);
        EXPECT_FALSE(image.GetThumbnailImage(10, 10).IsValid());
        // The canvas gets a colour of its own so that the check after the failed draw can tell an
        // untouched canvas from a cleared one.
        TBitmap canvas = SolidBitmap(4, 4, {1, 2, 3});
        EXPECT_NE(image.DrawImage(canvas, 0, 0, 4, 4), Ok);
        EXPECT_EQ(PixelAt(canvas, 0, 0), (Rgb{1, 2, 3}));
        EXPECT_TRUE(image.ToBitmap(0).Empty());
        // A failed save must leave the device empty, so the failure has to be noticed before the
        // first byte goes out.
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        EXPECT_NE(image.SaveAs(out, QStringLiteral("image/png")), Ok);
        EXPECT_EQ(out.size(), 0);
    }
    EXPECT_FALSE(TGdipImage::FromFile(QStringLiteral("/nonexistent/x.jpg")).IsValid());
}

// One row of the format table. An empty depthText means that ColorDepthText has no text for that
// format, as with CMYK.
struct FormatCase {
    const char* name;
    QByteArray bytes;
    TGdipPixelFormat format;
    const char* depthText;
};

TEST(GdipImage, PixelFormatIsTheFilesOwn)
{
    // The expected format describes the stored picture, not the buffer it is decoded into: a
    // one-bit palette PNG stays 1bpp and a grey JPEG counts as 8bpp indexed. Format_RGBX64 has no
    // real alpha, so its PNG must report 48 bits, while Format_RGBA64 must report 64.
    const FormatCase cases[] = {
        {"colour jpeg", ReadAll(TestDataPath(QStringLiteral("camera/Canon_40D.jpg"))), PixelFormat24bppRGB, "16M"},
        {"grey jpeg", ReadAll(SeedPath(QStringLiteral("grey.jpg"))), PixelFormat8bppIndexed, "256"},
        {"cmyk jpeg", ReadAll(SeedPath(QStringLiteral("cmyk.jpg"))), PixelFormat32bppCMYK, ""},
        {"gif", ReadAll(SeedPath(QStringLiteral("anim.gif"))), PixelFormat8bppIndexed, "256"},
        {"palette png", ReadAll(SeedPath(QStringLiteral("palette.png"))), PixelFormat1bppIndexed, "1"},
        {"rgb png", pngBytes(solid(3, 2, QImage::Format_RGB888, Qt::red)), PixelFormat24bppRGB, "16M"},
        {"rgba png", pngBytes(solid(3, 2, QImage::Format_ARGB32, QColor(1, 2, 3, 4))), PixelFormat32bppARGB, "32B"},
        {"16-bit rgb png", pngBytes(solid(3, 2, QImage::Format_RGBX64, Qt::red)), PixelFormat48bppRGB, "48B"},
        {"16-bit rgba png", pngBytes(solid(3, 2, QImage::Format_RGBA64, QColor(1, 2, 3, 4))), PixelFormat64bppARGB,
         "64B"},
        {"grey png", pngBytes(solid(3, 2, QImage::Format_Grayscale8, Qt::gray)), PixelFormat8bppIndexed, "256"},
        {"24-bit bmp", ReadAll(SeedPath(QStringLiteral("rgb.bmp"))), PixelFormat24bppRGB, "16M"},
        {"icon", ReadAll(SeedPath(QStringLiteral("icon.ico"))), PixelFormat32bppARGB, "32B"},
        {"rgb tiff", ReadAll(SeedPath(QStringLiteral("rgb.tiff"))), PixelFormat24bppRGB, "16M"},
        {"rgba tiff", ReadAll(TestDataPath(QStringLiteral("tiff/Arbitro.tiff"))), PixelFormat32bppARGB, "32B"},
        {"webp", ReadAll(SeedPath(QStringLiteral("lossy.webp"))), PixelFormat24bppRGB, "16M"},
    };
    for (const FormatCase& c : cases) {
        // An unreadable sample file or a failed PNG save shows up here under the row's name,
        // instead of looking like a decoder failure on the next check.
        ASSERT_FALSE(c.bytes.isEmpty()) << c.name;
        const TGdipImage image = TGdipImage::FromBytes(c.bytes);
        ASSERT_TRUE(image.IsValid()) << c.name;
        EXPECT_EQ(image.PixelFormat(), c.format) << c.name;
        EXPECT_EQ(ColorDepthText(image.PixelFormat()), QString::fromLatin1(c.depthText)) << c.name;
    }
}

TEST(GdipImage, ResolutionFromTheFileElseNinetySix)
{
    QImage dense = solid(4, 4, QImage::Format_RGB888, Qt::blue);
    // PNG stores whole dots per metre, so the round trip is not exact: 11811 * 0.0254 = 299.9994
    // and 5906 * 0.0254 = 150.0124. The tolerance of 0.1 covers both. The two axes differ so that
    // swapping them would fail.
    dense.setDotsPerMeterX(11811); // 300 dpi
    dense.setDotsPerMeterY(5906);  // 150 dpi
    const TGdipImage png = TGdipImage::FromBytes(pngBytes(dense));
    EXPECT_NEAR(png.HorizontalResolution(), 300.0f, 0.1f);
    EXPECT_NEAR(png.VerticalResolution(), 150.0f, 0.1f);
    const TGdipImage camera = TGdipImage::FromFile(TestDataPath(QStringLiteral("camera/Nikon_D70.jpg")));
    EXPECT_NEAR(camera.HorizontalResolution(), 240.0f, 0.01f);
    const TGdipImage gif = TGdipImage::FromFile(SeedPath(QStringLiteral("anim.gif")));
    EXPECT_EQ(gif.HorizontalResolution(), 96.0f);
    EXPECT_EQ(gif.VerticalResolution(), 96.0f);
}

TEST(GdipImage, JpegDecodesToTheEncodedPixels)
{
    TBitmap source = NoiseBitmap(40, 30, 7);
    // Overwrites all the noise with a smooth gradient, which JPEG keeps closely; only the 40 x 30
    // size of the first bitmap matters. The largest values are 39 * 6 = 234 and 29 * 8 = 232, so
    // neither channel wraps round in eight bits.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            SetPixel(source, y, x, {static_cast<std::uint8_t>(x * 6), static_cast<std::uint8_t>(y * 8), 100});
    const TGdipImage image = TGdipImage::FromBytes(EncodeJpeg(source, 90));
    ASSERT_EQ(image.Width(), 40);
    ASSERT_EQ(image.Height(), 30);
    EXPECT_LT(MeanDifference(image.ToBitmap(0), source), 4.0);
}

TEST(GdipImage, CmykAndGreyJpegsComeOutInColour)
{
    // cmyk.jpg is a cyan-to-magenta gradient, grey.jpg white to black.
    const TBitmap cmyk = TGdipImage::FromFile(SeedPath(QStringLiteral("cmyk.jpg"))).ToBitmap(0);
    ASSERT_FALSE(cmyk.Empty());
    // PixelAt takes the row before the column, so these are the first and last rows of column 16.
    // Cyan has little red and much green and magenta the reverse, so mixed-up or inverted inks
    // would break the limits below.
    const Rgb top = PixelAt(cmyk, 0, 16), bottom = PixelAt(cmyk, 23, 16);
    EXPECT_LT(top.r, 60);
    EXPECT_GT(top.g, 200);
    EXPECT_GT(bottom.r, 200);
    EXPECT_LT(bottom.g, 60);
    const TBitmap grey = TGdipImage::FromFile(SeedPath(QStringLiteral("grey.jpg"))).ToBitmap(0);
    ASSERT_FALSE(grey.Empty());
    // The limits of 230 and 25 leave room for JPEG loss, but the three channels of a grey pixel
    // must match exactly, as they come from one stored value.
    const Rgb white = PixelAt(grey, 0, 5), black = PixelAt(grey, 23, 5);
    EXPECT_GT(white.r, 230);
    EXPECT_EQ(white.r, white.g);
    EXPECT_EQ(white.g, white.b);
    EXPECT_LT(black.r, 25);
}

TEST(GdipImage, GifFramesDelaysAndActiveFrame)
{
    // Three frames with one 32-bit delay each give the 12 delay bytes expected below. The last
    // delay is zero to show that it is passed on as zero and not replaced by a default.
    const QByteArray gif = AnimatedGif({0xFF0000, 0x00FF00, 0x0000FF}, {10, 20, 0});
    TGdipImage image = TGdipImage::FromBytes(gif);
    ASSERT_TRUE(image.IsValid());
    unsigned frames = 0, delayBytes = 0;
    std::unique_ptr<TPropertyItem> item;
    GetGifFrameInfo(image, frames, delayBytes, item);
    EXPECT_EQ(frames, 3u);
    EXPECT_EQ(delayBytes, 12u);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->Id, 0x5100u);
    // Filled with 99 beforehand, so that the zero in the last entry proves CopyGifDelays wrote it.
    std::uint32_t delays[3] = {99, 99, 99};
    CopyGifDelays(*item, delays);
    EXPECT_EQ(delays[0], 10u);
    EXPECT_EQ(delays[1], 20u);
    EXPECT_EQ(delays[2], 0u);

    // ToBitmap returns the active frame, which is frame 0 until another is selected.
    EXPECT_EQ(PixelAt(image.ToBitmap(0), 1, 1), (Rgb{255, 0, 0}));
    EXPECT_EQ(SelectGifFrame(image, 1), Ok);
    EXPECT_EQ(PixelAt(image.ToBitmap(0), 1, 1), (Rgb{0, 255, 0}));
    EXPECT_EQ(SelectGifFrame(image, 2), Ok);
    EXPECT_EQ(PixelAt(image.ToBitmap(0), 1, 1), (Rgb{0, 0, 255}));
    // Valid indexes run from 0 to 2, so 3 is the first one refused. Selecting frame 0 afterwards
    // shows that frames can also be reached backwards and that the refusal does no lasting harm.
    EXPECT_NE(SelectGifFrame(image, 3), Ok);
    EXPECT_EQ(SelectGifFrame(image, 0), Ok);
    EXPECT_EQ(PixelAt(image.ToBitmap(0), 1, 1), (Rgb{255, 0, 0}));
}

TEST(GdipImage, PicturesWithoutDelaysHaveNoDelayItem)
{
    for (const QByteArray& bytes :
         {pngBytes(solid(2, 2, QImage::Format_RGB888, Qt::red)), AnimatedGif({0x123456}, {7})}) {
        const TGdipImage image = TGdipImage::FromBytes(bytes);
        // delayBytes and item start out non-empty on purpose: GetGifFrameInfo must reset both, not
        // just leave them alone. The one-frame GIF does carry a delay of 7, yet it still counts as
        // having none.
        unsigned frames = 0, delayBytes = 5;
        std::unique_ptr<TPropertyItem> item(new TPropertyItem);
        GetGifFrameInfo(image, frames, delayBytes, item);
        EXPECT_EQ(frames, 1u);
        EXPECT_EQ(delayBytes, 0u);
        EXPECT_FALSE(item);
    }
}

// A 3 x 2 picture whose pixels all differ: pixel (row, col) has red 10 * col
// and green 10 * row.
TBitmap corners()
{
    // The constructor takes width before height, whereas SetPixel takes row before column.
    TBitmap b(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            SetPixel(b, y, x, {static_cast<std::uint8_t>(10 * x), static_cast<std::uint8_t>(10 * y), 0});
    return b;
}

TEST(GdipImage, RotateFlipTurnsClockwiseThenFlips)
{
    // Where the source's top-left (0,0) and top-right (0,2) pixels end up.
    struct Case {
        // Each row gives the type, the size after turning and the two expected positions.
        // Rotate90FlipNone sends source (row, col) to (col, 1 - row), so (0,0) lands on (0,1) and
        // (0,2) on (2,1). Rotate90FlipX then mirrors the columns, giving (0,0) and (2,0). Flipping
        // before turning would put (0,0) on (2,1) instead, which is the Rotate270FlipX result, so
        // the order matters.
        int type;
        int width, height;
        int tlRow, tlCol, trRow, trCol;
    } cases[] = {
        {RotateNoneFlipNone, 3, 2, 0, 0, 0, 2}, {Rotate90FlipNone, 2, 3, 0, 1, 2, 1},
        {Rotate180FlipNone, 3, 2, 1, 2, 1, 0},  {Rotate270FlipNone, 2, 3, 2, 0, 0, 0},
        {RotateNoneFlipX, 3, 2, 0, 2, 0, 0},    {Rotate90FlipX, 2, 3, 0, 0, 2, 0},
        {Rotate180FlipX, 3, 2, 1, 0, 1, 2},     {Rotate270FlipX, 2, 3, 2, 1, 0, 1},
    };
    for (const Case& c : cases) {
        // RotateFlip changes the image in place, so each case needs a fresh one or the turns would
        // add up.
        TGdipImage image = TGdipImage::FromBitmap(corners());
        ASSERT_EQ(image.RotateFlip(c.type), Ok) << c.type;
        ASSERT_EQ(image.Width(), c.width) << c.type;
        ASSERT_EQ(image.Height(), c.height) << c.type;
        const TBitmap turned = image.ToBitmap(0);
        // Black marks the source's top-left pixel and red 20 its top-right one. Where these two
        // corners land is enough to tell the eight results apart.
        EXPECT_EQ(PixelAt(turned, c.tlRow, c.tlCol), (Rgb{0, 0, 0})) << c.type;
        EXPECT_EQ(PixelAt(turned, c.trRow, c.trCol), (Rgb{20, 0, 0})) << c.type;
    }
    TGdipImage image = TGdipImage::FromBitmap(corners());
    // The accepted types are 0 to 7; these are the nearest values on either side.
    EXPECT_EQ(image.RotateFlip(8), InvalidParameter);
    EXPECT_EQ(image.RotateFlip(-1), InvalidParameter);
}

TEST(GdipImage, OrientationTableTurnsEveryExampleUpright)
{
    for (const char* shape : {"Landscape", "Portrait"}) {
        const TBitmap upright =
            TGdipImage::FromFile(TestDataPath(QStringLiteral("orientation/%1_1.jpg").arg(QLatin1String(shape)))).ToBitmap(0);
        ASSERT_FALSE(upright.Empty());
        // Picture 1 is the upright reference, so the loop starts at 2. The file number is also the
        // orientation value that OrientationRotateFlip translates into a RotateFlip type.
        for (int n = 2; n <= 8; ++n) {
            TGdipImage image =
                TGdipImage::FromFile(TestDataPath(QStringLiteral("orientation/%1_%2.jpg").arg(QLatin1String(shape)).arg(n)));
            ASSERT_EQ(image.RotateFlip(OrientationRotateFlip(n)), Ok);
            EXPECT_LT(MeanDifference(image.ToBitmap(0), upright), 8.0) << shape << " " << n;
        }
    }
}

TEST(GdipImage, EmbeddedExifThumbnailServesTheThumbnail)
{
    // The seed's main picture is a red-to-blue gradient; its EXIF thumbnail
    // a green-to-yellow one.
    const TGdipImage image = TGdipImage::FromFile(SeedPath(QStringLiteral("exif-orient6-thumb.jpg")));
    // A size above the header's means that the item carries thumbnail data, without which the
    // colour checks below would prove nothing.
    ASSERT_GT(image.GetPropertyItemSize(PropertyTagThumbnailData), PropertyItemHeaderSize);
    const TBitmap thumb = image.GetThumbnailImage(16, 12).ToBitmap(0);
    ASSERT_EQ(thumb.Width(), 16);
    ASSERT_EQ(thumb.Height(), 12);
    // Neither red nor blue has much green in it, so a green value above 100 has to come from the
    // embedded thumbnail and not from the main picture.
    const Rgb top = PixelAt(thumb, 0, 8);
    EXPECT_GT(top.g, 100);
    EXPECT_LT(top.b, 60);
}

TEST(GdipImage, ThumbnailOfAJpegWithoutEmbeddedOneMatchesTheFullPicture)
{
    const TGdipImage image = TGdipImage::FromFile(TestDataPath(QStringLiteral("orientation/Landscape_1.jpg")));
    // A size of zero means there is no embedded thumbnail, so the result has to be made from the
    // main picture.
    ASSERT_FALSE(image.GetPropertyItemSize(PropertyTagThumbnailData));
    const TGdipImage thumb = image.GetThumbnailImage(120, 80);
    ASSERT_EQ(thumb.Width(), 120);
    ASSERT_EQ(thumb.Height(), 80);
    // Against an area-averaged reduction of the full picture.
    const TBitmap reference = TBitmap::FromQImage(
        image.ToQImage().scaled(120, 80, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    EXPECT_LT(MeanDifference(thumb.ToBitmap(0), reference), 6.0);
}

TEST(GdipImage, OversizedJpegReportsItsSizeButDecodesOnlyScaledDown)
{
    // 20000 x 20000 is over the 2^28-pixel bound at full size but not at 1/2.
    const QByteArray big = WithJpegSize(ReadAll(SeedPath(QStringLiteral("grey.jpg"))), 20000, 20000);
    TGdipImage image = TGdipImage::FromBytes(big);
    ASSERT_TRUE(image.IsValid());
    EXPECT_EQ(image.Width(), 20000);
    // ToBitmap and RotateFlip both need the pixels at full size and so must fail, whereas the
    // small thumbnail below can be made from a reduced decode.
    EXPECT_TRUE(image.ToBitmap(0).Empty());
    EXPECT_NE(image.RotateFlip(1), Ok);
    const TGdipImage thumb = image.GetThumbnailImage(80, 80);
    EXPECT_EQ(thumb.Width(), 80);
}

TEST(GdipImage, OversizedPngIsAFailedDecode)
{
    QByteArray png = pngBytes(solid(4, 4, QImage::Format_RGB888, Qt::red));
    // IHDR width and height: 20000 x 20000, over the bound.
    const char size[8] = {0, 0, 0x4E, 0x20, 0, 0, 0x4E, 0x20};
    std::memcpy(png.data() + 16, size, 8);
    const TGdipImage image = TGdipImage::FromBytes(png);
    EXPECT_FALSE(image.IsValid());
    EXPECT_EQ(image.Width(), 0);
}

QByteArray jpegBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

TEST(GdipImage, DamagedJpegLeavesTheCanvasAsItWas)
{
    // The header is left readable, so the damage shows only once pixels are asked for. From 800 x
    // 600, 1/8 gives exactly 100 x 75. For 300 x 220, 1/4 would give 200 x 150, which is too
    // small, so 1/2 is decoded (400 x 300) and then reduced.
    const QByteArray damaged = WithBrokenHuffmanTable(jpegBytes(solid(800, 600, QImage::Format_RGB32, Qt::red)));
    // Both the straight DCT-scaled decode into the canvas (1/8) and the
    // decode through a scaled copy (1/2, then resampled).
    const struct { int w, h; } canvases[] = {{100, 75}, {300, 220}};
    for (const auto& c : canvases) {
        // A new image for each canvas makes the second size go through its own decode, unaffected
        // by the first failure.
        const TGdipImage image = TGdipImage::FromBytes(damaged);
        ASSERT_TRUE(image.IsValid()) << "the header still reads";
        TBitmap canvas = SolidBitmap(c.w, c.h, {1, 2, 3});
        EXPECT_NE(image.DrawImage(canvas, 0, 0, c.w, c.h), Ok) << c.w;
        EXPECT_EQ(canvas.Width(), c.w);
        EXPECT_EQ(canvas.Height(), c.h);
        // Checking the first and last pixels catches a decode that wrote some rows into the canvas
        // before it failed.
        EXPECT_EQ(PixelAt(canvas, 0, 0), (Rgb{1, 2, 3})) << c.w;
        EXPECT_EQ(PixelAt(canvas, c.h - 1, c.w - 1), (Rgb{1, 2, 3})) << c.w;
    }
}

TEST(GdipImage, DrawImageScalesIntoTheRectangleAndClips)
{
    const TGdipImage red = TGdipImage::FromBitmap(SolidBitmap(4, 4, {255, 0, 0}));
    TBitmap canvas = SolidBitmap(10, 10, {0, 0, 255});
    // The rectangle runs from 6 to 14 but the canvas ends at 9, so the overhang must be cut off
    // without an error. Pixel 5 stays pure blue and pixel 6 is pure red, so the edge is not
    // blended.
    ASSERT_EQ(red.DrawImage(canvas, 6, 6, 8, 8, InterpolationModeBilinear), Ok);
    EXPECT_EQ(PixelAt(canvas, 5, 5), (Rgb{0, 0, 255}));
    EXPECT_EQ(PixelAt(canvas, 6, 6), (Rgb{255, 0, 0}));
    EXPECT_EQ(PixelAt(canvas, 9, 9), (Rgb{255, 0, 0}));
    // The far edges fall at -2.4 + 4.0 = 1.6. Pixel 1 must still come out fully red and pixel 2
    // stay blue, so a fractional edge gives whole pixels and not a mixed colour.
    ASSERT_EQ(red.DrawImage(canvas, -2.4f, -2.4f, 4.0f, 4.0f), Ok);
    EXPECT_EQ(PixelAt(canvas, 1, 1), (Rgb{255, 0, 0}));
    EXPECT_EQ(PixelAt(canvas, 2, 2), (Rgb{0, 0, 255}));
    // Ordered comparisons with NaN are false, so a plain range check could let it through; it has
    // to be refused explicitly.
    EXPECT_EQ(red.DrawImage(canvas, 0.0f, 0.0f, std::numeric_limits<float>::quiet_NaN(), 1.0f), InvalidParameter);
}

TEST(GdipImage, LayersBlendTransparencyOverTheBackground)
{
    TGdipImage layer = TGdipImage::CreateArgb(4, 4);
    ASSERT_EQ(layer.PixelFormat(), PixelFormat32bppARGB);
    // A new layer is fully transparent, so flattening it shows just the background passed in. That
    // colour is laid out as alpha, red, green, blue, which makes 0xFF00000F a blue of 15.
    EXPECT_EQ(PixelAt(layer.ToBitmap(0xFF00000F), 0, 0), (Rgb{0, 0, 15}));
    const TGdipImage green = TGdipImage::FromBitmap(SolidBitmap(2, 2, {0, 255, 0}));
    // The target here is another image with alpha, not a plain bitmap. The 2 x 2 corner becomes
    // opaque green and the rest stays transparent, as the flattened copy and the final canvas both
    // show.
    ASSERT_EQ(green.DrawImage(layer, 0, 0, 2, 2), Ok);
    const TBitmap flat = layer.ToBitmap(0xFFFFFFFF);
    EXPECT_EQ(PixelAt(flat, 0, 0), (Rgb{0, 255, 0}));
    EXPECT_EQ(PixelAt(flat, 3, 3), (Rgb{255, 255, 255}));
    TBitmap canvas = SolidBitmap(4, 4, {9, 9, 9});
    ASSERT_EQ(layer.DrawImage(canvas, 0, 0, 4, 4), Ok);
    EXPECT_EQ(PixelAt(canvas, 3, 3), (Rgb{9, 9, 9}));
    EXPECT_EQ(PixelAt(canvas, 0, 0), (Rgb{0, 255, 0}));
}

TEST(GdipImage, FindEncoderComparesMimeTypesExactly)
{
    QUuid clsid;
    EXPECT_EQ(FindEncoder(QStringLiteral("image/jpeg"), clsid), 1);
    EXPECT_FALSE(clsid.isNull());
    // A failed lookup returns -1 and must leave the caller's clsid as it was, so the value from
    // the successful call is kept for comparison.
    const QUuid kept = clsid;
    EXPECT_EQ(FindEncoder(QStringLiteral("image/JPEG"), clsid), -1);
    EXPECT_EQ(clsid, kept);
    EXPECT_EQ(FindEncoder(QStringLiteral("image/bmp"), clsid), 0);
    EXPECT_EQ(FindEncoder(QStringLiteral("image/gif"), clsid), 2);
    EXPECT_EQ(FindEncoder(QStringLiteral("image/tiff"), clsid), 3);
    EXPECT_EQ(FindEncoder(QStringLiteral("image/png"), clsid), 4);
    EXPECT_EQ(FindEncoder(QStringLiteral("image/webp"), clsid), -1);
}

TEST(GdipImage, EveryEncoderWritesAPictureThatReadsBack)
{
    QTemporaryDir dir;
    const TBitmap source = SolidBitmap(7, 5, {200, 100, 50});
    struct Case {
        const char* mime;
        TGdipImage::TSourceFormat format;
        TGdipPixelFormat pixelFormat;
        int tolerance;
    } cases[] = {
        {"image/bmp", TGdipImage::FormatBmp, PixelFormat24bppRGB, 0},
        {"image/jpeg", TGdipImage::FormatJpeg, PixelFormat24bppRGB, 3},
        {"image/gif", TGdipImage::FormatGif, PixelFormat8bppIndexed, 0},
        {"image/tiff", TGdipImage::FormatTiff, PixelFormat24bppRGB, 0},
        {"image/png", TGdipImage::FormatPng, PixelFormat24bppRGB, 0},
    };
    for (const Case& c : cases) {
        // The name has no extension, so the MIME type alone must choose the encoder and the
        // content alone must identify the file on reading. The same path is reused, so each save
        // also has to replace the previous file completely.
        const QString path = dir.filePath(QStringLiteral("out"));
        ASSERT_EQ(TGdipImage::FromBitmap(source).SaveAs(path, QString::fromLatin1(c.mime)), Ok) << c.mime;
        const TGdipImage back = TGdipImage::FromFile(path);
        ASSERT_EQ(back.SourceFormat(), c.format) << c.mime;
        EXPECT_EQ(back.PixelFormat(), c.pixelFormat) << c.mime;
        // Row 4, column 6 is the last pixel of the 7 x 5 picture, where wrong row padding or a
        // cut-off end would show. With a single colour even the GIF palette is exact, so only JPEG
        // needs a tolerance.
        const Rgb p = PixelAt(back.ToBitmap(0), 4, 6);
        EXPECT_NEAR(p.r, 200, c.tolerance) << c.mime;
        EXPECT_NEAR(p.g, 100, c.tolerance) << c.mime;
        EXPECT_NEAR(p.b, 50, c.tolerance) << c.mime;
    }
    // MIME types are matched by case here too, and an unknown one must be refused before the
    // output file is created.
    EXPECT_EQ(TGdipImage::FromBitmap(source).SaveAs(dir.filePath(QStringLiteral("x")), QStringLiteral("image/PNG")),
              FileNotFound);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x"))));
}

TEST(GdipImage, GifEncoderKeepsManyColoursApproximately)
{
    // 400 noise pixels can hold more colours than the 256 a GIF palette has room for, so the
    // encoder must approximate and only the mean difference is limited.
    const TBitmap noise = NoiseBitmap(20, 20, 3);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    ASSERT_EQ(TGdipImage::FromBitmap(noise).SaveAs(out, QStringLiteral("image/gif")), Ok);
    const TBitmap back = TGdipImage::FromBytes(out.data()).ToBitmap(0);
    EXPECT_LT(MeanDifference(back, noise), 14.0);
}

TEST(GdipImage, DecodesFromAStream)
{
    QByteArray bytes = ReadAll(SeedPath(QStringLiteral("progressive.jpg")));
    // QBuffer works on the array it is given without copying it, so bytes must outlive the stream.
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadOnly);
    const TGdipImage image = TGdipImage::FromStream(stream);
    EXPECT_EQ(image.Width(), 48);
    EXPECT_EQ(image.Height(), 32);
    EXPECT_EQ(image.ToBitmap(0).Width(), 48);
}

TEST(GdipImage, LazilyReadJpegSurvivesTheFileChanging)
{
    // Only the head of a large JPEG is read at first; the rest is read when
    // the pixels are needed. A file replaced meanwhile is a failed decode.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.jpg"));
    // Noise at quality 95 compresses badly, which pushes the file over 256 KiB. The size check
    // below guards this: a smaller file might be read whole at once, and replacing it would then
    // prove nothing.
    TBitmap noise = NoiseBitmap(700, 500, 11);
    ASSERT_TRUE(WriteAll(path, EncodeJpeg(noise, 95)));
    ASSERT_GT(QFileInfo(path).size(), 256 * 1024);
    TGdipImage image = TGdipImage::FromFile(path);
    // The width has to be read before the file is replaced, to show that the header had already
    // been taken in. The old image then stays open but yields no pixels, while a fresh open sees
    // just the four new bytes and is invalid from the start.
    ASSERT_EQ(image.Width(), 700);
    ASSERT_TRUE(WriteAll(path, QByteArray("gone")));
    EXPECT_TRUE(image.ToBitmap(0).Empty());
    TGdipImage again = TGdipImage::FromFile(path);
    EXPECT_FALSE(again.IsValid());
}

} // namespace
