// mirel-tool effect and thumbs on metafiles that once took minutes or
// gigabytes: each run ends (the wait is a guard against a hang, not a timing)
// with a picture of at most 2^25 pixels.
#include <QCoreApplication>
#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/ArchiveFixtures.h"
#include "common/MetafileFixtures.h"

namespace {

QString toolPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../src/tool/mirel-tool");
}

TEST(ToolOnHostileMetafiles, EffectAndThumbsEndWithABoundedPicture)
{
    struct Case {
        const char* Name;
        QByteArray Bytes;
    };
    // Frames of an EMF are given in hundredths of a millimetre, 2540 to the inch, so 16384 * 2540
    // / 96 = 433493 stands for 16384 pixels at 96 dpi. A square of that side would have 2^28
    // pixels, eight times the limit checked below.
    const Case cases[] = {
        {"polygon-30000-points.wmf", RandomPolygonWmf(1, 30000, 1440 * 8)},
        {"polygons-50-of-30000-points.wmf", RandomPolygonWmf(50, 30000, 1440 * 8)},
        {"polygon-30000-points-box-65536.wmf", RandomPolygonWmf(1, 30000, 96)},
        {"box-16384-at-96-dpi.wmf", WmfOfBox(16384, 16384)},
        {"frame-16384.emf", EmfOfFrame(16384 * 2540 / 96, 16384 * 2540 / 96)},
        {"frame-2-billion.emf", EmfOfFrame(2000000000, 2000000000)},
    };
    QTemporaryDir folder;
    QTemporaryDir out;
    ASSERT_TRUE(folder.isValid() && out.isValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file = folder.filePath(QLatin1String(c.Name));
        ASSERT_TRUE(WriteTestFile(file, c.Bytes));
        const QString picture = out.filePath(QLatin1String(c.Name) + QStringLiteral(".bmp"));
        ASSERT_EQ(RunProgram(toolPath(), {QStringLiteral("effect"), QStringLiteral("ReverseColor"), file, picture}), 0);
        // Asks the reader for the size alone, without loading the whole picture.
        const QSize size = QImageReader(picture).size();
        EXPECT_GT(size.width(), 0);
        // Multiplied as double, because two large int sides could overflow: 65536 * 65536 is
        // already 2^32.
        EXPECT_LE(static_cast<double>(size.width()) * size.height(), double(1 << 25));
        // A bitmap near the limit takes about 100 MB or more, so each is removed before the next
        // is made.
        QFile::remove(picture);
    }
    const QString thumbs = out.filePath(QStringLiteral("thumbs"));
    ASSERT_EQ(RunProgram(toolPath(), {QStringLiteral("thumbs"), folder.path(), thumbs}), 0);
    // The thumbs run takes the same files together, and each must give one thumbnail.
    EXPECT_EQ(QDir(thumbs).entryList(QDir::Files).size(), static_cast<int>(std::size(cases)));
}

} // namespace
