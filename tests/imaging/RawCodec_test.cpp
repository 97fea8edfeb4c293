// The LibRaw wrapper on DNG files made by the tests' own writer: LibRaw
// takes what the writer makes, reads its size, orientation and preview, and
// decodes the sensor data back into the scene; damaged files fail cleanly.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ImagingTestSupport.h"
#include "common/DngWriter.h"
#include "common/TestSupport.h"
#include "imaging/GdipTypes.h"
#include "imaging/RawCodec.h"

namespace {

// The source only points into bytes and leaves FileName unset. The array must outlive each use of
// the source, so callers keep it in a variable or let the temporary live through the one call.
TRawSource memorySource(const QByteArray& bytes)
{
    TRawSource source;
    source.Data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    source.Size = static_cast<std::size_t>(bytes.size());
    return source;
}

// The preview is half the scene's size on each side and has a colour of its own, so a test can
// tell which of the two it was given.
TDngOptions splitDng(TDngPreview preview, int orientation = 1)
{
    TDngOptions o;
    o.Scene = SplitScene(96, 64);
    o.Preview = preview;
    o.PreviewPicture = SolidBitmap(48, 32, {30, 60, 200});
    o.Orientation = orientation;
    return o;
}

// Mean colour of a bitmap's rows [top, bottom).
Rgb meanOf(const TBitmap& b, int top, int bottom)
{
    // Sums in double and truncates the mean to whole levels at the end. The range must hold at
    // least one row, as an empty one would divide by zero.
    double sum[3] = {0, 0, 0};
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < b.Width(); ++x) {
            const Rgb p = PixelAt(b, y, x);
            sum[0] += p.r;
            sum[1] += p.g;
            sum[2] += p.b;
        }
    const double n = double(bottom - top) * b.Width();
    return {static_cast<std::uint8_t>(sum[0] / n), static_cast<std::uint8_t>(sum[1] / n),
            static_cast<std::uint8_t>(sum[2] / n)};
}

TEST(RawCodec, LibRawReadsEveryKindOfFileTheWriterMakes)
{
    struct Case {
        TDngPreview Preview;
        bool HasPreview;
    } cases[] = {
        {TDngPreview::JpegInSubIfd, true},
        {TDngPreview::JpegInIfd0, true},
        {TDngPreview::BitmapInIfd0, true},
        {TDngPreview::None, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Preview));
        const QByteArray dng = WriteDng(splitDng(c.Preview));
        const auto* data = reinterpret_cast<const std::uint8_t*>(dng.constData());
        EXPECT_TRUE(IsRawFile(data, static_cast<std::size_t>(dng.size())));
        TRawInfo info;
        ASSERT_TRUE(ReadRawInfo(memorySource(dng), info));
        EXPECT_EQ(info.Width, 96);
        EXPECT_EQ(info.Height, 64);
        EXPECT_EQ(info.Orientation, 1);
        // A file without a preview has to report a size of zero.
        EXPECT_EQ(info.PreviewWidth, c.HasPreview ? 48 : 0);
        EXPECT_EQ(info.PreviewHeight, c.HasPreview ? 32 : 0);
        EXPECT_EQ(info.Make, QStringLiteral("Mirel"));
        EXPECT_EQ(info.Model, QStringLiteral("Test Camera DNG"));
        EXPECT_NEAR(info.ExposureSeconds, 1.0 / 125, 1e-6);
        EXPECT_NEAR(info.FNumber, 5.6, 1e-3);
        EXPECT_NEAR(info.FocalLength, 50.0, 1e-3);
        EXPECT_NEAR(info.IsoSpeed, 200.0, 1e-3);
    }
}

