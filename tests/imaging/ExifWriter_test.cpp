// Writing EXIF items into JPEG files in place: checked against exiftool and
// djpeg, on the camera files, on maker notes that break when anything moves,
// on files without EXIF, on damaged files and with hostile texts; the backup
// copy, the kept time and mode, failures that leave the file whole and no
// backup; the date and focal-length texts.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/LockedFolder.h"
#include "common/TestSupport.h"
#include "imaging/ExifProperties.h"
#include "imaging/ExifWriter.h"
#include "imaging/ExifTestSupport.h"
#include "imaging/GdipImage.h"
#include "imaging/ImagingTestSupport.h"
#include "imaging/ThumbnailCache.h"
#include "shell/AtomicFile.h"
#include "shell/FileWriteTime.h"

namespace {

// A new fixture is made for each test, so every test works in an empty folder of its own, which
// goes with it. The tests edit copies in there, not the shared test data.
class ExifWriterTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString copyData(const QString& relative, const QString& name = QString())
    {
        const QString target = dir.filePath(name.isEmpty() ? QFileInfo(relative).fileName() : name);
        // QFile::copy refuses to overwrite, so an earlier copy has to go first; tests that loop
        // over cases rely on getting a fresh file under the same name.
        QFile::remove(target);
        EXPECT_TRUE(QFile::copy(TestDataPath(relative), target)) << relative.toStdString();
        // QFile::copy also takes over the source's permissions, which may be read-only. Mode 0644
        // makes sure that a refusal comes from the case being tested.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        return target;
    }

    // Hidden entries are listed too, so a temporary file whose name starts with a dot is found as
    // well. The order by name lets tests compare with a fixed list.
    QStringList folderEntries() const
    {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    // The focal length 58/10 is 5.8: exiftool reports it so, while the program's own reader rounds
    // it to 6, and the tests check both.
    static TExifChanges allFive()
    {
        TExifChanges c;
        c.Make = QStringLiteral("Mirel Maker");
        c.Model = QStringLiteral("Model X-1");
        c.DateTimeOriginal = QStringLiteral("2005:03:12 10:20:30");
        c.Orientation = 6;
        c.FocalLength = std::make_pair(58u, 10u);
        return c;
    }

    QTemporaryDir dir;
};

TEST_F(ExifWriterTest, CameraFilesGetTheItemsAndKeepPictureAndEveryOtherTag)
{
    // The maker stays: readers recognise maker notes by it.
    TExifChanges changes = allFive();
    changes.Make.reset();
    const QSet<QString> written = {QStringLiteral("IFD0:Model"), QStringLiteral("IFD0:Orientation"),
                                   QStringLiteral("ExifIFD:DateTimeOriginal"), QStringLiteral("ExifIFD:FocalLength")};
    const QStringList files = QDir(TestDataPath(QStringLiteral("camera")))
                                  .entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    // Without a lower bound, a missing or nearly empty folder would let the loop pass without
    // testing anything.
    ASSERT_GE(files.size(), 10);
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        const QString path = copyData(QStringLiteral("camera/") + name);
        const QByteArray before = ReadAll(path);
        const QByteArray pixels = DjpegPixels(path);
        const QJsonObject tagsBefore = ExifToolTags(path);
        // ExifToolTags gives an empty object when exiftool fails, and comparing with that would
        // prove nothing.
        ASSERT_FALSE(tagsBefore.isEmpty());

        QString error;
        ASSERT_TRUE(WriteExifFile(path, changes, &error)) << error.toStdString();

        const QJsonObject tags = ExifToolTags(path);
        EXPECT_EQ(tags.value(QStringLiteral("IFD0:Model")).toString(), QStringLiteral("Model X-1"));
        EXPECT_EQ(tags.value(QStringLiteral("ExifIFD:DateTimeOriginal")).toString(),
                  QStringLiteral("2005:03:12 10:20:30"));
        EXPECT_EQ(tags.value(QStringLiteral("IFD0:Orientation")).toInt(), 6);
        EXPECT_DOUBLE_EQ(tags.value(QStringLiteral("ExifIFD:FocalLength")).toDouble(), 5.8);

        // Every other tag reads as before; only the places of moved blocks
        // change. When an item has to be added, exiv2 lays the maker note out
        // anew: two known differences in exiftool's reading of that, on these
        // two files, are the only ones allowed.
        const QString lost = name == QLatin1String("Canon_DIGITAL_IXUS_400.jpg") ? QStringLiteral("Canon:FlashOutput")
                                                                                 : QString();
        const QString gained = name == QLatin1String("Panasonic_DMC-FZ30.jpg") ? QStringLiteral("Panasonic:DataDump")
                                                                                : QString();
        // This pass finds lost and changed tags: a missing key yields an undefined value, which
        // differs from the old one. Tags ending in Offset or Start are left out as places that may
        // move. The pass after it goes the other way and finds tags the edit brought in.
        for (auto it = tagsBefore.begin(); it != tagsBefore.end(); ++it) {
            const QString& key = it.key();
            if (written.contains(key) || key.endsWith(QLatin1String("Offset")) ||
                key.endsWith(QLatin1String("Start")) || key == lost)
                continue;
            EXPECT_EQ(tags.value(key), it.value()) << key.toStdString();
        }
        for (auto it = tags.begin(); it != tags.end(); ++it)
            EXPECT_TRUE(tagsBefore.contains(it.key()) || written.contains(it.key()) || it.key() == gained)
                << "new " << it.key().toStdString();

        const QByteArray after = ReadAll(path);
        // ScanData is empty when its walk fails, so two failed walks would compare equal; this
        // check rules that out.
        EXPECT_FALSE(ScanData(before).isEmpty());
        EXPECT_TRUE(ScanData(after) == ScanData(before)) << "compressed picture changed";
        EXPECT_TRUE(DjpegPixels(path) == pixels);

        // Our own reader sees the same.
        const TExifFields fields = ReadExifFields(TGdipImage::FromFile(path));
        EXPECT_EQ(fields.EquipModel, QStringLiteral("Model X-1"));
        EXPECT_EQ(fields.DTOrigin, QStringLiteral("2005-03-12 10:20:30"));
        EXPECT_EQ(fields.FocalLength, QStringLiteral("6"));
        EXPECT_EQ(fields.Orientation, 6);
        EXPECT_EQ(fields.HasThumbData, tagsBefore.contains(QStringLiteral("IFD1:ThumbnailImage")));
    }
}

