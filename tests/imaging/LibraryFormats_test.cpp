// HEIC, AVIF and JPEG XL pictures, made from the camera pictures by the
// Debian encoders when the tests start.
#include <map>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ImagingTestSupport.h"
#include "common/TestSupport.h"
#include "imaging/ExifProperties.h"
#include "imaging/GdipImage.h"
#include "imaging/GdipImageData.h"
#include "imaging/LibraryFormats.h"
#include "imaging/Picture.h"
#include "imaging/PictureFiles.h"
#include "imaging/PictureFormats.h"
#include "imaging/ThumbnailMaker.h"

namespace {

bool run(const QString& program, const QStringList& args)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAll().toStdString();
        return false;
    }
    return true;
}

// Encodes source into the temporary folder as name (by its extension).
QString encode(const QTemporaryDir& dir, const QString& source, const QString& name, const QStringList& extra = {})
{
    const QString out = dir.filePath(name);
    if (name.endsWith(QLatin1String(".heic")))
        run(QStringLiteral("heif-enc"), QStringList{QStringLiteral("-q"), QStringLiteral("90")} + extra +
                                             QStringList{QStringLiteral("-o"), out, source});
    else if (name.endsWith(QLatin1String(".avif")))
        run(QStringLiteral("avifenc"), QStringList{QStringLiteral("-s"), QStringLiteral("10"), QStringLiteral("--min"),
                                                   QStringLiteral("0"), QStringLiteral("--max"), QStringLiteral("10"),
                                                   source, out});
    else
        run(QStringLiteral("cjxl"), {source, out});
    return out;
}

class LibraryFormats : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Dir = new QTemporaryDir();
        const QString camera = TestDataPath(QStringLiteral("camera/Canon_PowerShot_S40.jpg"));
        // A camera picture marked to be shown after a quarter turn clockwise.
        const QString turned = Dir->filePath(QStringLiteral("turned.jpg"));
        run(QStringLiteral("exiftool"), {QStringLiteral("-q"), QStringLiteral("-n"), QStringLiteral("-Orientation=6"),
                                         QStringLiteral("-o"), turned,
                                         TestDataPath(QStringLiteral("camera/Canon_40D.jpg"))});
        for (const char* ext : {"heic", "avif", "jxl"}) {
            const QString e = QString::fromLatin1(ext);
            encode(*Dir, camera, QStringLiteral("camera.") + e);
            encode(*Dir, turned, QStringLiteral("turned.") + e);
        }
        encode(*Dir, camera, QStringLiteral("thumbed.heic"), {QStringLiteral("-t"), QStringLiteral("96")});
    }
    static void TearDownTestSuite()
    {
        delete Dir;
        Dir = nullptr;
    }
    static QString Path(const QString& name) { return Dir->filePath(name); }

    static QTemporaryDir* Dir;
};

QTemporaryDir* LibraryFormats::Dir = nullptr;

struct TFormatCase {
    const char* Ext;
    TGdipImage::TSourceFormat Format;
};
const TFormatCase Formats[] = {
    {"heic", TGdipImage::FormatHeif},
    {"avif", TGdipImage::FormatHeif},
    {"jxl", TGdipImage::FormatJxl},
};

TEST_F(LibraryFormats, DecodeToTheSourcesSizeAndPixels)
{
    TBitmap source;
    ASSERT_TRUE(LoadWorkingBitmap(TestDataPath(QStringLiteral("camera/Canon_PowerShot_S40.jpg")), source));
    for (const TFormatCase& c : Formats) {
        SCOPED_TRACE(c.Ext);
        const TGdipImage image = TGdipImage::FromFile(Path(QStringLiteral("camera.") + c.Ext));
        ASSERT_TRUE(image.IsValid());
        EXPECT_EQ(image.SourceFormat(), c.Format);
        EXPECT_EQ(image.Width(), 480);
        EXPECT_EQ(image.Height(), 360);
        EXPECT_EQ(image.PixelFormat(), PixelFormat24bppRGB);
        EXPECT_EQ(image.FrameCount(), 1u);
        EXPECT_EQ(image.HorizontalResolution(), 96.0f);
        const TBitmap pixels = image.ToBitmap(0xFF000000);
        EXPECT_LT(MeanDifference(pixels, source), 6.0);
    }
}

TEST_F(LibraryFormats, OrientationSixShowsUprightOnce)
{
    TBitmap stored;
    ASSERT_TRUE(LoadWorkingBitmap(Path(QStringLiteral("turned.jpg")), stored));
    TGdipImage turnedSource = TGdipImage::FromBitmap(stored);
    ASSERT_EQ(turnedSource.RotateFlip(Rotate90FlipNone), Ok);
    const TBitmap upright = turnedSource.ToBitmap(0xFF000000);
    // AVIF: the encoder turns the picture in the container, and the EXIF
    // orientation beside it must then read 1.
    const struct {
        const char* Ext;
        int Orientation;
    } cases[] = {{"heic", 6}, {"avif", 1}, {"jxl", 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Ext);
        const QString path = Path(QStringLiteral("turned.") + c.Ext);
        const TThumbnailResult result = MakeThumbnail(path, 200, 200);
        ASSERT_TRUE(result.Decoded);
        EXPECT_EQ(result.Exif.Orientation, c.Orientation);
        EXPECT_EQ(result.Thumbnail.size(), QSize(68, 100));
        EXPECT_LT(MeanDifference(TBitmap::FromQImage(result.Thumbnail), upright), 8.0);
    }
}

