// The metadata the information panel lists: every item exiv2 reads, with
// exiv2's interpreted values, in groups with the maker's notes last, the GPS
// position in decimal degrees, the facts of the file, and files that give
// nothing.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ImagingTestSupport.h"
#include "common/DngWriter.h"
#include "common/TestSupport.h"
#include "imaging/PictureMetadata.h"

namespace {

// Returns the first entry with the key in a section of the group, or null when the section or the
// key is absent. The pointer leads into m itself, so m has to be a named object that outlives it;
// a temporary passed here would leave the pointer dangling after the statement.
const TMetadataEntry* find(const TPictureMetadata& m, TMetadataGroup group, const QString& key)
{
    for (const TMetadataSection& s : m.Sections)
        if (s.Group == group)
            for (const TMetadataEntry& e : s.Entries)
                if (e.Key == key)
                    return &e;
    return nullptr;
}

// Turns a failed lookup into the text "<missing>", so a comparison reports a readable mismatch
// where the plain pointer from find would be dereferenced as null. The key is taken as Latin-1,
// which is enough for exiv2's ASCII key names.
QString valueOf(const TPictureMetadata& m, TMetadataGroup group, const char* key)
{
    const TMetadataEntry* e = find(m, group, QString::fromLatin1(key));
    return e ? e->Value : QStringLiteral("<missing>");
}

// Runs the external tool and blocks until it ends, for at most 60 seconds. A tool that is not
// installed never starts, so waitForFinished returns false and the caller's assertion fails. The
// -overwrite_original switch edits the file in place without leaving a backup copy beside it. The
// caller's args must contain the path of the file.
bool exiftool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("exiftool"), QStringList {QStringLiteral("-q"), QStringLiteral("-overwrite_original")} + args);
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

} // namespace