// Maker notes whose offsets count from a base of the camera's own (these
// Canon files: exiftool adjusts the base by -128). A block laid out anew
// breaks them for every reader, so every edit must leave each byte it does
// not write where it was.
class MakerNotesOfTheirOwnBase : public ExifWriterTest {
protected:
    using TRange = std::pair<qsizetype, qsizetype>; // first byte, length

    // The bytes an edit of the item Tag may change: its 12-byte directory
    // entry and its value, as exiftool finds them.
    static std::vector<TRange> slotOf(const QString& path, const QByteArray& bytes, unsigned tag)
    {
        const TValuePlace value = ExifToolValuePlace(path, tag);
        EXPECT_GE(value.At, 0) << "tag " << tag;
        const qsizetype tiff = bytes.indexOf(QByteArray("Exif\0\0", 6)) + 6;
        // Both helpers read the low byte first, so the files used here must hold little-endian
        // blocks.
        const auto u16 = [&](qsizetype i) { return unsigned(quint8(bytes[i])) | unsigned(quint8(bytes[i + 1])) << 8; };
        const auto u32 = [&](qsizetype i) { return u16(i) | u16(i + 2) << 16; };
        qsizetype entry = -1;
        // A value of up to four bytes stands in the last field of its entry, eight bytes in, so
        // the entry begins eight bytes before it.
        if (value.Length <= 4) {
            entry = value.At - 8;
        } else {
            // A longer value is known by its offset. The search starts behind the 8-byte header,
            // goes in steps of two and wants both the tag and the offset to match, since the tag
            // alone could turn up by chance in other data. A value 200 bytes into the block
            // belongs to the entry whose last four bytes hold 200.
            for (qsizetype i = tiff + 8; i + 12 <= bytes.size() && entry < 0; i += 2)
                if (u16(i) == tag && u32(i + 8) == unsigned(value.At - tiff))
                    entry = i;
        }
        EXPECT_TRUE(entry >= 0 && u16(entry) == tag) << "no entry of tag " << tag;
        // The two ranges overlap when the value stands in its entry, which does no harm: a byte in
        // either range is allowed.
        return {{entry, 12}, {value.At, value.Length}};
    }

    static std::string jsonText(const QJsonValue& value)
    {
        // A QJsonDocument holds an array or an object, hence the array around the value. Comparing
        // the text makes failures readable and keeps types apart: the number 3 is not the text
        // "3".
        return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
    }

    static QJsonObject makerNoteTags(const QJsonObject& tags)
    {
        QJsonObject canon;
        for (auto it = tags.begin(); it != tags.end(); ++it)
            if (it.key().startsWith(QLatin1String("Canon:")))
                canon.insert(it.key(), it.value());
        return canon;
    }
};

