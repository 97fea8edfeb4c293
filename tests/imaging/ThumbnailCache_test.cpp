/*
 * Exercises the on-disk thumbnail cache through MakeThumbnail, with entries laid out as in the
 * freedesktop thumbnail standard. Most tests save a blue picture and plant a red or green entry
 * for it, so the colour of the resulting thumbnail tells whether it came from the cache or from
 * decoding. Others decode first and then read back what was left in the cache folder: sizes, text
 * keys, permissions and fail entries. Each test has its own temporary folder, and an entry is tied
 * to its picture by URI and modification time, so the picture must exist before its entry is
 * planted.
 */
#include <functional>

#include <sys/stat.h>

#include <glib.h>

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "imaging/PngChunks.h"
#include "imaging/ThumbnailCache.h"
#include "imaging/ThumbnailMaker.h"
#include "shell/FileNames.h"

namespace {

// A cache root and a folder of pictures below one temporary folder.
class ThumbnailCacheTest : public ::testing::Test {
public:
    // The cache root is only named here, not created, so the tests that plant nothing also show
    // that the cache makes its own folders.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.filePath(QStringLiteral("cache/thumbnails"));
        pictures = dir.filePath(QStringLiteral("pictures"));
        ASSERT_TRUE(QDir().mkpath(pictures));
    }

    // A 400 x 300 blue PNG: what decoding gives.
    QString bluePicture(const QString& name = QStringLiteral("blue.png"))
    {
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(QColor(0, 0, 255));
        const QString path = pictures + QLatin1Char('/') + name;
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    // Writes a cache entry as another program would: Qt's PNG writer with
    // the standard's text keys.
    void plantEntry(const QString& folder, const QString& path, const QImage& image, qint64 mtime)
    {
        // Works on a copy of the picture so the text keys can be set. The time is a parameter and
        // not read from the file, which lets a test plant a stale entry.
        QImage entry = image;
        entry.setText(QStringLiteral("Thumb::URI"), QString::fromUtf8(TThumbnailCache::FileUri(path)));
        entry.setText(QStringLiteral("Thumb::MTime"), QString::number(mtime));
        ASSERT_TRUE(QDir().mkpath(root + QLatin1Char('/') + folder));
        ASSERT_TRUE(entry.save(entryPath(folder, path), "PNG"));
    }

    // The file name depends on the picture's URI alone, so the normal, large and fail entries of
    // one picture differ only in their folder.
    QString entryPath(const QString& folder, const QString& path) const
    {
        return root + QLatin1Char('/') + folder + QLatin1Char('/') +
               TThumbnailCache::CacheName(TThumbnailCache::FileUri(path));
    }

    static QImage solid(int w, int h, QColor colour)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }

    // One pixel is enough to name the source, since the planted and decoded pictures are of a
    // single colour.
    static QColor centre(const QImage& image) { return image.pixelColor(image.width() / 2, image.height() / 2); }

    QTemporaryDir dir;
    QString root;
    QString pictures;
};

TEST_F(ThumbnailCacheTest, FileUriEscapesAsGLibDoes)
{
    // The last name holds a byte that is not valid UTF-8. It must survive DecodeFileName and be
    // escaped as that same byte, %E9, or the entry name would differ from the one other programs
    // compute.
    const char* names[] = {
        "/plain/a.jpg", "/with space/b c.png", "/percent%/x#y?z.gif", "/sub-delims/!$&'()*+,;=:@~_.jpg",
        "/brackets/[a]{b}<c>|d^e`f\"g\\h.png", "/utf8/\xe6\x97\x85\xe8\xa1\x8c.jpg",
        "/latin1/lat\xe9.jpg",
    };
    for (const char* name : names) {
        gchar* expected = g_filename_to_uri(name, nullptr, nullptr);
        ASSERT_NE(expected, nullptr) << name;
        EXPECT_EQ(TThumbnailCache::FileUri(DecodeFileName(QByteArray(name))), QByteArray(expected)) << name;
        g_free(expected);
    }
    // The name is the MD5 of the URI in hexadecimal, so a single character escaped differently
    // would lead to another entry.
    EXPECT_EQ(TThumbnailCache::CacheName("file:///home/jens/photos/me.png"),
              QStringLiteral("c6ee772d9e49320e97ec29a7eb5b1697.png"));
}

