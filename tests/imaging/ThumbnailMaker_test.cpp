/*
 * Checks how a picture file becomes a thumbnail, from the size arithmetic up to finished images
 * made from files on disk. The table tests at the top call the pure helpers for logical size,
 * device size and colour depth text. The later tests run MakeThumbnail, usually in an 80 x 67 box,
 * and read the result's Decoded and Failed flags, the ImageInfo text, the EXIF fields and the
 * image together. Pictures come from the test data and seed folders, or are written, copied or
 * damaged inside a temporary folder that lasts for one test. The last test compares results made
 * on several threads with ones made beforehand in sequence.
 */
#include <thread>
#include <vector>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ImagingTestSupport.h"
#include "common/TestSupport.h"
#include "imaging/GdipImage.h"
#include "imaging/ThumbnailMaker.h"

namespace {

TEST(ThumbnailSize, FollowsTheBoxRules)
{
    // The expected size is the one before any turn. For 1600 x 1200 with orientation 6 the box
    // becomes 67 x 80, the width limits, and 67 / 1600 * 1200 = 50.25 gives 67 x 50; turned
    // upright, that fills 50 x 67 of the real box. With thumbData set, the picture's own
    // proportions give way to 4:3 or 3:4, so 3000 x 2000 gives 80 x 60 and not 80 x 53.
    struct Case {
        int w, h, boxW, boxH, orientation;
        bool thumbData;
        int expectedW, expectedH;
    } cases[] = {
        {40, 30, 80, 67, 0, false, 40, 30},     // strictly inside: kept
        {80, 30, 80, 67, 0, false, 80, 30},     // 80 is not below 80: fitted (to itself)
        {1600, 1200, 80, 67, 0, false, 80, 60}, //
        {1200, 1600, 80, 67, 0, false, 50, 67}, //
        {1600, 1200, 80, 67, 6, false, 67, 50}, // turned box for a quarter turn
        {1600, 1200, 80, 67, 8, false, 67, 50}, //
        {1600, 1200, 80, 67, 3, false, 80, 60}, //
        {3000, 2000, 80, 67, 0, true, 80, 60},  // 4:3 of an embedded thumbnail
        {2000, 3000, 80, 67, 0, true, 50, 67},  // ... and 3:4
        {100, 68, 80, 67, 1, true, 80, 60},     //
        {10000, 1, 80, 67, 0, false, 80, 1},    // never rounds to nothing
        {0, 0, 80, 67, 0, false, 0, 0},         // a failed decode
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThumbnailSize(c.w, c.h, c.boxW, c.boxH, c.orientation, c.thumbData), QSize(c.expectedW, c.expectedH))
            << c.w << "x" << c.h << " o" << c.orientation;
}

// The full picture size is passed along with the logical size because the two together tell a
// reduced picture from one kept as it is. Only a reduced one has spare pixels for a denser screen:
// 50 x 67 made from 1200 x 1600 doubles to 100 x 134, while 40 x 30 made from 40 x 30 stays the
// same at ratio 2.
TEST(ThumbnailSize, DevicePixelsOfAReducedPictureOnly)
{
    struct Case {
        QSize size, picture;
        double ratio;
        QSize expected;
    } cases[] = {
        {{80, 60}, {1600, 1200}, 1.0, {80, 60}},   // ratio 1: the logical size itself
        {{80, 60}, {1600, 1200}, 2.0, {160, 120}}, //
        {{80, 53}, {1800, 1200}, 1.5, {120, 80}},  // rounded: 79.5 to 80
        {{50, 67}, {1200, 1600}, 2.0, {100, 134}}, //
        {{40, 30}, {40, 30}, 2.0, {40, 30}},       // kept at its own size: no more pixels to give
        {{80, 1}, {10000, 1}, 2.0, {160, 2}},      //
        {{0, 0}, {0, 0}, 2.0, {0, 0}},             // a failed decode
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThumbnailDeviceSize(c.size, c.picture, c.ratio), c.expected)
            << c.size.width() << "x" << c.size.height() << " at " << c.ratio;
}

// On a screen of ratio 2 a reduced picture's thumbnail has twice the
// pixels and says so; one kept at its own size keeps them; the embedded
// EXIF thumbnail serves at the device size too.
TEST(MakeThumbnail, MadeAtDevicePixelsWithTheirRatio)
{
    struct Case {
        const char* picture;
        QSize logical;
        double ratio;
    } cases[] = {
        {"orientation/Landscape_1.jpg", {80, 53}, 2.0},
        {"orientation/Landscape_6.jpg", {80, 53}, 2.0}, // upright after the turn
        {"orientation/Landscape_1.jpg", {80, 53}, 1.0},
        {"camera/Canon_40D.jpg", {80, 60}, 2.0},        // embedded thumbnail, 4:3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture << " at " << c.ratio);
        const TThumbnailResult r = MakeThumbnail(TestDataPath(QString::fromLatin1(c.picture)), 80, 67, nullptr, c.ratio);
        ASSERT_TRUE(r.Decoded);
        EXPECT_DOUBLE_EQ(r.Thumbnail.devicePixelRatio(), c.ratio);
        // The pixel count grows with the ratio while the logical size stays put: 80 x 53 at ratio
        // 2 must hold 160 x 106 pixels and still measure 80 x 53 on screen.
        EXPECT_EQ(r.Thumbnail.size(), c.logical * c.ratio);
        EXPECT_EQ(r.Thumbnail.deviceIndependentSize().toSize(), c.logical);
    }
    // The same pixels as before at ratio 1.
    const QString path = TestDataPath(QStringLiteral("orientation/Landscape_1.jpg"));
    EXPECT_TRUE(MakeThumbnail(path, 80, 67, nullptr, 1.0).Thumbnail == MakeThumbnail(path, 80, 67).Thumbnail);
    // A small picture kept at its own size paints with its own pixels.
    const TThumbnailResult small = MakeThumbnail(TestDataPath(QStringLiteral("camera/Canon_40D.jpg")), 200, 200, nullptr, 2.0);
    ASSERT_TRUE(small.Decoded);
    EXPECT_EQ(small.Thumbnail.size(), QSize(100, 68));
    // The ratio must fall back to 1 although 2 was asked for. Marked with 2, these 100 x 68 pixels
    // would be painted at 50 x 34.
    EXPECT_DOUBLE_EQ(small.Thumbnail.devicePixelRatio(), 1.0);
}

TEST(ColorDepthText, TextForEachFormat)
{
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0, "??"},         {0x30101, "1"},     {0x30402, "16"},    {0x30803, "256"},    {0x21005, "32K"},
        {0x21006, "64K"},  {0x61007, "64K"},   {0x101004, "512G"}, {0x21808, "16M"},    {0x22009, "32B"},
        {0x26200A, "32B"}, {0xE200B, "32B"},   {0x10300C, "48B"},  {0x34400D, "64B"},   {0x1C400E, "64B"},
        {0x200F, ""},      {0x12345, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ColorDepthText(c.first), QString::fromLatin1(c.second)) << std::hex << c.first;
}

