// Patching EXIF items where they stand: damaged directories, values pointing
// out of the block, duplicate entries, unknown types and a block that would
// outgrow its segment are handed to the full writer instead, never patched
// half-way; a big-endian block is patched in its own byte order.
#include <functional>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "imaging/ExifInPlace.h"
#include "imaging/ExifTestSupport.h"
#include "imaging/ExifWriter.h"
#include "imaging/ImagingTestSupport.h"

namespace {

// A walk over the first EXIF segment's directories, kept apart from the
// program's own.
class TTiffWalk {
public:
    // The walk keeps a reference, so Put16 and Put32 change the caller's array, which must outlive
    // it. Members are initialised in the order they are declared and Little reads through Tiff, so
    // that order must stay. A block is taken for granted: without the marker, Tiff would be 5 and
    // point nowhere useful.
    explicit TTiffWalk(QByteArray& jpeg)
        : Jpeg(jpeg)
        , Tiff(jpeg.indexOf(QByteArray("Exif\0\0", 6)) + 6)
        , Little(jpeg.mid(Tiff, 2) == "II")
    {
    }

    unsigned U16(qsizetype at) const
    {
        // The casts to quint8 keep bytes from 0x80 up from being sign-extended. Bytes 01 08 read
        // as 0x0801 in a little-endian block and as 0x0108 in a big-endian one.
        const unsigned a = quint8(Jpeg[Tiff + at]), b = quint8(Jpeg[Tiff + at + 1]);
        return Little ? a | b << 8 : a << 8 | b;
    }
    unsigned U32(qsizetype at) const
    {
        return Little ? U16(at) | U16(at + 2) << 16 : U16(at) << 16 | U16(at + 2);
    }
    void Put16(qsizetype at, unsigned value)
    {
        Jpeg[Tiff + at + (Little ? 0 : 1)] = char(value & 0xFF);
        Jpeg[Tiff + at + (Little ? 1 : 0)] = char(value >> 8 & 0xFF);
    }
    void Put32(qsizetype at, unsigned value)
    {
        Put16(at + (Little ? 0 : 2), value & 0xFFFF);
        Put16(at + (Little ? 2 : 0), value >> 16);
    }

    unsigned Ifd0() const { return U32(4); }
    // Offset (from the TIFF header) of the entry of Tag in the IFD at Ifd.
    qsizetype Entry(unsigned ifd, unsigned tag) const
    {
        // A directory is a 16-bit count followed by 12-byte entries: tag at 0, type at 2, number
        // of values at 4, value or offset at 8. The tests add these numbers to the result. With
        // duplicates the first entry wins.
        for (unsigned i = 0; i < U16(ifd); ++i)
            if (U16(ifd + 2 + 12 * i) == tag)
                return ifd + 2 + 12 * i;
        // Callers add a field offset without testing for -1, so the tag asked for must be there.
        return -1;
    }
    unsigned ExifIfd() const { return U32(Entry(Ifd0(), 0x8769) + 8); }

private:
    QByteArray& Jpeg;
    qsizetype Tiff;
    bool Little;
};

TEST(ExifInPlace, DamagedOrUnfitBlocksAreLeftToTheFullWriter)
{
    struct Case {
        const char* What;
        std::function<void(TTiffWalk&)> Damage;
        TExifChanges Changes;
    };
    TExifChanges model;
    model.Model = QStringLiteral("Short");
    TExifChanges date;
    date.DateTimeOriginal = QStringLiteral("2001:02:03 04:05:06");
    TExifChanges orientation;
    orientation.Orientation = 3;
    TExifChanges huge;
    huge.Model = QString(70000, QLatin1Char('m'));
    // The rows that damage the model's entry reach its type at +2, its count at +4 and its offset
    // at +8. Renumbering the model 0x0110 to 0x0112 gives IFD0 two orientations, and 0x9003 to
    // 0x9004 takes the date away. The last row damages nothing: 70000 characters cannot fit a
    // segment whose 16-bit length is at most 65535.
    const Case cases[] = {
        {"IFD0 holding more entries than the block", [](TTiffWalk& t) { t.Put16(t.Ifd0(), 0xFFFF); }, model},
        {"IFD0 past the block", [](TTiffWalk& t) { t.Put32(4, 0xFFFFFF00u); }, model},
        {"value pointing past the block",
         [](TTiffWalk& t) { t.Put32(t.Entry(t.Ifd0(), 0x0110) + 8, 0xFFFFFF00u); }, model},
        {"count larger than the block", [](TTiffWalk& t) { t.Put32(t.Entry(t.Ifd0(), 0x0110) + 4, 0x7FFFFFFFu); },
         model},
        {"type TIFF does not know", [](TTiffWalk& t) { t.Put16(t.Entry(t.Ifd0(), 0x0110) + 2, 99); }, model},
        {"the item twice in its directory", [](TTiffWalk& t) { t.Put16(t.Entry(t.Ifd0(), 0x0110), 0x0112); },
         orientation},
        {"Exif IFD pointer past the block", [](TTiffWalk& t) { t.Put32(t.Entry(t.Ifd0(), 0x8769) + 8, 0x7FFFFFF0u); },
         date},
        {"item missing", [](TTiffWalk& t) { t.Put16(t.Entry(t.ExifIfd(), 0x9003), 0x9004); }, date},
        {"value that would grow the segment past 64 KB", [](TTiffWalk&) {}, huge},
    };
    const QByteArray original = ReadAll(TestDataPath(QStringLiteral("camera/Canon_40D.jpg")));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        QByteArray bytes = original;
        TTiffWalk walk(bytes);
        c.Damage(walk);
        // Filled beforehand, so that the check below shows a refusal empties the result instead of
        // merely not touching it.
        QByteArray result("left over");
        EXPECT_FALSE(PatchExifInPlace(bytes, c.Changes, result));
        EXPECT_TRUE(result.isEmpty());

        // The full writer then either writes a readable block or refuses.
        const QString path = dir.filePath(QStringLiteral("photo.jpg"));
        ASSERT_TRUE(WriteAll(path, bytes));
        QString error;
        // Either outcome will do, but neither may be half done: success keeps the compressed
        // picture, failure keeps the file byte for byte.
        if (WriteExifFile(path, c.Changes, &error)) {
            EXPECT_TRUE(ScanData(ReadAll(path)) == ScanData(bytes));
            if (c.Changes.DateTimeOriginal) {
                EXPECT_EQ(ExifTool(path, QStringLiteral("DateTimeOriginal")), *c.Changes.DateTimeOriginal);
            }
        } else {
            EXPECT_FALSE(error.isEmpty());
            EXPECT_TRUE(ReadAll(path) == bytes);
        }
    }
}