TEST_F(MakerNotesOfTheirOwnBase, EveryKindOfEditKeepsThemAndMovesNothing)
{
    struct Case {
        const char* What;
        TExifChanges Changes;
        QString Tag; // exiftool's name of a written item
        QJsonValue Expected; // its value as exiftool reads it (-n)
        bool Grows; // the edit must make room at the end of the block
    };
    // Fills an empty TExifChanges through a small function, so that a table row sets just the
    // items it is about.
    const auto edit = [](auto set) {
        TExifChanges c;
        set(c);
        return c;
    };
    // A text item takes its characters and a zero byte. "Canon PowerShot SX60 HX" needs 24 bytes,
    // as many as the old model; the shorter name needs 21 and fits, the one ending in "edited"
    // needs 32 and must go to the end of the block. A cleared date is the zero byte alone, which
    // fits into the four-byte field of the entry.
    const Case cases[] = {
        {"orientation", edit([](TExifChanges& c) { c.Orientation = 3; }), QStringLiteral("IFD0:Orientation"), 3, false},
        {"date of shooting", edit([](TExifChanges& c) { c.DateTimeOriginal = QStringLiteral("2021:12:24 18:30:05"); }),
         QStringLiteral("ExifIFD:DateTimeOriginal"), QStringLiteral("2021:12:24 18:30:05"), false},
        {"date cleared: the value moves into the entry",
         edit([](TExifChanges& c) { c.DateTimeOriginal = QString(); }), QStringLiteral("ExifIFD:DateTimeOriginal"),
         QStringLiteral(""), false},
        {"focal length", edit([](TExifChanges& c) { c.FocalLength = std::make_pair(125u, 10u); }),
         QStringLiteral("ExifIFD:FocalLength"), 12.5, false},
        {"shorter model", edit([](TExifChanges& c) { c.Model = QStringLiteral("Canon PowerShot SX60"); }),
         QStringLiteral("IFD0:Model"), QStringLiteral("Canon PowerShot SX60"), false},
        {"model of the same length", edit([](TExifChanges& c) { c.Model = QStringLiteral("Canon PowerShot SX60 HX"); }),
         QStringLiteral("IFD0:Model"), QStringLiteral("Canon PowerShot SX60 HX"), false},
        {"longer model", edit([](TExifChanges& c) { c.Model = QStringLiteral("Canon PowerShot SX60 HS, edited"); }),
         QStringLiteral("IFD0:Model"), QStringLiteral("Canon PowerShot SX60 HS, edited"), true},
        {"all at once, one of them longer", edit([](TExifChanges& c) {
             c.Orientation = 8;
             c.DateTimeOriginal = QStringLiteral("2001:02:03 04:05:06");
             c.FocalLength = std::make_pair(3u, 1u);
             // Only the model outgrows its place; the other three items still have to be written
             // where they stand.
             c.Model = QStringLiteral("Canon PowerShot SX60 HS with a much longer model name");
         }),
         QStringLiteral("IFD0:Model"), QStringLiteral("Canon PowerShot SX60 HS with a much longer model name"), true},
    };
    for (const QString& name : {QStringLiteral("canon_hdr_NO.jpg"), QStringLiteral("canon_hdr_YES.jpg")}) {
        // What the untouched file holds, read once for all edits.
        const QString original = copyData(QStringLiteral("makernote/") + name, QStringLiteral("original.jpg"));
        const QByteArray before = ReadAll(original);
        const QJsonObject canonBefore = makerNoteTags(ExifToolTags(original));
        // With few or no tags read beforehand, the later comparison would pass on almost nothing.
        ASSERT_GE(canonBefore.size(), 80) << name.toStdString() << ": the maker notes read in full before the edit";
        std::map<unsigned, std::vector<TRange>> slots;
        // The ranges are measured on the untouched file. Taken from the edited one, they would
        // follow an item that moved and hide the move.
        for (const unsigned tag : {0x0112u, 0x9003u, 0x920Au, 0x0110u})
            slots[tag] = slotOf(original, before, tag);

        for (const Case& c : cases) {
            SCOPED_TRACE(name.toStdString() + ": " + c.What);
            const QString path = copyData(QStringLiteral("makernote/") + name);
            std::vector<TRange> allowed;
            // Picks the slots of just the items this case sets. A cleared date counts as set,
            // since the optional then holds an empty text.
            const std::pair<bool, unsigned> items[] = {{bool(c.Changes.Orientation), 0x0112},
                                                       {bool(c.Changes.DateTimeOriginal), 0x9003},
                                                       {bool(c.Changes.FocalLength), 0x920A},
                                                       {bool(c.Changes.Model), 0x0110}};
            for (const auto& [changed, tag] : items)
                if (changed)
                    allowed.insert(allowed.end(), slots[tag].begin(), slots[tag].end());

            QString error;
            ASSERT_TRUE(WriteExifFile(path, c.Changes, &error)) << error.toStdString();

            const QJsonObject tags = ExifToolTags(path);
            EXPECT_EQ(jsonText(tags.value(c.Tag)), jsonText(c.Expected));
            const QJsonObject canon = makerNoteTags(tags);
            EXPECT_EQ(canon.size(), canonBefore.size());
            EXPECT_EQ(jsonText(canon), jsonText(canonBefore));

            // Only the written slots differ; a longer value adds bytes at
            // the end of the EXIF segment, whose length then changes too.
            const QByteArray after = ReadAll(path);
            const qsizetype app1 = before.indexOf("\xFF\xE1");
            // The arithmetic below expects the EXIF segment directly behind the two-byte
            // start-of-image marker.
            ASSERT_EQ(app1, 2);
            // The length field counts its own two bytes but not the marker's, hence the extra 2:
            // with a length of 0x1000 the segment ends at 2 + 2 + 4096 = 4100.
            const qsizetype app1End = app1 + 2 + ((qsizetype(quint8(before[app1 + 2])) << 8) | quint8(before[app1 + 3]));
            const qsizetype added = after.size() - before.size();
            if (c.Grows) {
                EXPECT_GT(added, 0);
                allowed.push_back({app1 + 2, 2});
            } else {
                EXPECT_EQ(added, 0);
            }
            // In a file that shrank, the positions used below could lie past its end, so the test
            // stops here.
            ASSERT_GE(added, 0);
            std::vector<qsizetype> outside;
            // Positions are compared one to one up to the old end of the segment. Added bytes lie
            // beyond it and have no old counterpart.
            for (qsizetype i = 0; i < app1End; ++i) {
                if (before[i] == after[i])
                    continue;
                const bool inSlot = std::any_of(allowed.begin(), allowed.end(), [&](const TRange& r) {
                    return i >= r.first && i < r.first + r.second;
                });
                if (!inSlot)
                    outside.push_back(i);
            }
            EXPECT_TRUE(outside.empty()) << outside.size() << " bytes changed outside the written slots, the first at "
                                         << (outside.empty() ? 0 : outside.front());
            // What followed the segment must be found again, shifted by the added bytes and
            // otherwise unchanged.
            EXPECT_TRUE(after.mid(app1End + added) == before.mid(app1End)) << "what follows the EXIF segment moved";
        }
    }
}