TEST(MakeThumbnail, CameraFileWithEmbeddedThumbnail)
{
    const TThumbnailResult r = MakeThumbnail(TestDataPath(QStringLiteral("camera/Canon_40D.jpg")), 80, 67);
    ASSERT_TRUE(r.Decoded);
    // ImageInfo describes the full picture, not the thumbnail made from it. The 80 x 60 below
    // shows the embedded thumbnail was used, since 100 x 68 fitted by its own shape would be 80 x
    // 54.
    EXPECT_EQ(r.ImageInfo, QStringLiteral("100X68*16M"));
    EXPECT_TRUE(r.Exif.HasThumbData);
    EXPECT_TRUE(r.Exif.HasExifInfo);
    EXPECT_EQ(r.Exif.EquipMake, QStringLiteral("Canon"));
    EXPECT_EQ(r.Thumbnail.size(), QSize(80, 60));
}

TEST(MakeThumbnail, OrientedPicturesComeOutUpright)
{
    for (const char* shape : {"Landscape", "Portrait"}) {
        const TThumbnailResult upright =
            MakeThumbnail(TestDataPath(QStringLiteral("orientation/%1_1.jpg").arg(QLatin1String(shape))), 80, 67);
        ASSERT_TRUE(upright.Decoded);
        const TBitmap reference = TBitmap::FromQImage(upright.Thumbnail);
        // The number in the file name is also the orientation its EXIF data reports, with 0 as a
        // value of its own. File 1 serves as the reference and is compared with itself along the
        // way.
        for (int n = 0; n <= 8; ++n) {
            const TThumbnailResult r =
                MakeThumbnail(TestDataPath(QStringLiteral("orientation/%1_%2.jpg").arg(QLatin1String(shape)).arg(n)), 80, 67);
            ASSERT_TRUE(r.Decoded) << shape << n;
            EXPECT_EQ(r.Exif.Orientation, n);
            const TBitmap thumb = TBitmap::FromQImage(r.Thumbnail);
            ASSERT_EQ(thumb.Width(), reference.Width()) << shape << n;
            ASSERT_EQ(thumb.Height(), reference.Height()) << shape << n;
            // Equal sizes do not prove the turn: a picture left upside down or mirrored has the
            // right width and height too. The pixels are therefore compared, by mean difference
            // because the files are not identical copies.
            EXPECT_LT(MeanDifference(thumb, reference), 12.0) << shape << n;
        }
    }
}

