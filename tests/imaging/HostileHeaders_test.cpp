// Crafted files whose headers declare far more pixels than their bytes hold
// (tests/data/hostile, written by make.py there): they are refused from the
// headers, before any buffer of the declared size exists. Their cost in
// memory and time is measured by bench/hostile_files.cpp.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ImagingTestSupport.h"
#include "common/TestSupport.h"
#include "imaging/GdipImage.h"
#include "imaging/ImageHeaders.h"
#include "imaging/JpegCodec.h"
#include "imaging/Picture.h"
#include "imaging/ThumbnailMaker.h"

namespace {

QByteArray hostile(const char* name)
{
    return ReadAll(TestDataPath(QStringLiteral("hostile/") + QLatin1String(name)));
}

const std::uint8_t* bytesOf(const QByteArray& bytes)
{
    return reinterpret_cast<const std::uint8_t*>(bytes.constData());
}

} // namespace

TEST(HostileHeaders, DeclaredSizesTheBytesCannotFillAreRefused)
{
    const char* const names[] = {
        "text-chunk-2gb.png",      // a chunk running 2 GB past the end before any image data
        "truncated-32bit-16384.bmp", // 1 GB of rows declared, 16 bytes there
        "truncated-8x8.bmp",       // two rows of eight
        "offset-past-end.bmp",     // all rows there, the pixel offset beyond them
        "screen-65535.gif",        // a 4-gigapixel screen around one pixel
        "header-only-16384.tif",   // an uncompressed strip that is not there
        "canvas-16384.webp",       // a canvas and nothing else
        "declared-65500.jpg",      // 100 million blocks in 185 bytes
    };
    QTemporaryDir dir;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const QByteArray bytes = hostile(name);
        ASSERT_FALSE(bytes.isEmpty());
        const TGdipImage image = TGdipImage::FromBytes(bytes);
        EXPECT_FALSE(image.IsValid());
        EXPECT_EQ(image.Width(), 0);
        EXPECT_TRUE(image.ToBitmap(0).Empty());
        const QString path = dir.filePath(QLatin1String(name));
        ASSERT_TRUE(WriteAll(path, bytes));
        EXPECT_FALSE(TGdipImage::FromFile(path).IsValid());
        const TThumbnailResult thumb = MakeThumbnail(path, 80, 67);
        EXPECT_FALSE(thumb.Decoded);
        EXPECT_EQ(thumb.ImageInfo, QStringLiteral("0X0*??"));
    }
}

TEST(HostileHeaders, HeaderReaderMarksDataShortOnlyWhereTheBytesRunOut)
{
    const struct {
        const char* name;
        bool dataShort;
    } cases[] = {
        {"text-chunk-2gb.png", true},   {"truncated-32bit-16384.bmp", true}, {"truncated-8x8.bmp", true},
        {"offset-past-end.bmp", true},  {"header-only-16384.tif", true},    {"canvas-16384.webp", true},
        {"bad-data-16384.png", false},
    };
    for (const auto& c : cases) {
        const QByteArray bytes = hostile(c.name);
        TImageHeaderInfo info;
        ASSERT_TRUE(ReadImageHeader(bytesOf(bytes), static_cast<std::size_t>(bytes.size()), info)) << c.name;
        EXPECT_EQ(info.DataShort, c.dataShort) << c.name;
    }
    for (const char* seed : {"rgb.bmp", "alpha.png", "palette.png", "anim.gif", "rgb.tiff", "lossy.webp", "icon.ico"}) {
        const QByteArray bytes = ReadAll(SeedPath(QLatin1String(seed)));
        TImageHeaderInfo info;
        ASSERT_TRUE(ReadImageHeader(bytesOf(bytes), static_cast<std::size_t>(bytes.size()), info)) << seed;
        EXPECT_FALSE(info.DataShort) << seed << ": a whole real file";
    }
}

TEST(HostileHeaders, JpegBlocksAreWeighedAgainstTheFileSize)
{
    const QByteArray real = ReadAll(SeedPath(QStringLiteral("grey.jpg")));
    TJpegHeader header;
    ASSERT_TRUE(ReadJpegHeader(bytesOf(real), static_cast<std::size_t>(real.size()), header));
    EXPECT_GT(header.Blocks, 0u);
    EXPECT_TRUE(JpegDataCanFill(header, static_cast<std::uint64_t>(real.size())));
    const QByteArray declared = hostile("declared-65500.jpg");
    ASSERT_TRUE(ReadJpegHeader(bytesOf(declared), static_cast<std::size_t>(declared.size()), header));
    EXPECT_EQ(header.Width, 65500);
    EXPECT_EQ(header.Blocks, 8188ull * 8188ull);
    EXPECT_FALSE(JpegDataCanFill(header, static_cast<std::uint64_t>(declared.size())));
    // A bit a block: the same header with 8 MB behind it could be real.
    EXPECT_TRUE(JpegDataCanFill(header, 8188ull * 8188ull / 8));
    // The picture class refuses it as well.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("declared.jpg"));
    ASSERT_TRUE(WriteAll(path, declared));
    TPicture picture;
    EXPECT_THROW(picture.LoadFromFile(path), EPictureError);
}

TEST(HostileHeaders, PropertiesComeFromTheHeadersWithoutDecodingThePixels)
{
    // Image data that is not deflate at all: only a pixel decode finds out.
    const TGdipImage image = TGdipImage::FromBytes(hostile("bad-data-16384.png"));
    ASSERT_TRUE(image.IsValid());
    EXPECT_EQ(image.Width(), 16384);
    EXPECT_EQ(image.Height(), 16384);
    EXPECT_EQ(image.PixelFormat(), PixelFormat1bppIndexed);
    EXPECT_EQ(image.FrameCount(), 1u);
    // A thumbnail's source is held far below the display bound: not even
    // tried at this size.
    EXPECT_FALSE(image.GetThumbnailImage(80, 80).IsValid());
    EXPECT_TRUE(image.ToBitmap(0).Empty());
}

TEST(HostileHeaders, ThumbnailSourcesAreHeldToTheLowerBound)
{
    // 8192 x 8192 at an eighth is 1024 x 1024: fine for a thumbnail. Declared
    // at 65500 x 65500 the eighth alone is 67 million pixels.
    const QByteArray real = EncodeJpeg(NoiseBitmap(64, 64, 5), 90);
    for (const auto& c : {std::pair<int, bool>{8192, true}, std::pair<int, bool>{65500, false}}) {
        QByteArray bytes = WithJpegSize(real, c.first, c.first) + QByteArray(16 << 20, '\0');
        const TGdipImage image = TGdipImage::FromBytes(bytes);
        ASSERT_TRUE(image.IsValid()) << c.first;
        EXPECT_EQ(image.GetThumbnailImage(80, 80).IsValid(), c.second) << c.first;
    }
}