TEST_F(ThumbnailCacheTest, ValidEntryStandsInForDecoding)
{
    const QString path = bluePicture();
    plantEntry(QStringLiteral("normal"), path, solid(128, 96, Qt::red), TThumbnailCache::FileMTime(path));
    const TThumbnailCache cache(root);

    // The 128 x 96 entry is scaled to fit 80 x 67: the width limits it, 128 / 80 = 1.6, and 96 /
    // 1.6 gives the height of 60.
    const TThumbnailResult hit = MakeThumbnail(path, 80, 67, &cache);
    ASSERT_TRUE(hit.Decoded);
    EXPECT_EQ(hit.Thumbnail.size(), QSize(80, 60));
    EXPECT_EQ(centre(hit.Thumbnail), QColor(Qt::red)) << "the cached picture was used";
    EXPECT_EQ(hit.ImageInfo, QStringLiteral("400X300*16M")) << "the file's own facts still come from its header";

    const TThumbnailResult off = MakeThumbnail(path, 80, 67, nullptr);
    EXPECT_EQ(centre(off.Thumbnail), QColor(Qt::blue)) << "without the cache the picture is decoded";
}

TEST_F(ThumbnailCacheTest, LargeEntryServesWhenNormalIsTooSmall)
{
    const QString path = bluePicture();
    const qint64 mtime = TThumbnailCache::FileMTime(path);
    plantEntry(QStringLiteral("normal"), path, solid(128, 96, Qt::red), mtime);
    plantEntry(QStringLiteral("large"), path, solid(256, 192, Qt::green), mtime);
    const TThumbnailCache cache(root);
    // A long side of 200 is more than the 128 pixels of the normal entry, so the large one is
    // taken; 100 is within it. Both entries are valid, so only the size decides.
    EXPECT_EQ(centre(MakeThumbnail(path, 200, 200, &cache).Thumbnail), QColor(Qt::green));
    EXPECT_EQ(centre(MakeThumbnail(path, 100, 100, &cache).Thumbnail), QColor(Qt::red));
}