TEST(ExifInPlace, NoExifSegmentIsLeftToTheFullWriter)
{
    QByteArray bytes = ReadAll(TestDataPath(QStringLiteral("camera/Canon_40D.jpg")));
    // The replacement has the same length, so the segment lengths still hold and only the
    // identifier is gone.
    bytes.replace(bytes.indexOf("Exif"), 4, "Exix");
    TExifChanges changes;
    changes.Orientation = 3;
    QByteArray result;
    EXPECT_FALSE(PatchExifInPlace(bytes, changes, result));
}

TEST(ExifInPlace, BigEndianBlockIsPatchedInItsOwnByteOrder)
{
    QByteArray original = ReadAll(TestDataPath(QStringLiteral("camera/Fujifilm_FinePix_E500.jpg")));
    ASSERT_EQ(original.mid(original.indexOf(QByteArray("Exif\0\0", 6)) + 6, 2), QByteArray("MM"));
    TExifChanges changes;
    changes.Orientation = 0x0108; // both bytes differ from 1
    changes.FocalLength = std::make_pair(0x01020304u, 0x0A0B0C0Du);
    QByteArray result;
    ASSERT_TRUE(PatchExifInPlace(original, changes, result));
    ASSERT_EQ(result.size(), original.size());

    TTiffWalk before(original);
    TTiffWalk after(result);
    // The two-byte orientation stands in the entry itself; the eight bytes of the focal length do
    // not fit there, so its field holds an offset. Both places are taken from the old block and
    // read in the new one, which fails if anything moved.
    const qsizetype orientationAt = before.Entry(before.Ifd0(), 0x0112) + 8;
    const qsizetype focalAt = before.U32(before.Entry(before.ExifIfd(), 0x920A) + 8);
    EXPECT_EQ(after.U16(orientationAt), 0x0108u);
    EXPECT_EQ(after.U32(focalAt), 0x01020304u);
    EXPECT_EQ(after.U32(focalAt + 4), 0x0A0B0C0Du);
    qsizetype differing = 0;
    for (qsizetype i = 0; i < original.size(); ++i)
        differing += original[i] != result[i];
    // Two bytes for the orientation and eight for the rational; fewer differ where an old byte
    // happens to equal the new one.
    EXPECT_LE(differing, 2 + 8) << "only the two values change";

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("photo.jpg"));
    ASSERT_TRUE(WriteAll(path, result));
    EXPECT_EQ(ExifTool(path, QStringLiteral("Orientation")), QStringLiteral("264"));
    EXPECT_EQ(ExifTool(path, QStringLiteral("Make")), QStringLiteral("FUJIFILM"));
}

} // namespace