TEST(MakeThumbnail, MissingAndUnreadableFilesFail)
{
    QTemporaryDir dir;
    const QString junk = dir.filePath(QStringLiteral("junk.jpg"));
    ASSERT_TRUE(WriteAll(junk, "junk"));
    for (const QString& path : {dir.filePath(QStringLiteral("missing.jpg")), junk}) {
        const TThumbnailResult r = MakeThumbnail(path, 80, 67);
        EXPECT_FALSE(r.Decoded);
        // Decoded and Failed are not opposites. A file that yields nothing at all leaves both
        // false, whereas one whose header reads but whose pixels do not sets Failed, as the
        // damaged picture further down shows.
        EXPECT_FALSE(r.Failed) << "the list shows the empty frame";
        EXPECT_TRUE(r.Thumbnail.isNull());
        EXPECT_EQ(r.ImageInfo, QStringLiteral("0X0*??"));
        EXPECT_FALSE(r.Exif.HasExifInfo);
    }
}

TEST(MakeThumbnail, PicturesWhoseEmbeddedThumbnailDoesNotServeKeepTheirShape)
{
    // Canon_40D.jpg is 100 x 68 with a 4:3 JPEG thumbnail at offset 1120 of
    // its EXIF data (1132 in the file).
    const QByteArray camera = ReadAll(TestDataPath(QStringLiteral("camera/Canon_40D.jpg")));
    // The search starts at 2 to step over the same three bytes at the start of the file itself;
    // from 0 it would find the main picture and the check below would stop the test.
    const qsizetype embedded = camera.indexOf(QByteArray("\xFF\xD8\xFF", 3), 2);
    ASSERT_GT(embedded, 0);
    QByteArray notJpeg = camera;
    // Spoils the second byte of the start marker, so the embedded data no longer begins like a
    // JPEG.
    notJpeg[embedded + 1] = '\0';
    QByteArray undecodable = camera;
    // Leaves the two marker bytes in place and overwrites the 398 after them, so this copy still
    // begins like a JPEG but cannot be decoded.
    for (qsizetype i = embedded + 2; i < embedded + 400; ++i)
        undecodable[i] = '\x55';
    QTemporaryDir dir;
    const struct {
        const char* name;
        const QByteArray* bytes;
        QSize expected;
    } cases[] = {
        {"served.jpg", &camera, QSize(80, 60)},      // the 4:3 embedded thumbnail
        {"notjpeg.jpg", &notJpeg, QSize(80, 54)},    // the picture in its own shape
        {"broken.jpg", &undecodable, QSize(80, 54)}, //
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(WriteAll(path, *c.bytes));
        const TThumbnailResult r = MakeThumbnail(path, 80, 67);
        ASSERT_TRUE(r.Decoded) << c.name;
        // The flag stays true for the two spoiled copies as well, so it tells that thumbnail data
        // is present, not that it could be used. The size tells which source served: 68 * 80 / 100
        // = 54.4 gives the 54 of the picture's own shape.
        EXPECT_TRUE(r.Exif.HasThumbData) << c.name;
        EXPECT_EQ(r.Thumbnail.size(), c.expected) << c.name;
    }
}

TEST(MakeThumbnail, PixelsThatDoNotDecodeFailTheThumbnail)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("damaged.jpg"));
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const QString plain = dir.filePath(QStringLiteral("plain.jpg"));
    ASSERT_TRUE(picture.save(plain, "JPEG", 90));
    // Only the damaged copy goes to the new path. The intact file is kept and tried at the end,
    // which ties the failure to the damage and not to the way the picture was saved.
    ASSERT_TRUE(WriteAll(path, WithBrokenHuffmanTable(ReadAll(plain))));
    const TThumbnailResult r = MakeThumbnail(path, 80, 67);
    EXPECT_FALSE(r.Decoded);
    EXPECT_TRUE(r.Failed) << "the list keeps its placeholder";
    EXPECT_TRUE(r.Thumbnail.isNull());
    // Size and depth are still reported, because they can be read although the pixels cannot.
    EXPECT_EQ(r.ImageInfo, QStringLiteral("800X600*16M"));
    const TThumbnailResult good = MakeThumbnail(plain, 80, 67);
    EXPECT_TRUE(good.Decoded);
    EXPECT_FALSE(good.Failed);
}