TEST_F(ThumbnailCacheTest, UnusableEntriesAreIgnoredAndReplaced)
{
    struct Case {
        const char* Fault;
        // Takes the fixture as an argument because the table's lambdas capture nothing. They reach
        // its members through a base class reference, which works from the test's derived class
        // only while those members are public.
        std::function<void(ThumbnailCacheTest&, const QString&)> Plant;
    };
    const Case cases[] = {
        {"stale modification time",
         [](ThumbnailCacheTest& t, const QString& p) {
             // The entry is right in all but its time, a minute older than the picture's.
             t.plantEntry(QStringLiteral("normal"), p, solid(128, 96, Qt::red), TThumbnailCache::FileMTime(p) - 60);
         }},
        {"another file's URI",
         [](ThumbnailCacheTest& t, const QString& p) {
             // Built by hand, since plantEntry would write the matching URI. The file lies under
             // the right name with the right time, so the URI inside is what must give it away.
             QImage image = solid(128, 96, Qt::red);
             image.setText(QStringLiteral("Thumb::URI"), QStringLiteral("file:///elsewhere.png"));
             image.setText(QStringLiteral("Thumb::MTime"), QString::number(TThumbnailCache::FileMTime(p)));
             QDir().mkpath(t.root + QStringLiteral("/normal"));
             image.save(t.entryPath(QStringLiteral("normal"), p), "PNG");
         }},
        {"truncated PNG",
         [](ThumbnailCacheTest& t, const QString& p) {
             // Cut to half its length, the file starts as a PNG but lacks its end.
             t.plantEntry(QStringLiteral("normal"), p, solid(128, 96, Qt::red), TThumbnailCache::FileMTime(p));
             QFile f(t.entryPath(QStringLiteral("normal"), p));
             ASSERT_TRUE(f.resize(f.size() / 2));
         }},
        {"1x1 PNG",
         [](ThumbnailCacheTest& t, const QString& p) {
             // The keys match, so only the size speaks against this entry and the next one.
             t.plantEntry(QStringLiteral("normal"), p, solid(1, 1, Qt::red), TThumbnailCache::FileMTime(p));
         }},
        {"100000x1 PNG",
         [](ThumbnailCacheTest& t, const QString& p) {
             t.plantEntry(QStringLiteral("normal"), p, solid(100000, 1, Qt::red), TThumbnailCache::FileMTime(p));
         }},
        {"more text before the image data than an entry may hold",
         [](ThumbnailCacheTest& t, const QString& p) {
             QByteArray png;
             QBuffer buffer(&png);
             buffer.open(QIODevice::WriteOnly);
             ASSERT_TRUE(QImageWriter(&buffer, "png").write(solid(128, 96, Qt::red)));
             // The comment's value alone is as long as the limit, so with the two valid keys
             // beside it the text goes over. The picture and its keys would otherwise be
             // acceptable.
             png = WithPngText(png, {{"Thumb::URI", TThumbnailCache::FileUri(p)},
                                     {"Thumb::MTime", QByteArray::number(TThumbnailCache::FileMTime(p))},
                                     {"Comment", QByteArray(MaxPngTextBytes, 'x')}});
             QDir().mkpath(t.root + QStringLiteral("/normal"));
             QFile file(t.entryPath(QStringLiteral("normal"), p));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             ASSERT_EQ(file.write(png), png.size());
         }},
        {"only a fail entry",
         [](ThumbnailCacheTest& t, const QString& p) {
             // A failure noted by another program must not keep this one from trying the picture
             // itself. Nothing is planted under normal here.
             t.plantEntry(QStringLiteral("fail/other-1.0"), p, solid(1, 1, Qt::red), TThumbnailCache::FileMTime(p));
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A new name for each case gives a new URI, so an entry written for one case cannot serve
        // the next.
        const QString path = bluePicture(QStringLiteral("case%1.png").arg(n++));
        c.Plant(*this, path);
        const TThumbnailCache cache(root);
        const TThumbnailResult r = MakeThumbnail(path, 80, 67, &cache);
        ASSERT_TRUE(r.Decoded) << c.Fault;
        EXPECT_EQ(r.Thumbnail.size(), QSize(80, 60)) << c.Fault;
        // Red would mean that the faulty entry had been used.
        EXPECT_EQ(centre(r.Thumbnail), QColor(Qt::blue)) << c.Fault;

        // The decode left a valid entry behind.
        QImageReader reader(entryPath(QStringLiteral("normal"), path), "png");
        const QImage written = reader.read();
        ASSERT_FALSE(written.isNull()) << c.Fault;
        // The time and the blue centre together show that the entry was replaced, not merely
        // passed over: the stale one had another time, and the planted ones were red.
        EXPECT_EQ(written.text(QStringLiteral("Thumb::MTime")).toLongLong(), TThumbnailCache::FileMTime(path)) << c.Fault;
        EXPECT_EQ(centre(written), QColor(Qt::blue)) << c.Fault;
    }
}

TEST_F(ThumbnailCacheTest, WrittenEntryFollowsTheStandard)
{
    const QString path = bluePicture();
    const TThumbnailCache cache(root);
    ASSERT_TRUE(MakeThumbnail(path, 80, 67, &cache).Decoded);

    const QString entry = entryPath(QStringLiteral("normal"), path);
    QImageReader reader(entry, "png");
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull());
    // The entry is made at the normal folder's own size and not at the 80 x 60 asked for: 400 x
    // 300 with a long side of 128 gives 300 * 128 / 400 = 96.
    EXPECT_EQ(image.size(), QSize(128, 96));
    // Plain joining equals the escaped URI only while the temporary path holds no character that
    // needs escaping.
    EXPECT_EQ(image.text(QStringLiteral("Thumb::URI")), QStringLiteral("file://") + path);
    EXPECT_EQ(image.text(QStringLiteral("Thumb::MTime")),
              QString::number(QFileInfo(path).lastModified().toSecsSinceEpoch()));

    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(entry).constData(), &st), 0);
    // Thumbnails can show private pictures, so the entry is for its owner alone, and so are the
    // folders checked below.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    for (const QString& folder : {root, root + QStringLiteral("/normal")}) {
        ASSERT_EQ(stat(QFile::encodeName(folder).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder.toStdString();
    }
    EXPECT_TRUE(QDir(root + QStringLiteral("/normal")).entryList({QStringLiteral("mirel-*")}, QDir::Files).isEmpty())
        << "no temporary file left behind";
}