TEST(RawCodec, DecodeGivesTheSceneBack)
{
    const QByteArray dng = WriteDng(splitDng(TDngPreview::JpegInSubIfd));
    TBitmap full;
    ASSERT_TRUE(DecodeRaw(memorySource(dng), false, MaxDecodePixels, full));
    ASSERT_EQ(full.Width(), 96);
    ASSERT_EQ(full.Height(), 64);
    // Leaves out four rows at each edge and rows 28 to 35 around the middle, where interpolating
    // the sensor data mixes the two colours.
    const Rgb top = meanOf(full, 4, 28);
    const Rgb bottom = meanOf(full, 36, 60);
    // Compares channels with each other by a wide margin instead of exact values, since white
    // balance and colour conversion shift the levels.
    EXPECT_GT(top.r, top.g + 80) << Describe(top);
    EXPECT_GT(top.r, top.b + 80) << Describe(top);
    EXPECT_GT(bottom.b, bottom.r + 40) << Describe(bottom);
    EXPECT_GT(bottom.b, bottom.g + 40) << Describe(bottom);

    TBitmap half;
    // The second argument asks for the half-size decode: 96 × 64 becomes 48 × 32.
    ASSERT_TRUE(DecodeRaw(memorySource(dng), true, MaxDecodePixels, half));
    EXPECT_EQ(half.Width(), 48);
    EXPECT_EQ(half.Height(), 32);
}

TEST(RawCodec, OrientationsComeBackAsTheCameraWroteThem)
{
    // 1 to 8 are all the orientation values Exif defines; 5 to 8 turn the picture on its side,
    // where swapped sizes would show up.
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        TRawInfo info;
        const QByteArray dng = WriteDng(splitDng(TDngPreview::JpegInSubIfd, orientation));
        ASSERT_TRUE(ReadRawInfo(memorySource(dng), info));
        EXPECT_EQ(info.Orientation, orientation);
        // Sizes stay those of the stored data.
        EXPECT_EQ(info.Width, 96);
        EXPECT_EQ(info.Height, 64);
    }
}

TEST(RawCodec, PreviewIsTheEmbeddedPicture)
{
    for (TDngPreview kind : {TDngPreview::JpegInSubIfd, TDngPreview::JpegInIfd0, TDngPreview::BitmapInIfd0}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const QByteArray dng = WriteDng(splitDng(kind));
        TRawPreview preview;
        ASSERT_TRUE(ReadRawPreview(memorySource(dng), MaxDecodePixels, preview));
        // A preview arrives either as JPEG bytes still to be decoded or as a finished bitmap; an
        // empty Jpeg means the second.
        QImage image = preview.Jpeg.isEmpty() ? preview.Bitmap : QImage::fromData(preview.Jpeg);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(48, 32));
        const QRgb p = image.pixel(24, 16);
        // The tolerance of 6 levels allows for JPEG loss on the preview's plain 30, 60, 200.
        EXPECT_NEAR(qRed(p), 30, 6);
        EXPECT_NEAR(qGreen(p), 60, 6);
        EXPECT_NEAR(qBlue(p), 200, 6);
    }
    TRawPreview none;
    EXPECT_FALSE(ReadRawPreview(memorySource(WriteDng(splitDng(TDngPreview::None))), MaxDecodePixels, none));
}

TEST(RawCodec, FileSourceReadsTheFileAndRefusesAnotherOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.dng"));
    const QByteArray dng = WriteDng(splitDng(TDngPreview::JpegInSubIfd, 6));
    ASSERT_TRUE(WriteAll(path, dng));
    // Only the first 1024 bytes are held in memory, so the sensor data for the full decode below
    // has to come from FileName. The copy needs a name because the source points into it.
    const QByteArray head = dng.left(1024);
    TRawSource source = memorySource(head);
    source.FileName = path;
    TRawInfo info;
    ASSERT_TRUE(ReadRawInfo(source, info));
    EXPECT_EQ(info.Orientation, 6);
    TBitmap full;
    EXPECT_TRUE(DecodeRaw(source, false, MaxDecodePixels, full));
    EXPECT_EQ(full.Width(), 96);

    // The file was replaced by another since its head was read.
    ASSERT_TRUE(WriteAll(path, WriteDng(splitDng(TDngPreview::None, 3))));
    // The new file is a sound DNG in its own right, so the refusal comes from its beginning no
    // longer matching the head held in source.
    EXPECT_FALSE(ReadRawInfo(source, info));
}

} // namespace