TEST(MakeThumbnail, ExifIsReadForJpegNamesOnly)
{
    QTemporaryDir dir;
    // The same JPEG bytes go under both names, so any difference in the results comes from the
    // extension. The picture decodes under the .png name too, just without EXIF data and hence
    // without a turn; the upper-case .JFIF counts as a JPEG name.
    const QString asPng = dir.filePath(QStringLiteral("camera.png"));
    const QString asJfif = dir.filePath(QStringLiteral("camera.JFIF"));
    ASSERT_TRUE(QFile::copy(TestDataPath(QStringLiteral("orientation/Landscape_6.jpg")), asPng));
    ASSERT_TRUE(QFile::copy(TestDataPath(QStringLiteral("orientation/Landscape_6.jpg")), asJfif));
    const TThumbnailResult png = MakeThumbnail(asPng, 80, 67);
    ASSERT_TRUE(png.Decoded);
    EXPECT_FALSE(png.Exif.HasExifInfo);
    EXPECT_EQ(png.Exif.Orientation, 0);
    EXPECT_EQ(png.Thumbnail.size(), QSize(45, 67)); // stored 1200 x 1800, not turned
    const TThumbnailResult jfif = MakeThumbnail(asJfif, 80, 67);
    EXPECT_EQ(jfif.Exif.Orientation, 6);
    EXPECT_EQ(jfif.Thumbnail.size(), QSize(80, 53)); // fitted in the turned box, then turned
}

TEST(MakeThumbnail, SmallPicturesKeepTheirSizeAndTransparency)
{
    const TThumbnailResult r = MakeThumbnail(SeedPath(QStringLiteral("alpha.png")), 80, 67);
    ASSERT_TRUE(r.Decoded);
    // 16 x 12 lies strictly inside the box, so the picture is not enlarged to fill it.
    EXPECT_EQ(r.Thumbnail.size(), QSize(16, 12));
    EXPECT_TRUE(r.Thumbnail.hasAlphaChannel());
    const TThumbnailResult gif = MakeThumbnail(SeedPath(QStringLiteral("anim.gif")), 80, 67);
    EXPECT_EQ(gif.ImageInfo, QStringLiteral("16X16*256"));
}

TEST(MakeThumbnail, SameResultsFromSeveralThreadsAtOnce)
{
    QStringList paths;
    const QDir camera(TestDataPath(QStringLiteral("camera")));
    for (const QString& name : camera.entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
        paths << camera.filePath(name);
    const QDir seeds(SeedPath(QString()));
    for (const QString& name : seeds.entryList(QDir::Files, QDir::Name))
        paths << seeds.filePath(name);
    std::vector<TThumbnailResult> expected;
    for (const QString& path : paths)
        expected.push_back(MakeThumbnail(path, 80, 67));
    // Sized before the threads start and not resized afterwards: each thread appends to its own
    // inner vector, so no lock is needed.
    std::vector<std::vector<TThumbnailResult>> got(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop goes on changing it; the rest is by reference
        // and must outlive the threads.
        threads.emplace_back([&, t] {
            // Each thread starts five pictures further on than the one before, so that different
            // files tend to be in work at the same moment.
            for (int round = 0; round < 3; ++round)
                for (int i = 0; i < paths.size(); ++i)
                    got[t].push_back(MakeThumbnail(paths[(i + t * 5) % paths.size()], 80, 67));
        });
    }
    // The results may be read only after these joins. An ASSERT placed between starting and
    // joining could return early and destroy running threads, which ends the program.
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < 4; ++t) {
        for (std::size_t k = 0; k < got[t].size(); ++k) {
            // Repeats the order used in the thread to find the matching reference. With 12 paths,
            // result 15 of thread 2 is step 3 of its second round: (3 + 10) % 12 = picture 1.
            const int i = (static_cast<int>(k % paths.size()) + t * 5) % paths.size();
            EXPECT_EQ(got[t][k].ImageInfo, expected[i].ImageInfo);
            EXPECT_EQ(got[t][k].Exif.EquipModel, expected[i].Exif.EquipModel);
            EXPECT_EQ(got[t][k].Thumbnail, expected[i].Thumbnail) << paths[i].toStdString();
        }
    }
}

} // namespace