TEST_F(ExifWriterTest, MakerIsWrittenAndTheThumbnailKept)
{
    const QString path = copyData(QStringLiteral("camera/Nikon_D70.jpg"));
    const QByteArray thumbnail = ExifToolBinary(path, QStringLiteral("ThumbnailImage"));
    // Two empty results would compare equal below, so there has to be a thumbnail first.
    ASSERT_FALSE(thumbnail.isEmpty());
    ASSERT_TRUE(WriteExifFile(path, allFive()));
    EXPECT_EQ(ExifTool(path, QStringLiteral("Make")), QStringLiteral("Mirel Maker"));
    EXPECT_TRUE(ExifToolBinary(path, QStringLiteral("ThumbnailImage")) == thumbnail);
    EXPECT_EQ(ReadExifFields(TGdipImage::FromFile(path)).EquipMake, QStringLiteral("Mirel Maker"));
}

TEST_F(ExifWriterTest, OnlyTheGivenItemsChange)
{
    const QString path = copyData(QStringLiteral("camera/Nikon_D70.jpg"));
    TExifChanges changes;
    changes.Model = QStringLiteral("Changed");
    ASSERT_TRUE(WriteExifFile(path, changes));
    // These are the values of the untouched file, so a writer that stored empty values for the
    // items not set would fail here.
    EXPECT_EQ(ExifTool(path, QStringLiteral("Make")), QStringLiteral("NIKON CORPORATION"));
    EXPECT_EQ(ExifTool(path, QStringLiteral("Model")), QStringLiteral("Changed"));
    EXPECT_EQ(ExifTool(path, QStringLiteral("FocalLength")), QStringLiteral("100"));
    EXPECT_EQ(ExifTool(path, QStringLiteral("DateTimeOriginal")), QStringLiteral("2008:03:15 09:52:01"));
}

TEST_F(ExifWriterTest, EmptyTextsBecomeItemsHoldingOnlyTheZeroByte)
{
    const QString path = copyData(QStringLiteral("camera/Canon_40D.jpg"));
    // An empty text and an invalid QDateTime clear their items, while orientation 0 is written as
    // a value.
    ASSERT_TRUE(SaveExifProperties(path, QString(), QString(), QStringLiteral("fifty"), QDateTime(), 0));
    EXPECT_EQ(ExifTool(path, QStringLiteral("Make")), QString());
    EXPECT_EQ(ExifTool(path, QStringLiteral("DateTimeOriginal")), QString());
    EXPECT_EQ(ExifTool(path, QStringLiteral("Orientation")), QStringLiteral("0"));
    // A focal length that is no number leaves the item alone.
    EXPECT_EQ(ExifTool(path, QStringLiteral("FocalLength")), QStringLiteral("135"));
    const TGdipImage image = TGdipImage::FromFile(path);
    // For exiftool's helper a missing item and an empty one both give an empty text. Reading the
    // raw item tells them apart: it must exist and be exactly one zero byte.
    for (const std::uint32_t tag : {PropertyTagEquipMake, PropertyTagExifDTOrig}) {
        TPropertyItem item;
        ASSERT_EQ(image.GetPropertyItem(tag, item), Ok);
        EXPECT_EQ(item.Value, QByteArray(1, '\0'));
    }
}

TEST_F(ExifWriterTest, FileWithoutExifGetsABlock)
{
    const QString path = dir.filePath(QStringLiteral("plain.jpg"));
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(10, 120, 200));
    ASSERT_TRUE(picture.save(path, "JPEG", 90));
    // Makes sure that the encoder wrote no maker, so the one read later can only come from the
    // edit.
    ASSERT_EQ(ExifTool(path, QStringLiteral("Make")), QString());
    const QByteArray scan = ScanData(ReadAll(path));
    ASSERT_TRUE(WriteExifFile(path, allFive()));
    EXPECT_EQ(ExifTool(path, QStringLiteral("Make")), QStringLiteral("Mirel Maker"));
    EXPECT_EQ(ExifTool(path, QStringLiteral("Orientation")), QStringLiteral("6"));
    EXPECT_TRUE(ScanData(ReadAll(path)) == scan);
    EXPECT_EQ(ReadExifFields(TGdipImage::FromFile(path)).EquipModel, QStringLiteral("Model X-1"));
}

