#include <cstdlib>
#include <ctime>
#include <functional>
#include <sys/stat.h>
#include <thread>

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "imaging/DateTaken.h"

namespace {

// A segment of the given marker and payload size, filled with zeros.
QByteArray segment(uchar marker, int payload)
{
    QByteArray bytes;
    bytes.append(char(0xFF)).append(char(marker));
    bytes.append(char((payload + 2) >> 8)).append(char((payload + 2) & 0xFF));
    bytes.append(QByteArray(payload, '\0'));
    return bytes;
}

struct TDateCase {
    const char* Title;
    // Writes the file to look at into the folder; false when it cannot.
    std::function<bool(const QString& path)> Make;
    const char* Expected; // EXIF text, or null for "no date"
};

const QString kCanon = QStringLiteral("camera/Canon_40D.jpg");

const TDateCase kDateCases[] = {
    {"CameraJpeg", [](const QString& p) { return QFile::copy(TestDataPath(kCanon), p); }, "2008:05:30 15:56:01"},
    {"JpegWithoutExif", [](const QString& p) { return QFile::copy(TestDataPath(QStringLiteral("camera/PaintTool_sample.jpg")), p); }, nullptr},
    // Segments before the EXIF block push it past the bytes read first.
    {"ExifBlockPastTheFirstRead",
     [](const QString& p) {
         const QByteArray camera = ReadTestFile(TestDataPath(kCanon));
         return WriteTestFile(p, camera.left(2) + segment(0xE2, 9000) + segment(0xEE, 3000) + camera.mid(2));
     },
     "2008:05:30 15:56:01"},
    // The EXIF block says it is longer than the file.
    {"ExifBlockCutShort",
     [](const QString& p) { return WriteTestFile(p, ReadTestFile(TestDataPath(kCanon)).left(300)); }, nullptr},
    {"EmptyFile", [](const QString& p) { return WriteTestFile(p, QByteArray()); }, nullptr},
    // Not a JPEG: read through the general metadata reader.
    {"TiffWithDate",
     [](const QString& p) {
         if (QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty())
             return false;
         if (!QFile::copy(TestDataPath(QStringLiteral("tiff/Tless0.tiff")), p))
             return false;
         return QProcess::execute(QStringLiteral("exiftool"),
                                  {QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                                   QStringLiteral("-DateTimeOriginal=2019:10:27 02:30:00"), p})
             == 0;
     },
     "2019:10:27 02:30:00"},
    // A pipe in a picture's place is turned away at once.
    {"PipeInPlaceOfAFile", [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; }, nullptr},
};

class DateTakenFiles : public ::testing::TestWithParam<TDateCase> {};

} // namespace

TEST_P(DateTakenFiles, ReadsTheDateFromTheHeadOrNone)
{
    const TDateCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("picture"));
    if (!c.Make(path))
        GTEST_SKIP() << "cannot make the file (exiftool missing?)";
    std::int64_t taken = -1;
    std::int64_t expected = 0;
    ASSERT_TRUE(FinishesWithin(5000, [&] {
        taken = ReadDateTaken(path);
        expected = c.Expected ? ExifDateToMSecs(QByteArray(c.Expected)) : 0;
    })) << "reading the date hangs";
    EXPECT_EQ(taken, expected);
    if (c.Expected) {
        EXPECT_NE(taken, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DateTakenFiles, ::testing::ValuesIn(kDateCases),
                         [](const ::testing::TestParamInfo<TDateCase>& info) { return std::string(info.param.Title); });

// Dates are the camera's wall-clock time in the local zone, as a local
// QDateTime gives them, also on the days clocks change.
TEST(DateTakenTimes, WallClockInTheLocalZone)
{
    // On a thread of its own, started after the zone is set: the zone is
    // looked up once per thread.
    const QByteArray oldZone = qgetenv("TZ");
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    std::thread([] {
        const char* texts[] = {"2023:01:15 12:00:00", "2023:07:15 12:00:00", "2023:03:26 01:59:59",
                               "2023:03:26 03:00:00", "2023:10:29 04:00:00", "1999:12:31 23:59:59"};
        for (const char* text : texts) {
            SCOPED_TRACE(text);
            const QDateTime local
                = QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy:MM:dd HH:mm:ss"));
            ASSERT_TRUE(local.isValid());
            EXPECT_EQ(ExifDateToMSecs(QByteArray(text)), local.toMSecsSinceEpoch());
        }
        // Summer and winter differ by the zone's hour.
        EXPECT_EQ(ExifDateToMSecs("2023:07:15 12:00:00") - ExifDateToMSecs("2023:01:15 12:00:00"),
                  181LL * 24 * 3600 * 1000 - 3600 * 1000);
        for (const char* bad : {"2023:02:30 12:00:00", "2023:01:15 25:00:00", "    :  :     :  :  ", "2023-01-15"})
            EXPECT_EQ(ExifDateToMSecs(QByteArray(bad)), 0) << bad;
    }).join();
    if (oldZone.isNull())
        ::unsetenv("TZ");
    else
        ::setenv("TZ", oldZone.constData(), 1);
    ::tzset();
}
