// Camera RAW files through the imaging layer, on DNG files of the tests'
// writer: recognised by content, thumbnails from the embedded preview (the
// sensor data left unread), a half-size decode without one, the RAW's own
// orientation, its EXIF fields, the picture class's full decode, drawing
// into a box, and damaged files that fail cleanly.
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ImagingTestSupport.h"
#include "common/DngWriter.h"
#include "common/TestSupport.h"
#include "imaging/ExifProperties.h"
#include "imaging/GdipImage.h"
#include "imaging/Picture.h"
#include "imaging/RawCodec.h"
#include "imaging/ThumbnailMaker.h"

namespace {

constexpr Rgb PreviewBlue {30, 60, 200};

class RawFiles : public ::testing::Test {
protected:
    // A DNG of the split scene (red top, blue bottom) with a preview.
    QString Write(const QString& name, TDngPreview preview, int orientation = 1, const TBitmap& previewPicture = {})
    {
        TDngOptions o;
        o.Scene = SplitScene(96, 64);
        o.Preview = preview;
        o.PreviewPicture = previewPicture.Empty() ? SolidBitmap(48, 32, PreviewBlue) : previewPicture;
        o.Orientation = orientation;
        return Write(name, o);
    }
    QString Write(const QString& name, const TDngOptions& options)
    {
        const QString path = Dir.filePath(name);
        EXPECT_TRUE(WriteDngFile(path, options));
        return path;
    }

    QTemporaryDir Dir;
};

QImage rgb(const QImage& image)
{
    return image.convertToFormat(QImage::Format_RGB32);
}

// Mean colour of a rectangle of an image.
Rgb meanOf(const QImage& source, QRect area)
{
    const QImage image = rgb(source);
    double sum[3] = {0, 0, 0};
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            sum[0] += qRed(p);
            sum[1] += qGreen(p);
            sum[2] += qBlue(p);
        }
    const double n = double(area.width()) * area.height();
    return {static_cast<std::uint8_t>(sum[0] / n), static_cast<std::uint8_t>(sum[1] / n),
            static_cast<std::uint8_t>(sum[2] / n)};
}

bool near(Rgb a, Rgb b, int tolerance = 12)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

bool reddish(Rgb c)
{
    return c.r > c.g + 60 && c.r > c.b + 60;
}

bool bluish(Rgb c)
{
    return c.b > c.r + 40 && c.b > c.g + 40;
}

} // namespace

TEST_F(RawFiles, OpenAsAPictureOfTheSensorsSize)
{
    const TGdipImage image = TGdipImage::FromFile(Write(QStringLiteral("a.dng"), TDngPreview::JpegInSubIfd));
    ASSERT_TRUE(image.IsValid());
    EXPECT_EQ(image.SourceFormat(), TGdipImage::FormatRaw);
    EXPECT_EQ(image.Width(), 96);
    EXPECT_EQ(image.Height(), 64);
    EXPECT_EQ(image.PixelFormat(), PixelFormat24bppRGB);
    EXPECT_EQ(image.FrameCount(), 1u);
    EXPECT_EQ(image.HorizontalResolution(), 96.0f);
    // Found by content: the name does not matter.
    const TGdipImage renamed = TGdipImage::FromFile(Write(QStringLiteral("a.jpg"), TDngPreview::None));
    EXPECT_EQ(renamed.SourceFormat(), TGdipImage::FormatRaw);
    const TGdipImage inMemory = TGdipImage::FromBytes(ReadAll(Dir.filePath(QStringLiteral("a.dng"))));
    EXPECT_EQ(inMemory.SourceFormat(), TGdipImage::FormatRaw);
    EXPECT_EQ(inMemory.Width(), 96);
}

TEST_F(RawFiles, OtherPicturesAreNotTakenForRawFiles)
{
    for (const char* file : {"camera/Canon_40D.jpg", "orientation/Landscape_1.jpg"}) {
        const QByteArray bytes = ReadAll(TestDataPath(QString::fromLatin1(file)));
        EXPECT_FALSE(IsRawFile(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())))
            << file;
    }
    const QDir tiffs(TestDataPath(QStringLiteral("tiff")));
    for (const QString& name : tiffs.entryList({QStringLiteral("*.tif"), QStringLiteral("*.tiff")}, QDir::Files)) {
        const QByteArray bytes = ReadAll(tiffs.filePath(name));
        EXPECT_FALSE(IsRawFile(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())))
            << name.toStdString();
    }
}