TEST_F(ThumbnailCacheTest, EveryKeyIsWrittenAsPlainText)
{
    // Qt's own writer would compress a value this long.
    const QString folder = pictures + QLatin1Char('/') + QString(200, QLatin1Char('f'));
    // The folder name stays below the usual limit of 255 bytes for one name, yet makes the URI
    // longer than 200 characters. The space in the file name adds an escape to it.
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = bluePicture(QString(200, QLatin1Char('f')) + QStringLiteral("/blue with space.png"));
    const TThumbnailCache cache(root);
    ASSERT_TRUE(MakeThumbnail(path, 80, 67, &cache).Decoded);

    QFile file(entryPath(QStringLiteral("normal"), path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray png = file.readAll();
    ASSERT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n"));
    QStringList textChunks;
    QByteArray uri;
    // Walks the chunks after the 8-byte signature. Each has 4 bytes of length, 4 of type, the data
    // and 4 of checksum, hence 12 + length: the header chunk at 8 holds 13 bytes, so the next
    // starts at 33.
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const auto* u = reinterpret_cast<const unsigned char*>(png.constData() + at);
        // PNG lengths are stored with the highest byte first.
        const qsizetype length = qsizetype(u[0]) << 24 | qsizetype(u[1]) << 16 | qsizetype(u[2]) << 8 | u[3];
        const QByteArray type = png.mid(at + 4, 4);
        const QByteArray data = png.mid(at + 8, length);
        if (type == "tEXt" || type == "zTXt" || type == "iTXt")
            textChunks << QString::fromLatin1(type + ' ' + data.left(data.indexOf('\0')));
        // The length of 11 is given so that the zero byte ending the key is part of the
        // comparison; without it the array would stop before that byte. The value starts right
        // after it.
        if (type == "tEXt" && data.startsWith(QByteArray("Thumb::URI\0", 11)))
            uri = data.mid(11);
        at += 12 + length;
    }
    // Sorted so that the comparison does not depend on the order in which the chunks were written.
    textChunks.sort();
    EXPECT_EQ(textChunks, QStringList({QStringLiteral("tEXt Software"), QStringLiteral("tEXt Thumb::MTime"),
                                       QStringLiteral("tEXt Thumb::URI")}));
    EXPECT_EQ(uri, TThumbnailCache::FileUri(path));
    // The chunks' checksums are right: the PNG library keeps their text.
    const QImage image(file.fileName(), "png");
    EXPECT_EQ(image.text(QStringLiteral("Thumb::URI")).toLatin1(), TThumbnailCache::FileUri(path));
    // And the entry serves the next time.
    EXPECT_EQ(cache.Lookup(path, QSize(400, 300), 100).size(), QSize(128, 96));
}

TEST_F(ThumbnailCacheTest, FailedDecodeWritesOurFailEntry)
{
    const QString path = pictures + QStringLiteral("/broken.png");
    // Opening for writing creates an empty file, and the temporary object closes it at once. With
    // no bytes in it there is nothing to decode.
    ASSERT_TRUE(QFile(path).open(QIODevice::WriteOnly));
    const TThumbnailCache cache(root);
    EXPECT_FALSE(MakeThumbnail(path, 80, 67, &cache).Decoded);
    // The fail folder carries the program's version, so a failure is recorded for that version
    // alone.
    const QImage entry(entryPath(QStringLiteral("fail/mirel-" MIREL_VERSION), path));
    ASSERT_FALSE(entry.isNull());
    EXPECT_EQ(entry.text(QStringLiteral("Thumb::URI")).toUtf8(), TThumbnailCache::FileUri(path));
}

TEST_F(ThumbnailCacheTest, EmbeddedExifThumbnailStaysFirst)
{
    const QString path = pictures + QStringLiteral("/camera.jpg");
    ASSERT_TRUE(QFile::copy(TestDataPath(QStringLiteral("camera/Canon_40D.jpg")), path));
    // The planted entry is valid and large enough, so only the order of the sources can keep it
    // from being used.
    plantEntry(QStringLiteral("normal"), path, solid(100, 68, Qt::red), TThumbnailCache::FileMTime(path));
    const TThumbnailCache cache(root);
    const TThumbnailResult r = MakeThumbnail(path, 80, 67, &cache);
    ASSERT_TRUE(r.Decoded);
    EXPECT_NE(centre(r.Thumbnail), QColor(Qt::red));
}

TEST_F(ThumbnailCacheTest, CachedThumbnailsAreUpright)
{
    // Stored 1200 x 1800 with orientation 6: upright 1800 x 1200.
    const QString path = pictures + QStringLiteral("/turned.jpg");
    ASSERT_TRUE(QFile::copy(TestDataPath(QStringLiteral("orientation/Landscape_6.jpg")), path));
    const TThumbnailCache cache(root);
    const TThumbnailResult decoded = MakeThumbnail(path, 80, 67, &cache);
    ASSERT_TRUE(decoded.Decoded);
    // Upright, 1800 x 1200 shrinks to 128 x 85; an entry stored unturned would be taller than
    // wide.
    EXPECT_EQ(QImage(entryPath(QStringLiteral("normal"), path)).size(), QSize(128, 85));

    // Replaces the entry just written with a red one of the same size. Turning it again by the
    // file's orientation would swap its sides, which the size comparison below would show.
    plantEntry(QStringLiteral("normal"), path, solid(128, 85, Qt::red), TThumbnailCache::FileMTime(path));
    const TThumbnailResult hit = MakeThumbnail(path, 80, 67, &cache);
    ASSERT_TRUE(hit.Decoded);
    EXPECT_EQ(hit.Thumbnail.size(), decoded.Thumbnail.size());
    EXPECT_EQ(centre(hit.Thumbnail), QColor(Qt::red));
}

TEST(ThumbnailCacheSide, NormalWhileItHasThePixels)
{
    // The step lies between 128 and 129. Above 256 the answer stays 256, so 400 gets an entry
    // smaller than asked for.
    const std::pair<int, int> cases[] = {{1, 128}, {80, 128}, {128, 128}, {129, 256}, {160, 256}, {256, 256}, {400, 256}};
    for (const auto& [longSide, side] : cases)
        EXPECT_EQ(TThumbnailCache::SideFor(longSide), side) << longSide;
}

// On a screen of ratio 2 the 80-pixel cell needs 160 pixels: the normal
// entry has too few, so the large one is read, and written after a decode.
TEST_F(ThumbnailCacheTest, DevicePixelsTakeAndKeepTheLargeEntry)
{
    const QString path = bluePicture();
    const qint64 mtime = TThumbnailCache::FileMTime(path);
    const TThumbnailCache cache(root);

    const TThumbnailResult decoded = MakeThumbnail(path, 80, 67, &cache, 2.0);
    ASSERT_TRUE(decoded.Decoded);
    // The 80 x 67 cell is 160 x 134 device pixels, and 400 x 300 fits into it as 160 x 120.
    EXPECT_EQ(decoded.Thumbnail.size(), QSize(160, 120));
    EXPECT_DOUBLE_EQ(decoded.Thumbnail.devicePixelRatio(), 2.0);
    EXPECT_EQ(QImage(entryPath(QStringLiteral("large"), path)).size(), QSize(256, 192));
    // Only the size that was needed is written.
    EXPECT_FALSE(QFile::exists(entryPath(QStringLiteral("normal"), path)));

    // Both entries are now valid and differ in colour, so the same cell drawn at two ratios shows
    // which one was chosen.
    plantEntry(QStringLiteral("normal"), path, solid(128, 96, Qt::red), mtime);
    plantEntry(QStringLiteral("large"), path, solid(256, 192, Qt::green), mtime);
    const TThumbnailResult dense = MakeThumbnail(path, 80, 67, &cache, 2.0);
    ASSERT_TRUE(dense.Decoded);
    EXPECT_EQ(centre(dense.Thumbnail), QColor(Qt::green)) << "the normal entry was scaled up";
    EXPECT_EQ(dense.Thumbnail.size(), QSize(160, 120));
    EXPECT_DOUBLE_EQ(dense.Thumbnail.devicePixelRatio(), 2.0);
    // At ratio 1 the normal entry serves as before.
    const TThumbnailResult plain = MakeThumbnail(path, 80, 67, &cache, 1.0);
    EXPECT_EQ(centre(plain.Thumbnail), QColor(Qt::red));
    EXPECT_EQ(plain.Thumbnail.size(), QSize(80, 60));
    EXPECT_DOUBLE_EQ(plain.Thumbnail.devicePixelRatio(), 1.0);
}

TEST_F(ThumbnailCacheTest, UnwritableCacheNeverStopsThumbnails)
{
    // A file where the cache folder should be: nothing can be created.
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("cache"))));
    // Leaves an empty file under the root's name, so no folder can be made there or below it.
    ASSERT_TRUE(QFile(root).open(QIODevice::WriteOnly));
    const QString path = bluePicture();
    const TThumbnailCache cache(root);
    // Neither the failed lookup nor the failed write may reach the caller: the thumbnail must
    // still come from decoding.
    const TThumbnailResult r = MakeThumbnail(path, 80, 67, &cache);
    ASSERT_TRUE(r.Decoded);
    EXPECT_EQ(centre(r.Thumbnail), QColor(Qt::blue));
}

} // namespace
