/*
 * Checks how EXIF values become display texts and record fields. The formatting tests run tables
 * of TextCase rows through one function each. The helpers item and le32 build raw property values,
 * which are set on a loaded picture and read back through GetPropertyText and HasProperty; the
 * ReadExifFields tests then take whole picture files and compare the finished fields. At the end
 * file names are sorted into readable and editable ones. No state passes from one test to another,
 * so their order does not matter.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "ImagingTestSupport.h"
#include "common/TestSupport.h"
#include "imaging/ExifProperties.h"
#include "imaging/GdipImage.h"

namespace {

struct TextCase {
    const char* input;
    const char* expected;
};

TEST(FormatExposureTime, ReducesCameraFractionsAsShown)
{
    // Below one, the fraction is shown as 1 over the rounded quotient: 100 / 3 = 33.3 gives 1/33.
    // Above one it is a whole part and a remainder, which stays even when it is zero: 30/10 gives
    // 3 0/1. A text without a slash comes back as it is.
    const TextCase cases[] = {
        {"10/1250", "1/125"}, {"1/60", "1/60"},   {"3/100", "1/33"}, {"2/4", "1/2"},     {"5/2", "2 1/2"},
        {"4/2", "2 0/2"},     {"30/10", "3 0/1"}, {"1/1", "1"},      {"0.008", "0.008"}, {"", ""},
        // Halves round to the even neighbour: 250 / 4 = 62.5 -> 62.
        {"4/250", "1/62"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(FormatExposureTime(QString::fromLatin1(c.input)), QString::fromLatin1(c.expected)) << c.input;
}

TEST(FormatExposureTime, ZeroDenominatorKeepsTheText)
{
    // There is no quotient to show here, so the text comes back whole, sign included.
    EXPECT_EQ(FormatExposureTime(QStringLiteral("5/0")), QStringLiteral("5/0"));
    EXPECT_EQ(FormatExposureTime(QStringLiteral("-7/0")), QStringLiteral("-7/0"));
}

TEST(FormatFocalLength, RoundsHalvesToEven)
{
    // 65/10 is 6.5 and 75/10 is 7.5; they go to the even neighbours 6 and 8, where rounding halves
    // up would give 7 for the first.
    const TextCase cases[] = {
        {"50/1", "50"}, {"63/10", "6"}, {"65/10", "6"}, {"75/10", "8"}, {"35", "35"}, {"5/0", "5/0"}, {"", ""},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(FormatFocalLength(QString::fromLatin1(c.input)), QString::fromLatin1(c.expected)) << c.input;
}

TEST(FormatShootDate, DashesTheDatePartOnly)
{
    // The colons after the blank belong to the time and must stay.
    const TextCase cases[] = {
        {"2005:03:12 10:20:30", "2005-03-12 10:20:30"},
        {"", ""},
        // Without a blank everything but the last character is the date part.
        {"2005:03:12:", "2005-03-12:"},
        {"x", "x"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(FormatShootDate(QString::fromLatin1(c.input)), QString::fromLatin1(c.expected)) << c.input;
}

TEST(OrientationNames, NineNamesAndNothingOutside)
{
    const QStringList names = OrientationNames();
    // The list is indexed by the EXIF orientation number, 0 to 8, and 0 has no name. Numbers on
    // either side give an empty name instead of reading past the list.
    ASSERT_EQ(names.size(), 9);
    EXPECT_EQ(names[0], QString());
    EXPECT_EQ(names[3], QStringLiteral("Ratate 180 Degrees"));
    EXPECT_EQ(names[5], QStringLiteral("Mirror Horizontally+Levorotation 270 Degrees"));
    EXPECT_EQ(names[7], QStringLiteral("Mirror Horizontally+Levorotation 90 Degrees"));
    EXPECT_EQ(OrientationName(-1), QString());
    EXPECT_EQ(OrientationName(9), QString());
    EXPECT_EQ(OrientationName(65535), QString());
}

TPropertyItem item(std::uint32_t id, std::uint16_t type, const QByteArray& value)
{
    TPropertyItem i;
    i.Id = id;
    i.Type = type;
    i.Value = value;
    return i;
}

QByteArray le32(std::uint32_t a, std::uint32_t b = 0, bool two = false)
{
    // memcpy copies in the machine's own byte order, so on a little-endian one le32(10, 1250,
    // true) is 0A 00 00 00 E2 04 00 00. Without two the result has four bytes, which the row with
    // the too short rational needs.
    QByteArray out(two ? 8 : 4, '\0');
    std::memcpy(out.data(), &a, 4);
    if (two)
        std::memcpy(out.data() + 4, &b, 4);
    return out;
}

TEST(GetPropertyText, ReadsEachTypeByItsRule)
{
    TGdipImage image = TGdipImage::FromFile(SeedPath(QStringLiteral("grey.jpg")));
    ASSERT_TRUE(image.IsValid());
    // ASCII text ends at the first zero byte, or else runs to its end with blanks kept. A short
    // gives its first value only: 06 00 09 00 holds two and reads 6. A long is read as signed, so
    // 0xFFFFFFFF becomes -1. Byte and undefined values give no text.
    struct Case {
        TPropertyItem item;
        const char* expected;
    } cases[] = {
        {item(1, PropertyTagTypeASCII, QByteArray("Canon\0", 6)), "Canon"},
        {item(2, PropertyTagTypeASCII, QByteArray("Canon  ")), "Canon  "},
        {item(3, PropertyTagTypeASCII, QByteArray("ab\0cd", 5)), "ab"},
        {item(4, PropertyTagTypeShort, QByteArray("\x06\x00\x09\x00", 4)), "6"},
        {item(5, PropertyTagTypeShort, QByteArray("\xFF\xFF", 2)), "65535"},
        {item(6, PropertyTagTypeLong, le32(0xFFFFFFFFu)), "-1"},
        {item(7, PropertyTagTypeSLONG, le32(0x80000000u)), "-2147483648"},
        {item(8, PropertyTagTypeRational, le32(10, 1250, true)), "10/1250"},
        {item(9, PropertyTagTypeSRational, le32(static_cast<std::uint32_t>(-1), 3, true)), "-1/3"},
        {item(10, PropertyTagTypeByte, QByteArray("\x01", 1)), ""},
        {item(11, PropertyTagTypeUndefined, QByteArray("0220")), ""},
        // Values too short for their type give nothing rather than a stray read.
        {item(12, PropertyTagTypeShort, QByteArray("\x01", 1)), ""},
        {item(13, PropertyTagTypeRational, le32(10)), ""},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(image.SetPropertyItem(c.item), Ok);
        EXPECT_EQ(GetPropertyText(image, c.item.Id), QString::fromLatin1(c.expected)) << c.item.Id;
        // An item counts as present even when its type gives no text, so an empty text alone does
        // not mean that the item is missing.
        EXPECT_TRUE(HasProperty(image, c.item.Id));
    }
    EXPECT_EQ(GetPropertyText(image, 0x9999), QString());
    EXPECT_FALSE(HasProperty(image, 0x9999));
}

struct CameraCase {
    const char* file;
    const char* make;
    const char* model;
    const char* exposure;
    const char* focal;
    const char* date;
    int orientation;
    bool thumb;
};

TEST(ReadExifFields, CameraFilesReadAsTheThumbnailListShowsThem)
{
    // The expected values are the formatted ones, with dashes in the date and a plain number as
    // focal length. An empty text or orientation 0 stands for an item that is not there.
    const CameraCase cases[] = {
        {"Canon_40D.jpg", "Canon", "Canon EOS 40D", "1/160", "135", "2008-05-30 15:56:01", 1, true},
        {"Nikon_D70.jpg", "NIKON CORPORATION", "NIKON D70", "1/200", "100", "2008-03-15 09:52:01", 1, true},
        // Trailing blanks of ASCII items are kept.
        {"Pentax_K10D.jpg", "PENTAX Corporation ", "PENTAX K10D        ", "1/180", "90", "2008-05-04 16:47:24", 1,
         true},
        {"Fujifilm_FinePix_E500.jpg", "FUJIFILM", "FinePix E500   ", "1/80", "5", "2006-08-17 09:24:48", 1, false},
        // No exposure time in this file.
        {"Fujifilm_FinePix6900ZOOM.jpg", "FUJIFILM", "FinePix6900ZOOM", "", "22", "2001-02-19 06:40:05", 1, true},
        // Orientation only in XMP, which is not a property item.
        {"Canon_DIGITAL_IXUS_400.jpg", "Canon", "Canon DIGITAL IXUS 400", "1/200", "15", "2004-08-27 13:52:55", 0,
         true},
        {"Reconyx_HC500_Hyperfire.jpg", "", "", "1/55", "", "", 0, false},
    };
    for (const CameraCase& c : cases) {
        const TGdipImage image = TGdipImage::FromFile(TestDataPath(QStringLiteral("camera/") + QString::fromLatin1(c.file)));
        ASSERT_TRUE(image.IsValid()) << c.file;
        const TExifFields f = ReadExifFields(image);
        EXPECT_EQ(f.EquipMake, QString::fromLatin1(c.make)) << c.file;
        EXPECT_EQ(f.EquipModel, QString::fromLatin1(c.model)) << c.file;
        EXPECT_EQ(f.ExposureTime, QString::fromLatin1(c.exposure)) << c.file;
        EXPECT_EQ(f.FocalLength, QString::fromLatin1(c.focal)) << c.file;
        EXPECT_EQ(f.DTOrigin, QString::fromLatin1(c.date)) << c.file;
        EXPECT_EQ(f.Orientation, c.orientation) << c.file;
        EXPECT_EQ(f.HasThumbData, c.thumb) << c.file;
        // Holds for the Reconyx row too, where the exposure time is the only one of these texts
        // present.
        EXPECT_TRUE(f.HasExifInfo) << c.file;
    }
}

TEST(ReadExifFields, JpegWithoutExifGivesEmptyFields)
{
    const TGdipImage image = TGdipImage::FromFile(SeedPath(QStringLiteral("grey.jpg")));
    ASSERT_TRUE(image.IsValid());
    const TExifFields f = ReadExifFields(image);
    EXPECT_FALSE(f.HasExifInfo);
    EXPECT_FALSE(f.HasThumbData);
    EXPECT_EQ(f.Orientation, 0);
    EXPECT_TRUE(f.EquipMake.isEmpty() && f.EquipModel.isEmpty() && f.ExposureTime.isEmpty() &&
                f.FocalLength.isEmpty() && f.DTOrigin.isEmpty());
    // One tag for each field above: maker, model, exposure time, focal length, date, orientation
    // and thumbnail data.
    for (std::uint32_t tag : {0x010Fu, 0x0110u, 0x829Au, 0x920Au, 0x9003u, 0x0112u, 0x501Bu})
        EXPECT_FALSE(HasProperty(image, tag)) << tag;
}

TEST(ReadExifFields, OrientationExamplesReadTheirValue)
{
    for (int n = 0; n <= 8; ++n) {
        for (const char* shape : {"Landscape", "Portrait"}) {
            const QString name = QStringLiteral("orientation/%1_%2.jpg").arg(QLatin1String(shape)).arg(n);
            const TGdipImage image = TGdipImage::FromFile(TestDataPath(name));
            EXPECT_EQ(ReadExifFields(image).Orientation, n) << name.toStdString();
        }
    }
}

TEST(IsExifFileName, JpegAndCameraExtensionsInAnyCase)
{
    // Read, and written by the editor, or only read (RAW files).
    const struct { const char* name; bool read, edited; } cases[] = {
        {"a.jpg", true, true},   {"a.JPG", true, true},   {"b.jpeg", true, true},    {"c.Jpe", true, true},
        {"d.jfif", true, true},  {"e.dng", true, false},  {"f.NEF", true, false},    {"g.cr2", true, false},
        {"a.png", false, false}, {"a.tif", false, false}, {"jpg", false, false},     {"a.jpg.txt", false, false},
        {"a.exif", false, false}};
    // The last extension decides: "a.jpg.txt" is refused, and so is "jpg", which has no dot.
    for (const auto& c : cases) {
        EXPECT_EQ(IsExifFileName(QString::fromLatin1(c.name)), c.read) << c.name;
        EXPECT_EQ(IsExifEditableFileName(QString::fromLatin1(c.name)), c.edited) << c.name;
    }
}

} // namespace