TEST_F(ExifWriterTest, DamagedFilesAreRefusedOrGetAValidBlockNeverACorruptFile)
{
    const QStringList files = QDir(TestDataPath(QStringLiteral("invalid")))
                                  .entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        const QString path = copyData(QStringLiteral("invalid/") + name);
        const QByteArray before = ReadAll(path);
        // May be empty for a picture djpeg cannot decode; the comparison below then asks that this
        // stays so.
        const QByteArray pixels = DjpegPixels(path);
        QString error;
        // Which files can be written is not laid down here, only that a written one reads back
        // with its picture unchanged, and that a refused one keeps every byte and gives a reason.
        if (WriteExifFile(path, allFive(), &error)) {
            EXPECT_EQ(ExifTool(path, QStringLiteral("Make")), QStringLiteral("Mirel Maker"));
            EXPECT_EQ(ExifTool(path, QStringLiteral("Orientation")), QStringLiteral("6"));
            EXPECT_TRUE(ScanData(ReadAll(path)) == ScanData(before));
            EXPECT_TRUE(DjpegPixels(path) == pixels);
        } else {
            EXPECT_FALSE(error.isEmpty());
            EXPECT_TRUE(ReadAll(path) == before) << "a refused file must stay as it was";
        }
        EXPECT_EQ(folderEntries(), QStringList{name}) << "no temporary file may remain";
        // Removed so that the next file is again alone in the folder, as the check above expects.
        QFile::remove(path);
    }
}

TEST_F(ExifWriterTest, TruncatedExifSegmentLeavesTheFileWhole)
{
    // An APP1 segment whose length runs past the end of the file.
    QByteArray bytes = ReadAll(TestDataPath(QStringLiteral("camera/Canon_40D.jpg")));
    const qsizetype app1 = bytes.indexOf("\xFF\xE1");
    ASSERT_GT(app1, 0);
    // 300 bytes from the marker on are kept, while the segment's length field still claims the
    // full size.
    bytes.truncate(app1 + 300);
    const QString path = dir.filePath(QStringLiteral("truncated.jpg"));
    ASSERT_TRUE(WriteAll(path, bytes));
    QString error;
    EXPECT_FALSE(WriteExifFile(path, allFive(), &error));
    EXPECT_TRUE(ReadAll(path) == bytes);
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("truncated.jpg")});
}

TEST_F(ExifWriterTest, NothingTypedCanCorruptTheFile)
{
    struct Case {
        const char* What;
        QString Text;
        bool Written;
        QString ReadBack; // what our reader reads when written
        bool ExifToolSame; // exiftool shows control characters as dots
    };
    // Far above the 65535 that a segment's 16-bit length can state.
    const QString longText(200000, QLatin1Char('x'));
    const QString unicode = QStringLiteral("\u00C4rger \u5199\u771F \"quoted\" <tag> & ;");
    // The row with the zero character hands over seven characters and must read back as "abc",
    // since the text ends at the first zero byte. Control characters must come back unchanged from
    // our own reader; exiftool's view of them is not compared.
    const Case cases[] = {
        {"unicode and quotes", unicode, true, unicode, true},
        {"control characters", QStringLiteral("a\tb\rc\nd"), true, QStringLiteral("a\tb\rc\nd"), false},
        {"zero character ends the text", QStringLiteral("abc") + QChar(0) + QStringLiteral("def"), true,
         QStringLiteral("abc"), true},
        {"a thousand characters", QString(1000, QLatin1Char('m')), true, QString(1000, QLatin1Char('m')), true},
        {"too long for a JPEG segment", longText, false, QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const QString path = copyData(QStringLiteral("camera/Canon_40D.jpg"));
        const QByteArray before = ReadAll(path);
        TExifChanges changes;
        changes.Make = c.Text;
        QString error;
        EXPECT_EQ(WriteExifFile(path, changes, &error), c.Written) << error.toStdString();
        if (c.Written) {
            EXPECT_EQ(ReadExifFields(TGdipImage::FromFile(path)).EquipMake, c.ReadBack);
            if (c.ExifToolSame) {
                EXPECT_EQ(ExifTool(path, QStringLiteral("Make")), c.ReadBack);
            }
            EXPECT_TRUE(ScanData(ReadAll(path)) == ScanData(before));
            EXPECT_EQ(ExifTool(path, QStringLiteral("Model")), QStringLiteral("Canon EOS 40D"));
        } else {
            EXPECT_FALSE(error.isEmpty());
            EXPECT_TRUE(ReadAll(path) == before);
        }
        EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("Canon_40D.jpg")});
    }
}

