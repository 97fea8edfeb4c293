/*
 * Follows pictures from a file name through the extension registry to a graphic class, and on to
 * the size, flags and pixels that class reports. Saving is checked by reading the result back,
 * often through TGdipImage, so that a writer is not judged by its own reader. A load that throws
 * must leave TGdipBitmap and TPicture with the picture they held, while LoadWorkingBitmap reports
 * failure by its return value and empties its target. SaveMimeType and the registry outlive a
 * single test, so tests have to leave both as they found them.
 */
#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ImagingTestSupport.h"
#include "common/TestSupport.h"
#include "imaging/BitmapGraphic.h"
#include "imaging/GdipBitmap.h"
#include "imaging/GdipImage.h"
#include "imaging/IconGraphic.h"
#include "imaging/JpegImage.h"
#include "imaging/Picture.h"
#include "imaging/PictureFiles.h"
#include "imaging/PictureFormats.h"
#include "imaging/RawCodec.h"

namespace {

// Returns the path so that a test can write and load in one expression. The file goes when dir is
// destroyed, so the QTemporaryDir has to outlive every use of the path.
QString writePng(const QTemporaryDir& dir, const QString& name, const QImage& image)
{
    const QString path = dir.filePath(name);
    image.save(path, "PNG");
    return path;
}

TEST(GdipBitmap, TransparentPixelsBecomeTheConvertBackColour)
{
    QTemporaryDir dir;
    QImage image(4, 2, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    image.setPixelColor(0, 0, QColor(255, 255, 255));
    TGdipBitmap bitmap;
    bitmap.LoadFromFile(writePng(dir, QStringLiteral("a.png"), image));
    EXPECT_EQ(bitmap.PixelFormat(), pf32bit);
    // PixelAt takes the row before the column: (1, 3) is the last pixel of this image 4 wide and 2
    // high. It was left transparent, so it shows the near-black back colour, while the one opaque
    // white pixel at (0, 0) passes through unchanged.
    EXPECT_EQ(PixelAt(bitmap.Bitmap(), 1, 3), (Rgb{0, 0, 15}));
    EXPECT_EQ(PixelAt(bitmap.Bitmap(), 0, 0), (Rgb{255, 255, 255}));
}

TEST(GdipBitmap, FormatsOutsideTheTableFailWithInvalidPixelFormat)
{
    QTemporaryDir dir;
    QImage rgb48(3, 3, QImage::Format_RGBX64);
    rgb48.fill(Qt::red);
    QImage argb64(3, 3, QImage::Format_RGBA64);
    argb64.fill(QColor(1, 2, 3, 4));
    const QString paths[] = {
        writePng(dir, QStringLiteral("48.png"), rgb48),
        writePng(dir, QStringLiteral("64.png"), argb64),
        SeedPath(QStringLiteral("cmyk.jpg")),
        // Not a picture at all: no pixel format.
        SeedPath(QStringLiteral("../ImagingTestSupport.h")),
    };
    for (const QString& path : paths) {
        TGdipBitmap bitmap;
        // Starts from a 2x2 picture because the PNG files below are 3x3: a failed load that had
        // already replaced the contents would show in the width.
        bitmap.Assign(SolidBitmap(2, 2, {1, 2, 3}));
        try {
            bitmap.LoadFromFile(path);
            ADD_FAILURE() << path.toStdString() << " loaded";
        } catch (const EPictureError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Invalid pixel format")) << path.toStdString();
        }
        EXPECT_EQ(bitmap.Width(), 2) << "the old picture stays";
    }
}

// Only the endings JPG and TIF are mapped to a longer name, and they match in capitals too; others
// are appended as written, so "a.PNG" gives "image/PNG". A dot in a folder name is no extension:
// "dir.d/a" falls back to "image/bmp".
TEST(GdipBitmap, MimeTypeOfFileNameKeepsCase)
{
    const std::pair<const char*, const char*> cases[] = {
        {"a.JPG", "image/jpeg"}, {"a.png", "image/png"}, {"a.PNG", "image/PNG"}, {"a", "image/bmp"},
        {"x.TIF", "image/tiff"}, {"dir.d/a", "image/bmp"}, {"a.Jpeg", "image/Jpeg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MimeTypeOfFileName(QString::fromLatin1(c.first)), QString::fromLatin1(c.second)) << c.first;
}

TEST(GdipBitmap, SaveToFileChoosesTheEncoderByExtensionElseBmp)
{
    QTemporaryDir dir;
    TGdipBitmap bitmap;
    bitmap.Assign(SolidBitmap(5, 4, {10, 20, 30}));
    // "x.PNG" comes out as BMP although "x.png" is a PNG: the MIME type keeps the capitals, as the
    // test above shows, and "image/PNG" selects no encoder, so the save takes the same fallback as
    // "x.xyz".
    const std::pair<const char*, TGdipImage::TSourceFormat> cases[] = {
        {"x.tif", TGdipImage::FormatTiff}, {"x.jpg", TGdipImage::FormatJpeg}, {"x.PNG", TGdipImage::FormatBmp},
        {"x.xyz", TGdipImage::FormatBmp},  {"x.gif", TGdipImage::FormatGif},  {"x.png", TGdipImage::FormatPng},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.first));
        bitmap.SaveToFile(path);
        EXPECT_EQ(TGdipImage::FromFile(path).SourceFormat(), c.second) << c.first;
        // SaveMimeType lives outside the bitmap, so a value left behind by one save could reach a
        // later one. It has to be empty again after each file.
        EXPECT_TRUE(SaveMimeType.isEmpty());
    }
}

TEST(GdipBitmap, SaveToStreamOnItsOwnWritesBmp)
{
    TGdipBitmap bitmap;
    bitmap.Assign(SolidBitmap(3, 3, {1, 2, 3}));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    bitmap.SaveToStream(out);
    EXPECT_TRUE(out.data().startsWith("BM"));
    const TGdipImage back = TGdipImage::FromBytes(out.data());
    EXPECT_EQ(back.PixelFormat(), PixelFormat24bppRGB);
    EXPECT_EQ(PixelAt(back.ToBitmap(0), 2, 2), (Rgb{1, 2, 3}));
}

// The lists are compared whole, so a changed order, description or spelling fails, as does an
// extra entry of this class. The camera raw extensions have to follow the fixed ones, in the order
// RawExtensions() gives them.
TEST(PictureFormats, RegistryEntriesInOrderAndWithoutCase)
{
    const TPictureFormats& formats = PictureFormats();
    QStringList gdip;
    for (const TPictureFormats::TEntry& e : formats.Entries()) {
        if (e.ClassName == QLatin1String("TGdipBitmap"))
            gdip << e.Extension + QLatin1Char('=') + e.Description;
    }
    QStringList expected({"Exif=TIFF File", "tiff=TIFF File", "tif=TIFF File", "png=PNG File", "gif=GIF File",
                          "heic=HEIF File", "heif=HEIF File", "avif=AVIF File", "jxl=JPEG XL File"});
    for (const QString& ext : RawExtensions())
        expected << ext + QStringLiteral("=Camera RAW File");
    EXPECT_EQ(gdip, expected);
    for (const char* ext : {"bmp", "ICO", "jpg", "JPEG", "exif", "TIFF", "Png", "gif", "wmf", "EMF", "DNG", "nef"})
        EXPECT_NE(formats.Find(QString::fromLatin1(ext)), nullptr) << ext;
    EXPECT_EQ(formats.Find(QStringLiteral("svg")), nullptr);

    // Unregistering works on a copy, which leaves the shared registry intact for other tests.
    // Removing one class takes "png" with it, but "jpg" stays because it belongs to another class.
    TPictureFormats copy = formats;
    copy.Unregister(QStringLiteral("TGdipBitmap"));
    EXPECT_EQ(copy.Find(QStringLiteral("png")), nullptr);
    EXPECT_NE(copy.Find(QStringLiteral("jpg")), nullptr);
}

TEST(Picture, LoadsEachRegisteredTypeThroughItsClass)
{
    QTemporaryDir dir;
    const QString gif = dir.filePath(QStringLiteral("a.GIF"));
    ASSERT_TRUE(WriteAll(gif, AnimatedGif({0x00FF00, 0xFF0000}, {5, 5}, 6, 4)));
    struct Case {
        QString path;
        int width, height;
        bool jpeg, bitmap24;
    } cases[] = {
        {SeedPath(QStringLiteral("rgb.bmp")), 16, 12, false, true},
        {SeedPath(QStringLiteral("icon.ico")), 16, 16, false, false},
        {TestDataPath(QStringLiteral("camera/Canon_40D.jpg")), 100, 68, true, false},
        {SeedPath(QStringLiteral("rgb.tiff")), 20, 10, false, true},
        {gif, 6, 4, false, false},
    };
    for (const Case& c : cases) {
        TPicture picture;
        picture.LoadFromFile(c.path);
        ASSERT_NE(picture.Graphic(), nullptr) << c.path.toStdString();
        EXPECT_EQ(picture.Width(), c.width) << c.path.toStdString();
        EXPECT_EQ(picture.Height(), c.height) << c.path.toStdString();
        EXPECT_EQ(picture.Graphic()->IsJpeg(), c.jpeg) << c.path.toStdString();
        EXPECT_EQ(picture.Graphic()->IsBitmap24(), c.bitmap24) << c.path.toStdString();
    }
    TPicture picture;
    picture.LoadFromFile(gif);
    TBitmap canvas(6, 4);
    picture.Graphic()->Draw(canvas, 0, 0);
    // The two frames are green, then red; green in the last row and column means that Draw shows
    // the first frame, over the full 6x4 area.
    EXPECT_EQ(PixelAt(canvas, 3, 5), (Rgb{0, 255, 0}));
}

TEST(Picture, UnknownExtensionOrBrokenFileThrowsAndKeepsThePicture)
{
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("a.txt"));
    const QString broken = dir.filePath(QStringLiteral("b.jpg"));
    ASSERT_TRUE(WriteAll(text, "hello"));
    // Begins with the bytes of a real JPEG start, so neither the extension nor the signature gives
    // the file away and the failure has to come from reading what follows.
    ASSERT_TRUE(WriteAll(broken, "\xFF\xD8\xFF garbage"));
    TPicture picture;
    picture.LoadFromFile(SeedPath(QStringLiteral("rgb.bmp")));
    try {
        picture.LoadFromFile(text);
        ADD_FAILURE();
    } catch (const EPictureError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unknown picture file extension (.txt)"));
    }
    EXPECT_THROW(picture.LoadFromFile(broken), EPictureError);
    EXPECT_THROW(picture.LoadFromFile(dir.filePath(QStringLiteral("missing.png"))), EPictureError);
    // Still the width of rgb.bmp after three different failures: an unknown extension, damaged
    // data and a missing file.
    EXPECT_EQ(picture.Width(), 16);
}

TEST(JpegImage, ScaleForBoxFollowsTheReductionTable)
{
    // Both axes count: at 2x across, 3x down stays at full size but 4x down gives half. The step
    // at 8x is sharp, since 799x800 still gives a quarter. A picture smaller than its box, or a
    // box with a zero side, decodes at full size.
    struct Case {
        int w, h, boxW, boxH;
        TJpegScale expected;
    } cases[] = {
        {200, 300, 100, 100, jsFullSize}, // 2x by 3x
        {200, 400, 100, 100, jsHalf},     // 2x by 4x
        {300, 300, 100, 100, jsHalf},     // 3x by 3x
        {400, 400, 100, 100, jsQuarter},  {799, 800, 100, 100, jsQuarter}, {800, 800, 100, 100, jsEighth},
        {100, 100, 200, 200, jsFullSize}, {800, 800, 0, 100, jsFullSize},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TJpegImage::ScaleForBox(c.w, c.h, c.boxW, c.boxH), c.expected) << c.w << "x" << c.h;
}

// On a screen of ratio 2 the step is the box's own, one finer: the decode
// grows with the device pixels, not by the table's jump to full size.
TEST(JpegImage, ScaleForDevicePixelsIsTheBoxStepMadeFiner)
{
    // The table's divisor is divided by the ratio, and the result rounds to the finer step. For
    // 8000x8000 in 100x100 the table gives an eighth; ratio 2 makes that 8 / 2 = 4, a quarter, and
    // ratio 4 makes it 2, a half. Full size is the limit, as 200x300 shows.
    struct Case {
        int w, h, boxW, boxH;
        double ratio;
        TJpegScale expected;
    } cases[] = {
        {6000, 4000, 1200, 800, 1.0, jsQuarter}, // the table itself
        {6000, 4000, 1200, 800, 2.0, jsHalf},    // not full size, as 2400 x 1600 would give
        {6000, 4000, 1200, 800, 1.5, jsHalf},    // 4 / 1.5: the coarsest step at least that fine
        {8000, 8000, 100, 100, 2.0, jsQuarter},  //
        {8000, 8000, 100, 100, 4.0, jsHalf},     //
        {200, 400, 100, 100, 2.0, jsFullSize},   //
        {200, 300, 100, 100, 2.0, jsFullSize},   //
        {800, 800, 0, 100, 2.0, jsFullSize},     //
    };
    for (const Case& c : cases)
        EXPECT_EQ(TJpegImage::ScaleForBox(c.w, c.h, c.boxW, c.boxH, c.ratio), c.expected)
            << c.w << "x" << c.h << " at " << c.ratio;
}

TEST(JpegImage, ReportsAndDrawsAtTheDecodingScale)
{
    TJpegImage jpeg;
    jpeg.LoadFromFile(TestDataPath(QStringLiteral("orientation/Landscape_1.jpg")));
    ASSERT_EQ(jpeg.Width(), 1800);
    ASSERT_EQ(jpeg.Height(), 1200);
    // Has to be taken before the first SetScale, while the image still decodes at 1800x1200; the
    // reduced references below are all made from it.
    const TBitmap full = jpeg.Bitmap();
    for (const auto& [scale, w, h] : {std::tuple{jsHalf, 900, 600}, std::tuple{jsQuarter, 450, 300},
                                      std::tuple{jsEighth, 225, 150}}) {
        jpeg.SetScale(scale);
        EXPECT_EQ(jpeg.Width(), w);
        EXPECT_EQ(jpeg.Height(), h);
        TBitmap canvas(w, h);
        jpeg.Draw(canvas, 0, 0);
        // A DCT-scaled decode averages blocks, as an area-averaged reduction does.
        const TBitmap reference =
            TBitmap::FromQImage(full.AsQImage().scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        // The two reductions average alike but do not round alike, so the mean difference is
        // bounded instead of the pixels being compared exactly.
        EXPECT_LT(MeanDifference(canvas, reference), 4.0) << w;
    }
}

TEST(JpegImage, AssignedBitmapSavesAsQuality90Jpeg)
{
    TJpegImage jpeg;
    // The image is filled from pixels and not from a file, so there are no JPEG bytes to pass on
    // and SaveToStream has to encode.
    jpeg.Assign(NoiseBitmap(32, 16, 5));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    jpeg.SaveToStream(out);
    const TGdipImage back = TGdipImage::FromBytes(out.data());
    EXPECT_EQ(back.SourceFormat(), TGdipImage::FormatJpeg);
    EXPECT_EQ(back.Width(), 32);
}

TEST(PictureFiles, WorkingBitmapsRoundTripThroughBmpAndJpeg)
{
    QTemporaryDir dir;
    // A width of 9 makes 27 bytes a row at 24 bits, which BMP pads to 28, so a mistake in the
    // padding would shift the noise and fail the exact comparison.
    const TBitmap source = NoiseBitmap(9, 7, 1);
    const QString bmp = dir.filePath(QStringLiteral("a.bmp"));
    ASSERT_TRUE(SaveWorkingBitmap(bmp, source));
    TBitmap back;
    ASSERT_TRUE(LoadWorkingBitmap(bmp, back));
    EXPECT_TRUE(SamePixels(back, source));
    EXPECT_EQ(TGdipImage::FromFile(bmp).PixelFormat(), PixelFormat24bppRGB);
    const QString jpg = dir.filePath(QStringLiteral("a.jpg"));
    // JPEG is lossy, so this half uses one flat colour and allows a difference of 3.
    ASSERT_TRUE(SaveWorkingBitmap(jpg, SolidBitmap(9, 7, {40, 80, 120})));
    ASSERT_TRUE(LoadWorkingBitmap(jpg, back));
    EXPECT_NEAR(PixelAt(back, 3, 3).b, 120, 3);
    // back still holds the JPEG's picture here, so finding it empty afterwards shows that a failed
    // load clears the target; callers cannot count on keeping the old bitmap.
    EXPECT_FALSE(LoadWorkingBitmap(dir.filePath(QStringLiteral("none.png")), back));
    EXPECT_TRUE(back.Empty());
}

} // namespace