TEST_F(RawFiles, RawExtensionsAreKnownInAnyCase)
{
    const struct { const char* name; bool raw; } cases[] = {
        {"a.dng", true}, {"a.CR2", true}, {"b.Nef", true}, {"c.arw", true}, {"d.raf", true}, {"e.orf", true},
        {"f.rw2", true}, {"g.cr3", true}, {"h.raw", true}, {"i.x3f", false}, {"j.jpg", false}, {"dng", false},
        {"k.tif", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsRawFileName(QString::fromLatin1(c.name)), c.raw) << c.name;
    EXPECT_EQ(RawExtensions().size(), 22);
}

TEST_F(RawFiles, ThumbnailComesFromTheEmbeddedPreview)
{
    for (TDngPreview kind : {TDngPreview::JpegInSubIfd, TDngPreview::JpegInIfd0, TDngPreview::BitmapInIfd0}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const TThumbnailResult r = MakeThumbnail(Write(QStringLiteral("p.dng"), kind), 80, 67);
        ASSERT_TRUE(r.Decoded);
        EXPECT_EQ(r.Thumbnail.size(), QSize(80, 53));
        EXPECT_TRUE(near(meanOf(r.Thumbnail, r.Thumbnail.rect()), PreviewBlue)) << Describe(meanOf(r.Thumbnail, r.Thumbnail.rect()));
    }
}

// The sensor data is never read for a thumbnail when there is a preview: a
// file cut short after its preview still gives its thumbnail.
TEST_F(RawFiles, ThumbnailNeedsNoSensorData)
{
    QByteArray dng = ReadAll(Write(QStringLiteral("whole.dng"), TDngPreview::JpegInSubIfd));
    const QString cut = Dir.filePath(QStringLiteral("cut.dng"));
    ASSERT_TRUE(WriteAll(cut, dng.left(dng.size() - 96 * 64)));
    const TThumbnailResult r = MakeThumbnail(cut, 80, 67);
    ASSERT_TRUE(r.Decoded);
    EXPECT_TRUE(near(meanOf(r.Thumbnail, r.Thumbnail.rect()), PreviewBlue));
    // The picture itself cannot be decoded from it.
    EXPECT_TRUE(TGdipImage::FromFile(cut).ToBitmap(0xFF000000).Empty());
}

TEST_F(RawFiles, ThumbnailWithoutPreviewIsTheSensorDataAtHalfSize)
{
    const TThumbnailResult r = MakeThumbnail(Write(QStringLiteral("bare.dng"), TDngPreview::None), 80, 67);
    ASSERT_TRUE(r.Decoded);
    ASSERT_EQ(r.Thumbnail.size(), QSize(80, 53));
    EXPECT_TRUE(reddish(meanOf(r.Thumbnail, QRect(0, 2, 80, 20)))) << Describe(meanOf(r.Thumbnail, QRect(0, 2, 80, 20)));
    EXPECT_TRUE(bluish(meanOf(r.Thumbnail, QRect(0, 32, 80, 19)))) << Describe(meanOf(r.Thumbnail, QRect(0, 32, 80, 19)));
}

// The preview is stored as the sensor lies; the RAW's orientation turns the
// thumbnail upright, the red top of the scene landing where it belongs.
TEST_F(RawFiles, ThumbnailIsTurnedByTheRawsOrientation)
{
    const struct {
        int orientation;
        QSize size;
        QRect red;
    } cases[] = {
        {1, {80, 53}, {0, 0, 80, 20}},  // top
        {3, {80, 53}, {0, 33, 80, 20}}, // bottom
        {6, {45, 67}, {25, 0, 20, 67}}, // right
        {8, {45, 67}, {0, 0, 20, 67}},  // left
    };
    const TBitmap preview = SplitScene(96, 64);
    for (TDngPreview kind : {TDngPreview::JpegInSubIfd, TDngPreview::None}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << " preview " << static_cast<int>(kind));
            const TThumbnailResult r = MakeThumbnail(Write(QStringLiteral("o.dng"), kind, c.orientation, preview), 80, 67);
            ASSERT_TRUE(r.Decoded);
            EXPECT_EQ(r.Exif.Orientation, c.orientation);
            EXPECT_EQ(r.Thumbnail.size(), c.size);
            EXPECT_TRUE(reddish(meanOf(r.Thumbnail, c.red))) << Describe(meanOf(r.Thumbnail, c.red));
        }
    }
}

TEST_F(RawFiles, ExifFieldsOfTheShot)
{
    const TThumbnailResult r = MakeThumbnail(Write(QStringLiteral("e.dng"), TDngPreview::JpegInSubIfd, 8), 80, 67);
    ASSERT_TRUE(r.Decoded);
    EXPECT_EQ(r.ImageInfo, QStringLiteral("96X64*16M"));
    EXPECT_TRUE(r.Exif.HasExifInfo);
    // The preview serves instead of an EXIF thumbnail, in its own shape.
    EXPECT_FALSE(r.Exif.HasThumbData);
    EXPECT_EQ(r.Exif.EquipMake, QStringLiteral("Mirel"));
    EXPECT_EQ(r.Exif.EquipModel, QStringLiteral("Test Camera DNG"));
    EXPECT_EQ(r.Exif.ExposureTime, QStringLiteral("1/125"));
    EXPECT_EQ(r.Exif.FocalLength, QStringLiteral("50"));
    EXPECT_EQ(r.Exif.DTOrigin, QStringLiteral("2024-05-06 07:08:09"));
    EXPECT_EQ(r.Exif.Orientation, 8);
}