TEST_F(ExifWriterTest, ContentsThatAreNoJpegAreRefused)
{
    const QString path = copyData(QStringLiteral("camera/Canon_40D.jpg"), QStringLiteral("really-a-png.jpg"));
    // The format argument beats the .jpg in the name, so the file holds PNG data and the refusal
    // has to come from its contents.
    QImage(8, 8, QImage::Format_RGB32).save(path, "PNG");
    const QByteArray before = ReadAll(path);
    QString error;
    EXPECT_FALSE(WriteExifFile(path, allFive(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(ReadAll(path) == before);
}

TEST_F(ExifWriterTest, ReadOnlyFileIsRefusedAndLeftWhole)
{
    const QString path = copyData(QStringLiteral("camera/Canon_40D.jpg"));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    const QByteArray before = ReadAll(path);
    QString error;
    EXPECT_FALSE(WriteExifFile(path, allFive(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(ReadAll(path) == before);
    EXPECT_EQ(FilePermissionBits(path), 0444);
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("Canon_40D.jpg")});
}

TEST_F(ExifWriterTest, ModeIsKeptAndALinkStaysALink)
{
    const QString path = copyData(QStringLiteral("camera/Canon_40D.jpg"));
    // 0640 differs from the 0644 that copyData sets and that new files commonly get, so a mode
    // that is not carried over shows.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    const QString link = dir.filePath(QStringLiteral("link.jpg"));
    ASSERT_TRUE(QFile::link(path, link));
    // The edit goes through the link. Putting a new file in place of the link's own name would
    // turn it into a plain file and leave the real picture unedited.
    ASSERT_TRUE(WriteExifFile(link, allFive()));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ExifTool(path, QStringLiteral("Make")), QStringLiteral("Mirel Maker"));
    EXPECT_EQ(FilePermissionBits(path), 0640);
}

TEST_F(ExifWriterTest, EditKeepsTheTimeToTheNanosecondAndBacksUpOnce)
{
    const QString path = copyData(QStringLiteral("camera/Canon_40D.jpg"), QStringLiteral("photo.jpg"));
    const QByteArray original = ReadAll(path);
    // Whole seconds times 1000000000 plus nanoseconds. The digits at the end show any rounding to
    // microseconds or milliseconds. The cast comes first because the product of the two plain ints
    // would overflow.
    const TFileTime time = TFileTime(1234567890) * 1000000000 + 123456789;
    ASSERT_TRUE(SetFileWriteTime(path, time));
    // On a file system that cannot hold this time the later checks would fail for the wrong
    // reason, so the test stops here.
    ASSERT_EQ(GetFileWriteTime(path), time);

    TExifChanges first;
    first.Make = QStringLiteral("First");
    ASSERT_TRUE(EditExifFile(path, first, true));
    EXPECT_EQ(GetFileWriteTime(path), time);
    const QString backup = dir.filePath(QStringLiteral("photo.~jpg"));
    EXPECT_TRUE(ReadAll(backup) == original);
    EXPECT_EQ(GetFileWriteTime(backup), time);

    TExifChanges second;
    second.Make = QStringLiteral("Second");
    // The second edit finds a backup already there; saving over it would put the "First" version
    // in place of the untouched picture.
    ASSERT_TRUE(EditExifFile(path, second, true));
    EXPECT_EQ(ExifTool(path, QStringLiteral("Make")), QStringLiteral("Second"));
    EXPECT_TRUE(ReadAll(backup) == original) << "the backup is never overwritten";
    EXPECT_EQ(folderEntries(), QStringList({QStringLiteral("photo.jpg"), QStringLiteral("photo.~jpg")}));

    TExifChanges third;
    third.Make = QStringLiteral("Third");
    // With no backup asked for, the time must be kept all the same.
    ASSERT_TRUE(EditExifFile(path, third, false));
    EXPECT_EQ(GetFileWriteTime(path), time);
}

TEST_F(ExifWriterTest, EditWithTheTimeKeptDropsTheSharedCachedThumbnail)
{
    const QString path = copyData(QStringLiteral("camera/Canon_40D.jpg"), QStringLiteral("photo.jpg"));
    const TThumbnailCache cache;
    QImage upright(100, 68, QImage::Format_RGB32);
    upright.fill(Qt::gray);
    // The picture is cached under the file's present time, which the edit puts back. A look at the
    // time alone would still accept the old thumbnail, so the edit itself has to drop it.
    ASSERT_TRUE(cache.StoreNormal(path, TThumbnailCache::FileMTime(path), upright));
    // Shows that the entry can be found before the edit; otherwise finding none afterwards would
    // mean nothing.
    ASSERT_FALSE(cache.Lookup(path, QSize(100, 68), 0).isNull());
    TExifChanges changes;
    changes.Orientation = 3;
    ASSERT_TRUE(EditExifFile(path, changes, false));
    EXPECT_TRUE(cache.Lookup(path, QSize(100, 68), 0).isNull()) << "a turned picture would show its old thumbnail";
}

TEST_F(ExifWriterTest, BackupKeepsTheFilesMode)
{
    const QString path = copyData(QStringLiteral("camera/Canon_40D.jpg"), QStringLiteral("photo.jpg"));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    ASSERT_TRUE(EditExifFile(path, allFive(), true));
    EXPECT_EQ(FilePermissionBits(dir.filePath(QStringLiteral("photo.~jpg"))), 0640);
}

// An edit that is refused must not leave a backup copy behind: the file
// next to it is unchanged, and the stray copy would be taken for the
// original of an edit that never happened.
class StrayBackupAfterAFailedEdit : public ExifWriterTest {
protected:
    // The immutable flag, which stops even the superuser from changing a
    // file; given back when the guard goes.
    class TImmutable {
    public:
        explicit TImmutable(const QString& path)
            : Path(QFile::encodeName(path))
        {
            // Set becomes true only when the flag was really put on. A constructor cannot return a
            // failure, so the caller has to ask Ok().
            Set = setFlag(true);
        }
        ~TImmutable()
        {
            // Clears the flag only if this guard set it. Left on, it would keep the file, and with
            // it the temporary folder, from being removed.
            if (Set)
                setFlag(false);
        }
        TImmutable(const TImmutable&) = delete;
        TImmutable& operator=(const TImmutable&) = delete;
        bool Ok() const { return Set; }

    private:
        bool setFlag(bool on)
        {
            // Opened for reading, since an immutable file cannot be opened for writing and the
            // flag calls work on such a descriptor.
            const int fd = ::open(Path.constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                return false;
            int flags = 0;
            // The flags are written back as a whole, so the old ones are read first and just the
            // immutable bit is changed.
            bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
            if (ok) {
                flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
                ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
            }
            ::close(fd);
            return ok;
        }
        QByteArray Path;
        bool Set = false;
    };
};

TEST_F(StrayBackupAfterAFailedEdit, RefusedEditsLeaveTheFileAndNoBackup)
{
    enum TKind { ReadOnlyFile, ImmutableFile, DamagedExifSegment, LockedFolder };
    const struct {
        const char* What;
        TKind Kind;
    } cases[] = {
        {"read-only file", ReadOnlyFile},
        {"file that may not be changed, even by the superuser", ImmutableFile},
        {"EXIF segment running past the end of the file", DamagedExifSegment},
        {"folder in which nothing can be created", LockedFolder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // Each kind gets a folder of its own, so that a file left by one case cannot turn up in
        // the listing of the next.
        const QString folder = dir.filePath(QString::number(int(c.Kind)));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/photo.jpg");
        QByteArray bytes = ReadAll(TestDataPath(QStringLiteral("camera/Canon_40D.jpg")));
        if (c.Kind == DamagedExifSegment)
            bytes.truncate(bytes.indexOf("\xFF\xE1") + 300);
        ASSERT_TRUE(WriteAll(path, bytes));
        // The mode is set after the contents are written, since write protection could stop
        // WriteAll.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.Kind == ReadOnlyFile ? 0444 : 0644), 0);
        // Declared outside the branches so that the protection lasts through the edit. Both guards
        // are released afterwards, before the file is read and the folder listed; resetting an
        // empty one does nothing.
        std::unique_ptr<TImmutable> immutable;
        std::unique_ptr<TLockedFolder> locked;
        if (c.Kind == ImmutableFile) {
            immutable = std::make_unique<TImmutable>(path);
            // Setting this flag takes a privilege and a file system that knows it, so the case is
            // passed over rather than failed.
            if (!immutable->Ok()) {
                std::printf("skipped: the immutable flag cannot be set here\n");
                continue;
            }
        }
        if (c.Kind == LockedFolder) {
            locked = std::make_unique<TLockedFolder>(folder);
            if (!locked->Ok()) {
                std::printf("skipped: the folder cannot be locked here\n");
                continue;
            }
        }
        QString error;
        EXPECT_FALSE(EditExifFile(path, allFive(), true, &error));
        EXPECT_FALSE(error.isEmpty());
        immutable.reset();
        locked.reset();
        EXPECT_TRUE(ReadAll(path) == bytes);
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("photo.jpg")});
    }
}

TEST(FileWriteTime, MissingFileAndTimeZero)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file"));
    // 0 stands for a time that could not be read, so it is no usable time: setting it is refused
    // below and the old time stays.
    EXPECT_EQ(GetFileWriteTime(path), 0);
    EXPECT_FALSE(SetFileWriteTime(path, 1000000000));
    ASSERT_TRUE(WriteAll(path, "x"));
    const TFileTime before = GetFileWriteTime(path);
    EXPECT_NE(before, 0);
    EXPECT_FALSE(SetFileWriteTime(path, 0));
    EXPECT_EQ(GetFileWriteTime(path), before);
}

TEST(AtomicFile, CreateOnceNeverReplaces)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("once"));
    EXPECT_EQ(CreateFileOnce(path, "first", 0600, 0), TCreateResult::Created);
    // Exists is told apart from Failed, so a caller can treat a file that is already there
    // differently from an error.
    EXPECT_EQ(CreateFileOnce(path, "second", 0600, 0), TCreateResult::Exists);
    EXPECT_EQ(ReadAll(path), QByteArray("first"));
    EXPECT_EQ(FilePermissionBits(path), 0600);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);
    QString error;
    EXPECT_EQ(CreateFileOnce(dir.filePath(QStringLiteral("no/such/folder")), "x", 0600, 0, &error),
              TCreateResult::Failed);
    EXPECT_FALSE(error.isEmpty());
}