TEST(PictureMetadata, CameraJpegInItsGroupsWithInterpretedValues)
{
    const TPictureMetadata m = ReadPictureMetadata(TestDataPath(QStringLiteral("camera/Canon_PowerShot_S40.jpg")));
    // Stops the test here if nothing was read, because Sections.back() further down is undefined
    // on an empty vector.
    ASSERT_FALSE(m.Sections.empty());
    EXPECT_EQ(valueOf(m, TMetadataGroup::Camera, "Exif.Image.Make"), QStringLiteral("Canon"));
    EXPECT_EQ(valueOf(m, TMetadataGroup::Camera, "Exif.Image.Model"), QStringLiteral("Canon PowerShot S40"));
    EXPECT_EQ(valueOf(m, TMetadataGroup::Exposure, "Exif.Photo.ExposureTime"), QStringLiteral("1/500 s"));
    EXPECT_EQ(valueOf(m, TMetadataGroup::Exposure, "Exif.Photo.FNumber"), QStringLiteral("F4.9"));
    EXPECT_EQ(valueOf(m, TMetadataGroup::Lens, "Exif.Photo.FocalLength"), QStringLiteral("21.3 mm"));
    EXPECT_EQ(valueOf(m, TMetadataGroup::Dates, "Exif.Photo.DateTimeOriginal"), QStringLiteral("2003:12:14 12:01:44"));
    EXPECT_EQ(valueOf(m, TMetadataGroup::File, "File.Name"), QStringLiteral("Canon_PowerShot_S40.jpg"));
    EXPECT_EQ(valueOf(m, TMetadataGroup::File, "File.Format"), QStringLiteral("JPEG"));
    // The escape is the multiplication sign, written this way so that the expected text does not
    // depend on the encoding of the source file.
    EXPECT_EQ(valueOf(m, TMetadataGroup::File, "File.PictureSize"), QStringLiteral("480 \u00D7 360"));
    // Groups in their order, the maker's notes last.
    for (std::size_t i = 1; i < m.Sections.size(); ++i)
        EXPECT_LT(m.Sections[i - 1].Group, m.Sections[i].Group);
    // The strict comparison in the loop also rules out two sections of the same group, so back()
    // is the one place where the maker's notes can be.
    EXPECT_EQ(m.Sections.back().Group, TMetadataGroup::MakerNotes);
    // A lower bound instead of an exact count, since the number of maker's note items exiv2 knows
    // may differ between its releases.
    EXPECT_GT(m.Sections.back().Entries.size(), 20u);
    // The key and the label are separate: the lookup goes by exiv2's full key, while the label is
    // the spaced name shown to the user.
    const TMetadataEntry* label = find(m, TMetadataGroup::Exposure, QStringLiteral("Exif.Photo.ExposureTime"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Label, QStringLiteral("Exposure Time"));
}

TEST(PictureMetadata, GpsPositionAlsoInDecimalDegrees)
{
    QTemporaryDir dir;
    // Covers both signs of each axis: S makes the latitude negative and W the longitude. The first
    // row has seven decimals, so it also shows the cut to six: 48.8583701 becomes 48.858370 and
    // 2.2944813 becomes 2.294481.
    const struct { const char* lat; const char* latRef; const char* lon; const char* lonRef; const char* expected; } cases[] = {
        {"48.8583701", "N", "2.2944813", "E", "48.858370, 2.294481"},
        {"33.856784", "S", "151.215297", "E", "-33.856784, 151.215297"},
        {"40.689247", "N", "74.044502", "W", "40.689247, -74.044502"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        const QString path = dir.filePath(QStringLiteral("gps.jpg"));
        // QFile::copy refuses to overwrite, so without this removal the second case would fail on
        // the file left by the first.
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(TestDataPath(QStringLiteral("camera/Canon_40D.jpg")), path));
        // Exif keeps the size of a coordinate and its hemisphere in separate tags, so both must be
        // written; the reference alone carries the sign the test expects back.
        ASSERT_TRUE(exiftool({QStringLiteral("-GPSLatitude=") + QLatin1String(c.lat),
                              QStringLiteral("-GPSLatitudeRef=") + QLatin1String(c.latRef),
                              QStringLiteral("-GPSLongitude=") + QLatin1String(c.lon),
                              QStringLiteral("-GPSLongitudeRef=") + QLatin1String(c.lonRef), path}));
        const TPictureMetadata m = ReadPictureMetadata(path);
        ASSERT_FALSE(m.Sections.empty());
        const TMetadataSection* gps = nullptr;
        // The pointer stays valid because m lives until the end of this pass of the loop.
        for (const TMetadataSection& s : m.Sections)
            if (s.Group == TMetadataGroup::Gps)
                gps = &s;
        ASSERT_NE(gps, nullptr);
        ASSERT_FALSE(gps->Entries.empty());
        // Checks the place as well as the presence: the combined position has to come ahead of the
        // single GPS tags, which a lookup with find would not show.
        EXPECT_EQ(gps->Entries.front().Key, QStringLiteral("GPS.Position"));
        EXPECT_EQ(gps->Entries.front().Value, QLatin1String(c.expected));
    }
}

TEST(PictureMetadata, DecimalDegreesOfEveryForm)
{
    // One to three parts are accepted: 48 + 51/60 + 30.13/3600 gives 48.858369, 48 + 51.5/60 gives
    // 48.858333, and 12.5 stands for itself. Refused are an unknown reference letter, an empty
    // list, a negative part (the sign belongs to the reference) and 200 degrees, beyond the 180 a
    // longitude can reach.
    const struct { std::vector<double> dms; const char* ref; bool ok; double degrees; } cases[] = {
        {{48, 51, 30.13}, "N", true, 48.858369},
        {{48, 51.5}, "S", true, -48.858333},
        {{12.5}, "W", true, -12.5},
        {{1, 2, 3}, "X", false, 0},
        {{}, "N", false, 0},
        {{-1, 0, 0}, "N", false, 0},
        {{200, 0, 0}, "E", false, 0},
    };
    for (const auto& c : cases) {
        double degrees = 0;
        EXPECT_EQ(DecimalDegrees(c.dms, QLatin1String(c.ref), degrees), c.ok) << c.ref;
        // The degrees are compared just for accepted input; what a refused call leaves in the
        // variable is not part of the expectation.
        if (c.ok) {
            EXPECT_NEAR(degrees, c.degrees, 1e-6);
        }
    }
}

TEST(PictureMetadata, IptcAndXmpItemsAreListedToo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tagged.jpg"));
    ASSERT_TRUE(QFile::copy(TestDataPath(QStringLiteral("camera/Canon_40D.jpg")), path));
    ASSERT_TRUE(exiftool({QStringLiteral("-IPTC:Keywords=harbour"), QStringLiteral("-XMP-dc:Title=Evening light"),
                          QStringLiteral("-XMP-xmp:Rating=4"), path}));
    const TPictureMetadata m = ReadPictureMetadata(path);
    EXPECT_EQ(valueOf(m, TMetadataGroup::Description, "Iptc.Application2.Keywords"), QStringLiteral("harbour"));
    // An XMP title is a set of texts by language, and exiv2 puts the language in front of the
    // text, so the test looks for the title inside the value.
    EXPECT_TRUE(valueOf(m, TMetadataGroup::Description, "Xmp.dc.title").contains(QStringLiteral("Evening light")));
    EXPECT_EQ(valueOf(m, TMetadataGroup::Description, "Xmp.xmp.Rating"), QStringLiteral("4"));
}

TEST(PictureMetadata, RawFileFromItsOwnDirectories)
{
    QTemporaryDir dir;
    TDngOptions o;
    o.Scene = SplitScene(96, 64);
    // The preview is half the scene's size on each side, so the 96 × 64 expected below can come
    // only from the raw picture and not from the preview.
    o.PreviewPicture = SolidBitmap(48, 32, {1, 2, 3});
    const QString path = dir.filePath(QStringLiteral("shot.dng"));
    ASSERT_TRUE(WriteDngFile(path, o));
    const TPictureMetadata m = ReadPictureMetadata(path);
    // The test sets no camera, exposure or lens in the options, so these values are the ones the
    // DNG writer supplies by itself.
    EXPECT_EQ(valueOf(m, TMetadataGroup::Camera, "Exif.Image.Make"), QStringLiteral("Mirel"));
    EXPECT_EQ(valueOf(m, TMetadataGroup::Camera, "Exif.Image.Model"), QStringLiteral("Test Camera DNG"));
    EXPECT_EQ(valueOf(m, TMetadataGroup::Exposure, "Exif.Photo.ExposureTime"), QStringLiteral("1/125 s"));
    EXPECT_EQ(valueOf(m, TMetadataGroup::Exposure, "Exif.Photo.ISOSpeedRatings"), QStringLiteral("200"));
    EXPECT_EQ(valueOf(m, TMetadataGroup::Lens, "Exif.Photo.LensModel"), QStringLiteral("Mirel 50mm F1.8"));
    EXPECT_EQ(valueOf(m, TMetadataGroup::File, "File.Format"), QStringLiteral("Camera RAW"));
    EXPECT_EQ(valueOf(m, TMetadataGroup::File, "File.PictureSize"), QStringLiteral("96 \u00D7 64"));
}

TEST(PictureMetadata, FilesWithoutMetadataGiveTheFileAlone)
{
    QTemporaryDir dir;
    const QString garbage = dir.filePath(QStringLiteral("noise.jpg"));
    // The name ends in .jpg but the content is no picture. That is why File.Format must be absent
    // below: the format may not be taken from the extension.
    ASSERT_TRUE(WriteAll(garbage, QByteArray(5000, 'x')));
    const TPictureMetadata m = ReadPictureMetadata(garbage);
    ASSERT_EQ(m.Sections.size(), 1u);
    EXPECT_EQ(m.Sections[0].Group, TMetadataGroup::File);
    // 5000 / 1024 is 4.88, shown with one decimal as 4.9, followed by the exact count of bytes.
    EXPECT_EQ(valueOf(m, TMetadataGroup::File, "File.Size"), QStringLiteral("4.9 KB (5000 B)"));
    EXPECT_EQ(find(m, TMetadataGroup::File, QStringLiteral("File.Format")), nullptr);
    // A missing file and a folder give no section at all, unlike the unreadable picture above,
    // which still gets its File section.
    EXPECT_TRUE(ReadPictureMetadata(dir.filePath(QStringLiteral("missing.jpg"))).Sections.empty());
    EXPECT_TRUE(ReadPictureMetadata(dir.path()).Sections.empty());
}

TEST(PictureMetadata, GroupOfEachKindOfItem)
{
    // The same kind of fact must land in one group whichever family it comes from, as with the
    // Exif and XMP GPS rows. Items flagged as maker's notes go to MakerNotes, and those that fit
    // nowhere, such as PrintImageMatching, fall to Other.
    const struct { TMetadataItem::TFamily family; const char* group; const char* tag; bool maker; TMetadataGroup expected; } cases[] = {
        {TMetadataItem::Exif, "Image", "Make", false, TMetadataGroup::Camera},
        {TMetadataItem::Exif, "Photo", "BodySerialNumber", false, TMetadataGroup::Camera},
        {TMetadataItem::Exif, "Photo", "ISOSpeedRatings", false, TMetadataGroup::Exposure},
        {TMetadataItem::Exif, "Photo", "Flash", false, TMetadataGroup::Exposure},
        {TMetadataItem::Exif, "Photo", "LensModel", false, TMetadataGroup::Lens},
        {TMetadataItem::Exif, "Photo", "FocalLengthIn35mmFilm", false, TMetadataGroup::Lens},
        {TMetadataItem::Exif, "Image", "DateTime", false, TMetadataGroup::Dates},
        {TMetadataItem::Exif, "GPSInfo", "GPSAltitude", false, TMetadataGroup::Gps},
        {TMetadataItem::Exif, "Image", "Artist", false, TMetadataGroup::Description},
        {TMetadataItem::Exif, "Image", "XResolution", false, TMetadataGroup::File},
        {TMetadataItem::Exif, "Thumbnail", "Compression", false, TMetadataGroup::File},
        {TMetadataItem::Exif, "SubImage1", "ImageWidth", false, TMetadataGroup::File},
        {TMetadataItem::Exif, "Photo", "MakerNote", true, TMetadataGroup::MakerNotes},
        {TMetadataItem::Exif, "Canon", "ModelID", true, TMetadataGroup::MakerNotes},
        {TMetadataItem::Exif, "Image", "PrintImageMatching", false, TMetadataGroup::Other},
        {TMetadataItem::Iptc, "Application2", "Caption", false, TMetadataGroup::Description},
        {TMetadataItem::Iptc, "Application2", "DateCreated", false, TMetadataGroup::Dates},
        {TMetadataItem::Xmp, "exif", "GPSLatitude", false, TMetadataGroup::Gps},
        {TMetadataItem::Xmp, "aux", "Lens", false, TMetadataGroup::Lens},
        {TMetadataItem::Xmp, "xmp", "CreateDate", false, TMetadataGroup::Dates},
        {TMetadataItem::Xmp, "dc", "creator", false, TMetadataGroup::Description},
        {TMetadataItem::Xmp, "crs", "Exposure2012", false, TMetadataGroup::Other},
    };
    for (const auto& c : cases) {
        // Items are built by hand, so the grouping is tested without a file or exiv2's parsing.
        TMetadataItem item;
        item.Family = c.family;
        item.Group = QLatin1String(c.group);
        item.Tag = QLatin1String(c.tag);
        item.MakerNote = c.maker;
        EXPECT_EQ(MetadataGroupOf(item), c.expected) << c.group << "." << c.tag;
    }
}