TEST_F(RawFiles, PictureClassDecodesTheSensorData)
{
    TPicture picture;
    picture.LoadFromFile(Write(QStringLiteral("c.dng"), TDngPreview::JpegInSubIfd));
    ASSERT_NE(picture.Graphic(), nullptr);
    ASSERT_EQ(picture.Width(), 96);
    ASSERT_EQ(picture.Height(), 64);
    TBitmap canvas(96, 64);
    picture.Graphic()->Draw(canvas, 0, 0);
    const QImage shown = canvas.AsQImage();
    EXPECT_TRUE(reddish(meanOf(shown, QRect(0, 4, 96, 24))));
    EXPECT_TRUE(bluish(meanOf(shown, QRect(0, 36, 96, 24))));
}

// Drawn into a box, the cheapest source that covers it serves: the preview,
// else the half-size decode, else the full one.
TEST_F(RawFiles, DrawingIntoABoxTakesTheCheapestSourceThatCoversIt)
{
    const QString path = Write(QStringLiteral("d.dng"), TDngPreview::JpegInSubIfd);
    const struct {
        QSize box;
        bool preview;
    } cases[] = {{{40, 26}, true}, {{48, 32}, true}, {{60, 40}, false}, {{96, 64}, false}, {{192, 128}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.box.width() << "x" << c.box.height());
        const TGdipImage image = TGdipImage::FromFile(path);
        TBitmap box(c.box.width(), c.box.height());
        ASSERT_EQ(image.DrawImage(box, 0, 0, box.Width(), box.Height()), Ok);
        const QImage shown = box.AsQImage();
        const Rgb top = meanOf(shown, QRect(0, 0, box.Width(), box.Height() / 3));
        if (c.preview)
            EXPECT_TRUE(near(top, PreviewBlue)) << Describe(top);
        else
            EXPECT_TRUE(reddish(top)) << Describe(top);
    }
}

// Cut anywhere, a RAW file fails as a picture that cannot be decoded, never
// worse; what is whole of it still serves. A small file is read whole, a
// large one through its own descriptor as the decoders go.
TEST_F(RawFiles, FilesCutShortFailCleanly)
{
    for (const QSize scene : {QSize(96, 64), QSize(800, 720)}) {
        TDngOptions o;
        o.Scene = SplitScene(scene.width(), scene.height());
        o.Preview = TDngPreview::JpegInSubIfd;
        o.PreviewPicture = SolidBitmap(scene.width() / 2, scene.height() / 2, PreviewBlue);
        const QByteArray dng = ReadAll(Write(QStringLiteral("whole.dng"), o));
        const qsizetype sensorAt = dng.size() - scene.width() * scene.height() * 2;
        // Thumbnail -1: a preview cut short decodes as far as its data goes,
        // as any JPEG does, or not at all.
        const struct {
            qsizetype length;
            bool opens;
            int thumbnail;
        } cases[] = {
            {12, false, 0},                                    // inside the first directory
            {30, false, 0},                                    // directories cut
            {sensorAt - 200, true, -1},                        // inside the preview
            {sensorAt + 100, true, 1},                         // at the start of the sensor data
            {sensorAt + (dng.size() - sensorAt) / 2, true, 1}, // half of it
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << scene.width() << "x" << scene.height() << " cut at " << c.length);
            const QString path = Dir.filePath(QStringLiteral("cut.dng"));
            ASSERT_TRUE(WriteAll(path, dng.left(c.length)));
            const TGdipImage image = TGdipImage::FromFile(path);
            EXPECT_EQ(image.IsValid(), c.opens);
            EXPECT_TRUE(image.ToBitmap(0xFF000000).Empty());
            const TThumbnailResult r = MakeThumbnail(path, 80, 67);
            if (c.thumbnail >= 0) {
                EXPECT_EQ(r.Decoded, c.thumbnail == 1);
            }
            TPicture picture;
            EXPECT_THROW(picture.LoadFromFile(path), std::exception);
        }
    }
}

// A directory declaring more pixels than any decode may make is refused
// before anything is sized from it.
TEST_F(RawFiles, DeclaredSizeAboveTheBoundIsRefused)
{
    const struct { int w, h; } sizes[] = {{65535, 65535}, {20000, 14000}, {1 << 30, 2}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(testing::Message() << s.w << "x" << s.h);
        TDngOptions o;
        o.Scene = SplitScene(96, 64);
        o.Preview = TDngPreview::None;
        o.DeclaredWidth = s.w;
        o.DeclaredHeight = s.h;
        const QString path = Write(QStringLiteral("huge.dng"), o);
        const TGdipImage image = TGdipImage::FromFile(path);
        EXPECT_TRUE(image.ToBitmap(0xFF000000).Empty());
        EXPECT_FALSE(MakeThumbnail(path, 80, 67).Decoded);
    }
}