TEST(ExifTexts, TextToDateTimeAndBack)
{
    struct Case {
        const char* Text;
        const char* Shown; // yyyy-MM-dd HH:mm:ss, empty for no date
    };
    // Blanks around the text are ignored. The date may be separated by dashes, colons, slashes or
    // points, but 2005-03:12 mixes two and is refused. Single digits are accepted, and missing
    // seconds or a missing time become zero. 02:30 on 2026-03-29 is skipped by the clock change in
    // Central European time and must not be shifted. An impossible date such as 30 February gives
    // no date.
    const Case cases[] = {
        {"2005-03-12 10:20:30", "2005-03-12 10:20:30"},
        {"  2005-03-12 10:20:30  ", "2005-03-12 10:20:30"},
        {"2005:03:12 10:20:30", "2005-03-12 10:20:30"},
        {"2005/3/2 1:02:03", "2005-03-02 01:02:03"},
        {"2005.03.12 10:20", "2005-03-12 10:20:00"},
        {"2005-03-12", "2005-03-12 00:00:00"},
        {"2026-03-29 02:30:00", "2026-03-29 02:30:00"},
        {"2005-02-30 10:20:30", ""},
        {"2005-03-12 25:00:00", ""},
        {"0000:00:00 00:00:00", ""},
        {"    :  :     :  :  ", ""},
        {"2005-03:12 10:20:30", ""},
        {"yesterday", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        const QDateTime value = TextToDateTime(QString::fromUtf8(c.Text));
        EXPECT_EQ(DateTimeText(QStringLiteral("yyyy-MM-dd HH:mm:ss"), value), QString::fromUtf8(c.Shown));
    }
    EXPECT_EQ(DateTimeText(QStringLiteral("yyyy:MM:dd HH:mm:ss"), TextToDateTime(QStringLiteral("2005-03-12 10:20:30"))),
              QStringLiteral("2005:03:12 10:20:30"));
    EXPECT_EQ(DateTimeText(QStringLiteral("yyyy"), QDateTime()), QString());
}

TEST(ExifTexts, FocalLengthRationals)
{
    struct Case {
        const char* Text;
        bool Number;
        std::uint32_t N, D;
    };
    // Each decimal place multiplies the denominator by ten, so 5.8 is 58/10. Zeros at the end do
    // not count: 35.50 is 355/10 and 50.0 is 50/1. A comma works like a point. 4294967295, the
    // largest unsigned 32-bit number, is refused, and 999999999.99999999 would need a numerator
    // far beyond 32 bits.
    const Case cases[] = {
        {"50", true, 50, 1},        {"5.8", true, 58, 10},   {"5,8", true, 58, 10},   {"35.50", true, 355, 10},
        {" 7 ", true, 7, 1},        {"0", true, 0, 1},       {"50.0", true, 50, 1},   {"4294967295", false, 0, 0},
        {"-5", false, 0, 0},        {"50mm", false, 0, 0},   {"", false, 0, 0},       {"5.", false, 0, 0},
        {"1e3", false, 0, 0},       {"999999999.99999999", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        std::uint32_t n = 0, d = 0;
        ASSERT_EQ(FocalLengthRational(QString::fromUtf8(c.Text), n, d), c.Number);
        if (c.Number) {
            EXPECT_EQ(n, c.N);
            EXPECT_EQ(d, c.D);
        }
    }
}

TEST(ExifTexts, BackupNames)
{
    // The tilde goes before the last extension, whose case is kept; a name without an extension
    // gets it at the end.
    EXPECT_EQ(BackupFileName(QStringLiteral("/p/photo.jpg")), QStringLiteral("/p/photo.~jpg"));
    EXPECT_EQ(BackupFileName(QStringLiteral("/p/a.b.JPEG")), QStringLiteral("/p/a.b.~JPEG"));
    EXPECT_EQ(BackupFileName(QStringLiteral("/p/noext")), QStringLiteral("/p/noext~"));
}

TEST(ExifTexts, ScanOffsetOfBrokenMarkers)
{
    EXPECT_EQ(JpegScanOffset(QByteArray()), -1);
    EXPECT_EQ(JpegScanOffset(QByteArray("\xFF\xD8\xFF\xE1\x00", 5)), -1);
    // A segment's length counts its own two bytes, so 1 is impossible and gives -1. The length 2
    // in the next line is an empty segment: two bytes each for the start marker, the segment's
    // marker and its length put the scan marker at 6.
    EXPECT_EQ(JpegScanOffset(QByteArray("\xFF\xD8\xFF\xE1\x00\x01\xFF\xDA", 8)), -1);
    EXPECT_EQ(JpegScanOffset(QByteArray("\xFF\xD8\xFF\xE1\x00\x02\xFF\xDA\x00", 9)), 6);
    const QByteArray camera = ReadAll(TestDataPath(QStringLiteral("camera/Canon_40D.jpg")));
    // On a real file the program's offset must agree with the separate walk in ScanData.
    EXPECT_TRUE(camera.mid(JpegScanOffset(camera)) == ScanData(camera));
}

} // namespace