TEST_F(LibraryFormats, ExifFieldsComeThroughTheSameItemsAsJpeg)
{
    const TGdipImage jpeg = TGdipImage::FromFile(TestDataPath(QStringLiteral("camera/Canon_PowerShot_S40.jpg")));
    const TExifFields expected = ReadExifFields(jpeg);
    ASSERT_FALSE(expected.EquipModel.isEmpty());
    for (const TFormatCase& c : Formats) {
        SCOPED_TRACE(c.Ext);
        const QString path = Path(QStringLiteral("camera.") + c.Ext);
        EXPECT_TRUE(IsExifFileName(path));
        const TExifFields fields = ReadExifFields(TGdipImage::FromFile(path));
        EXPECT_TRUE(fields.HasExifInfo);
        EXPECT_EQ(fields.EquipMake, expected.EquipMake);
        EXPECT_EQ(fields.EquipModel, expected.EquipModel);
        EXPECT_EQ(fields.DTOrigin, expected.DTOrigin);
        EXPECT_EQ(fields.ExposureTime, expected.ExposureTime);
        // The EXIF block's own thumbnail would show the stored picture.
        EXPECT_FALSE(fields.HasThumbData);
    }
}

TEST_F(LibraryFormats, HeifThumbnailIsUsedWhenItCoversTheBox)
{
    const QByteArray bytes = ReadAll(Path(QStringLiteral("thumbed.heic")));
    TGdipImage::TData data;
    data.Bytes = bytes;
    ASSERT_TRUE(InitLibraryFormat(data, TGdipImage::FormatHeif));
    EXPECT_EQ(LibraryFormatForBox(data, 80, 60).size(), QSize(96, 72));
    EXPECT_TRUE(LibraryFormatForBox(data, 120, 90).isNull());

    const TGdipImage image = TGdipImage::FromBytes(bytes);
    const TGdipImage thumb = image.GetThumbnailImage(80, 60);
    ASSERT_EQ(thumb.Width(), 80);
    TBitmap full;
    ASSERT_TRUE(LoadWorkingBitmap(Path(QStringLiteral("thumbed.heic")), full));
    TBitmap fromFull(80, 60);
    ASSERT_EQ(TGdipImage::FromBitmap(full).DrawImage(fromFull, 0, 0, 80, 60), Ok);
    // The embedded thumbnail is scaled and encoded apart by the encoder.
    EXPECT_LT(MeanDifference(thumb.ToBitmap(0xFF000000), fromFull), 16.0);
}

TEST_F(LibraryFormats, CutOrSpoiltFilesFailCleanly)
{
    for (const char* name : {"camera.heic", "camera.avif", "camera.jxl", "thumbed.heic"}) {
        SCOPED_TRACE(name);
        const QByteArray bytes = ReadAll(Path(QString::fromLatin1(name)));
        ASSERT_GT(bytes.size(), 1000);
        QByteArray spoilt = bytes;
        for (qsizetype i = spoilt.size() / 3; i < spoilt.size(); i += 7)
            spoilt[i] = static_cast<char>(spoilt[i] ^ 0x5A);
        for (const QByteArray& broken : {bytes.left(bytes.size() / 2), bytes.left(40), spoilt}) {
            const TGdipImage image = TGdipImage::FromBytes(broken);
            const TBitmap pixels = image.ToBitmap(0xFF000000);
            if (!pixels.Empty()) {
                EXPECT_EQ(pixels.Width(), image.Width());
                EXPECT_EQ(pixels.Height(), image.Height());
            }
            image.GetThumbnailImage(10, 10);
        }
    }
}

TEST_F(LibraryFormats, PictureClassesAndDefaultListTakeTheExtensions)
{
    for (const TFormatCase& c : Formats) {
        SCOPED_TRACE(c.Ext);
        const TPictureFormats::TEntry* entry = PictureFormats().Find(QString::fromLatin1(c.Ext).toUpper());
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->ClassName, QStringLiteral("TGdipBitmap"));
        TPicture picture;
        picture.LoadFromFile(Path(QStringLiteral("camera.") + c.Ext));
        EXPECT_EQ(picture.Width(), 480);
        EXPECT_EQ(picture.Height(), 360);
    }
    EXPECT_NE(PictureFormats().Find(QStringLiteral("heif")), nullptr);
}

TEST(DecoderThreadLimit, HoldsForItsScopeOnItsThreadOnly)
{
    const int unlimited = DecoderThreads();
    EXPECT_GE(unlimited, 1);
    {
        const TDecoderThreadLimit outer(0);
        EXPECT_EQ(DecoderThreads(), 0);
        {
            const TDecoderThreadLimit inner(2);
            EXPECT_EQ(DecoderThreads(), 2);
        }
        EXPECT_EQ(DecoderThreads(), 0);
    }
    EXPECT_EQ(DecoderThreads(), unlimited);
}

} // namespace
