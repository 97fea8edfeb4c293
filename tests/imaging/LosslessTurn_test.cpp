// Lossless turns of JPEG files: the compressed picture must come out exactly
// as jpegtran moves it, the metadata as exiftool reads it unchanged apart
// from the orientation and the turned thumbnail, and the file replaced
// whole with its mode and time.
#include <array>
#include <vector>

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "imaging/ExifTestSupport.h"
#include "imaging/LosslessTurn.h"
#include "imaging/ThumbnailCache.h"
#include "shell/AtomicFile.h"
#include "shell/FileWriteTime.h"
#include "shell/MarkerFile.h"

namespace {

// jpegtran's output for Args applied to Source (with every marker copied).
QByteArray jpegtran(const QStringList& args, const QString& source)
{
    QProcess process;
    process.start(QStringLiteral("jpegtran"), QStringList{QStringLiteral("-copy"), QStringLiteral("all")} << args
                                                                                                       << source);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QByteArray();
    return process.readAllStandardOutput();
}

void runExifTool(const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral("exiftool"),
                  QStringList{QStringLiteral("-q"), QStringLiteral("-n"), QStringLiteral("-overwrite_original")} + args);
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

struct TurnCase {
    TJpegTurn Turn;
    QStringList JpegtranArgs;
};

const std::vector<TurnCase>& turnCases()
{
    static const std::vector<TurnCase> cases = {
        {TJpegTurn::FlipH, {QStringLiteral("-flip"), QStringLiteral("horizontal")}},
        {TJpegTurn::FlipV, {QStringLiteral("-flip"), QStringLiteral("vertical")}},
        {TJpegTurn::Transpose, {QStringLiteral("-transpose")}},
        {TJpegTurn::Transverse, {QStringLiteral("-transverse")}},
        {TJpegTurn::Rotate90, {QStringLiteral("-rotate"), QStringLiteral("90")}},
        {TJpegTurn::Rotate180, {QStringLiteral("-rotate"), QStringLiteral("180")}},
        {TJpegTurn::Rotate270, {QStringLiteral("-rotate"), QStringLiteral("270")}},
    };
    return cases;
}

// The metadata tags whose values differ between the two files (or that one
// of them lacks), leaving out the thumbnail's bytes and length, which a
// turn changes, and the file's own name.
QStringList differentTags(const QString& a, const QString& b)
{
    QJsonObject first = ExifToolTags(a);
    QJsonObject second = ExifToolTags(b);
    for (const char* ignored : {"SourceFile", "IFD1:ThumbnailImage", "IFD1:ThumbnailLength"}) {
        first.remove(QLatin1String(ignored));
        second.remove(QLatin1String(ignored));
    }
    QStringList differ;
    for (auto it = first.begin(); it != first.end(); ++it)
        if (second.value(it.key()) != it.value())
            differ << it.key();
    for (auto it = second.begin(); it != second.end(); ++it)
        if (!first.contains(it.key()))
            differ << it.key();
    if (first.isEmpty())
        differ << QStringLiteral("<no tags read>");
    return differ;
}

class LosslessTurnTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    // A camera file cut by jpegtran to whole blocks (its EXIF and thumbnail
    // copied), further changed by Extra (progressive, grey ...).
    QString wholeBlocks(const QString& camera, const QString& crop, const QStringList& extra, const QString& as)
    {
        const QString cut = path(as + QStringLiteral(".cut"));
        EXPECT_TRUE(WriteTestFile(cut, jpegtran({QStringLiteral("-crop"), crop}, TestDataPath(QStringLiteral("camera/") + camera))));
        const QString target = path(as);
        EXPECT_TRUE(WriteTestFile(target, extra.isEmpty() ? ReadTestFile(cut) : jpegtran(extra, cut)));
        return target;
    }
    QTemporaryDir dir;
};

// The turns as moves of the pixels of a 3x2 grid, to check the algebra
// independently of its matrices.
using TGrid = std::vector<std::vector<int>>;

TGrid applyTurn(const TGrid& g, TJpegTurn turn)
{
    const int h = int(g.size());
    const int w = int(g[0].size());
    const bool swaps = turn == TJpegTurn::Transpose || turn == TJpegTurn::Transverse ||
                       turn == TJpegTurn::Rotate90 || turn == TJpegTurn::Rotate270;
    const int oh = swaps ? w : h;
    const int ow = swaps ? h : w;
    TGrid out(oh, std::vector<int>(ow));
    for (int y = 0; y < oh; ++y)
        for (int x = 0; x < ow; ++x) {
            int sx = x;
            int sy = y;
            switch (turn) {
            case TJpegTurn::None: break;
            case TJpegTurn::FlipH: sx = w - 1 - x; break;
            case TJpegTurn::FlipV: sy = h - 1 - y; break;
            case TJpegTurn::Transpose: sx = y; sy = x; break;
            case TJpegTurn::Transverse: sx = w - 1 - y; sy = h - 1 - x; break;
            case TJpegTurn::Rotate90: sx = y; sy = h - 1 - x; break;
            case TJpegTurn::Rotate180: sx = w - 1 - x; sy = h - 1 - y; break;
            case TJpegTurn::Rotate270: sx = w - 1 - y; sy = x; break;
            }
            out[y][x] = g[sy][sx];
        }
    return out;
}

constexpr std::array<TJpegTurn, 8> kAllTurns = {TJpegTurn::None,      TJpegTurn::FlipH,      TJpegTurn::FlipV,
                                                TJpegTurn::Transpose, TJpegTurn::Transverse, TJpegTurn::Rotate90,
                                                TJpegTurn::Rotate180, TJpegTurn::Rotate270};

} // namespace

TEST(LosslessTurnAlgebra, TwoTurnsInARowAreTheTurnThenGives)
{
    const TGrid grid = {{1, 2, 3}, {4, 5, 6}};
    for (TJpegTurn first : kAllTurns)
        for (TJpegTurn second : kAllTurns)
            EXPECT_EQ(applyTurn(applyTurn(grid, first), second), applyTurn(grid, TLosslessTurn::Then(first, second)))
                << int(first) << " then " << int(second);
}

TEST(LosslessTurnAlgebra, OrientationsAndDegreesMapToTheirTurns)
{
    const TGrid grid = {{1, 2, 3}, {4, 5, 6}};
    // Orientation 6 stores a picture turned left: turning the stored grid
    // clockwise shows it upright, so each orientation's turn undoes the way
    // the camera stored it.
    EXPECT_EQ(TLosslessTurn::ForOrientation(6), TJpegTurn::Rotate90);
    EXPECT_EQ(TLosslessTurn::ForOrientation(8), TJpegTurn::Rotate270);
    EXPECT_EQ(TLosslessTurn::ForOrientation(1), TJpegTurn::None);
    EXPECT_EQ(TLosslessTurn::ForOrientation(0), TJpegTurn::None);
    EXPECT_EQ(TLosslessTurn::ForOrientation(9), TJpegTurn::None);
    EXPECT_EQ(TLosslessTurn::ForDegrees(90), TJpegTurn::Rotate90);
    EXPECT_EQ(TLosslessTurn::ForDegrees(45), TJpegTurn::None);
    // Orientations 5 and 7 are 6 and 8 with a mirror first.
    EXPECT_EQ(applyTurn(grid, TLosslessTurn::ForOrientation(5)),
              applyTurn(applyTurn(grid, TJpegTurn::FlipH), TLosslessTurn::ForOrientation(8)));
    EXPECT_EQ(applyTurn(grid, TLosslessTurn::ForOrientation(7)),
              applyTurn(applyTurn(grid, TJpegTurn::FlipH), TLosslessTurn::ForOrientation(6)));
}

TEST(LosslessTurnAlgebra, PartialEdgesMatterOnlyWhereTheyMove)
{
    const TJpegBlockGrid wide{100, 64, 16, 16}; // partial right column
    EXPECT_FALSE(TLosslessTurn::MovesWholeBlocks(wide, TJpegTurn::FlipH));
    EXPECT_FALSE(TLosslessTurn::MovesWholeBlocks(wide, TJpegTurn::Rotate270));
    EXPECT_FALSE(TLosslessTurn::MovesWholeBlocks(wide, TJpegTurn::Rotate180));
    EXPECT_TRUE(TLosslessTurn::MovesWholeBlocks(wide, TJpegTurn::FlipV));
    EXPECT_TRUE(TLosslessTurn::MovesWholeBlocks(wide, TJpegTurn::Rotate90));
    EXPECT_TRUE(TLosslessTurn::MovesWholeBlocks(wide, TJpegTurn::Transpose));
    const TJpegBlockGrid tall{64, 100, 16, 16}; // partial bottom row
    EXPECT_FALSE(TLosslessTurn::MovesWholeBlocks(tall, TJpegTurn::Rotate90));
    EXPECT_FALSE(TLosslessTurn::MovesWholeBlocks(tall, TJpegTurn::Transverse));
    EXPECT_TRUE(TLosslessTurn::MovesWholeBlocks(tall, TJpegTurn::Rotate270));
}

// Each turn of files of each chroma layout, baseline and progressive, grey:
// the scan data equal jpegtran's byte for byte, the metadata exiftool reads
// equal too apart from the thumbnail, which is jpegtran's trimmed turn of the
// old thumbnail.
TEST_F(LosslessTurnTest, ScanDataAndMetadataMatchJpegtranForEveryTurnAndLayout)
{
    struct Source {
        QString Camera, Crop;
        QStringList Extra;
    };
    const std::vector<Source> sources = {
        {QStringLiteral("Canon_PowerShot_S40.jpg"), QStringLiteral("480x352+0+0"), {}},          // 4:2:0
        {QStringLiteral("Nikon_COOLPIX_P1.jpg"), QStringLiteral("96x72+0+0"), {}},               // 4:2:2
        {QStringLiteral("Canon_40D.jpg"), QStringLiteral("96x64+0+0"), {}},                       // 4:4:4
        {QStringLiteral("Canon_40D.jpg"), QStringLiteral("96x64+0+0"), {QStringLiteral("-progressive")}},
        {QStringLiteral("Nikon_COOLPIX_P1.jpg"), QStringLiteral("96x72+0+0"), {QStringLiteral("-grayscale")}},
    };
    int n = 0;
    for (const Source& source : sources) {
        const QString original = wholeBlocks(source.Camera, source.Crop, source.Extra, QStringLiteral("s%1.jpg").arg(n++));
        const QByteArray bytes = ReadTestFile(original);
        const QString thumbnail = path(QStringLiteral("thumb%1.jpg").arg(n));
        ASSERT_TRUE(WriteTestFile(thumbnail, ExifToolBinary(original, QStringLiteral("ThumbnailImage"))));
        for (const TurnCase& c : turnCases()) {
            SCOPED_TRACE((source.Camera + QLatin1Char(' ') + source.Extra.join(QLatin1Char(' ')) + QLatin1Char(' ') +
                          c.JpegtranArgs.join(QLatin1Char(' ')))
                             .toStdString());
            QByteArray ours;
            ASSERT_EQ(TLosslessTurn::TurnBytes(bytes, c.Turn, false, ours), TLosslessTurn::TResult::Turned);
            QStringList args = c.JpegtranArgs;
            if (!source.Extra.isEmpty() && source.Extra.first() == QLatin1String("-progressive"))
                args << QStringLiteral("-progressive");
            const QByteArray theirs = jpegtran(args, original);
            ASSERT_FALSE(theirs.isEmpty());
            EXPECT_EQ(ScanData(ours), ScanData(theirs));
            const QString oursPath = path(QStringLiteral("ours.jpg"));
            const QString theirsPath = path(QStringLiteral("theirs.jpg"));
            ASSERT_TRUE(WriteTestFile(oursPath, ours));
            ASSERT_TRUE(WriteTestFile(theirsPath, theirs));
            EXPECT_EQ(differentTags(oursPath, theirsPath), QStringList());
            const QByteArray ourThumb = ExifToolBinary(oursPath, QStringLiteral("ThumbnailImage"));
            const QByteArray theirThumb =
                jpegtran(QStringList{QStringLiteral("-trim"), QStringLiteral("-optimize")} + c.JpegtranArgs, thumbnail);
            EXPECT_FALSE(ourThumb.isEmpty());
            EXPECT_EQ(ScanData(ourThumb), ScanData(theirThumb)) << "the EXIF thumbnail turns with the picture";
            EXPECT_EQ(ExifTool(oursPath, QStringLiteral("ThumbnailLength")).toInt(), ourThumb.size());
        }
    }
}

// A camera that stored the picture turned or mirrored: the upright file is
// jpegtran's turn for that orientation, and says orientation 1 in EXIF and
// in XMP.
TEST_F(LosslessTurnTest, EveryOrientationIsMadeUprightAsJpegtranTurnsIt)
{
    const QString base = wholeBlocks(QStringLiteral("Canon_PowerShot_S40.jpg"), QStringLiteral("480x352+0+0"), {},
                                     QStringLiteral("base.jpg"));
    const std::vector<std::pair<int, QStringList>> cases = {
        {2, {QStringLiteral("-flip"), QStringLiteral("horizontal")}},
        {3, {QStringLiteral("-rotate"), QStringLiteral("180")}},
        {4, {QStringLiteral("-flip"), QStringLiteral("vertical")}},
        {5, {QStringLiteral("-transpose")}},
        {6, {QStringLiteral("-rotate"), QStringLiteral("90")}},
        {7, {QStringLiteral("-transverse")}},
        {8, {QStringLiteral("-rotate"), QStringLiteral("270")}},
    };
    for (const auto& [orientation, args] : cases) {
        SCOPED_TRACE(orientation);
        const QString file = path(QStringLiteral("o%1.jpg").arg(orientation));
        ASSERT_TRUE(QFile::copy(base, file));
        runExifTool({QStringLiteral("-Orientation=%1").arg(orientation),
                     QStringLiteral("-XMP-tiff:Orientation=%1").arg(orientation), file});
        const QByteArray theirs = jpegtran(args, file);
        QString error;
        ASSERT_EQ(TLosslessTurn::TurnFile(file, TJpegTurn::None, false, &error), TLosslessTurn::TResult::Turned)
            << error.toStdString();
        EXPECT_EQ(ScanData(ReadTestFile(file)), ScanData(theirs));
        EXPECT_EQ(ExifTool(file, QStringLiteral("IFD0:Orientation")), QStringLiteral("1"));
        EXPECT_EQ(ExifTool(file, QStringLiteral("XMP-tiff:Orientation")), QStringLiteral("1"));
        EXPECT_EQ(TLosslessTurn::TurnFile(file, TJpegTurn::None, false), TLosslessTurn::TResult::Unchanged);
    }
}

// Shown turned (orientation 6) and then turned again by hand: the explicit
// turn applies to the picture as shown.
TEST_F(LosslessTurnTest, ExplicitTurnsApplyToThePictureAsShown)
{
    const QString file = wholeBlocks(QStringLiteral("Canon_PowerShot_S40.jpg"), QStringLiteral("480x352+0+0"), {},
                                     QStringLiteral("shown.jpg"));
    runExifTool({QStringLiteral("-Orientation=6"), file});
    const QByteArray theirs = jpegtran({QStringLiteral("-rotate"), QStringLiteral("180")}, file);
    ASSERT_EQ(TLosslessTurn::TurnFile(file, TJpegTurn::Rotate90, false), TLosslessTurn::TResult::Turned);
    EXPECT_EQ(ScanData(ReadTestFile(file)), ScanData(theirs));
    EXPECT_EQ(ExifTool(file, QStringLiteral("Orientation")), QStringLiteral("1"));
}

// 100x68 with 8x8 blocks: a quarter turn clockwise would move the partial
// bottom row. Refused untouched without trim; with it, jpegtran -trim's result.
TEST_F(LosslessTurnTest, PartialEdgeIsRefusedUnlessTrimmed)
{
    const QString file = path(QStringLiteral("edge.jpg"));
    ASSERT_TRUE(QFile::copy(TestDataPath(QStringLiteral("camera/Canon_40D.jpg")), file));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    const QByteArray before = ReadTestFile(file);
    QString error;
    EXPECT_EQ(TLosslessTurn::TurnFile(file, TJpegTurn::Rotate90, false, &error), TLosslessTurn::TResult::PartialEdge);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadTestFile(file), before);
    // A transpose moves no edge block, so it needs no trim.
    QByteArray transposed;
    EXPECT_EQ(TLosslessTurn::TurnBytes(before, TJpegTurn::Transpose, false, transposed), TLosslessTurn::TResult::Turned);
    EXPECT_EQ(ScanData(transposed), ScanData(jpegtran({QStringLiteral("-transpose")}, file)));

    ASSERT_EQ(TLosslessTurn::TurnFile(file, TJpegTurn::Rotate90, true, &error), TLosslessTurn::TResult::Turned);
    EXPECT_EQ(ScanData(ReadTestFile(file)),
              ScanData(jpegtran({QStringLiteral("-trim"), QStringLiteral("-rotate"), QStringLiteral("90")},
                                TestDataPath(QStringLiteral("camera/Canon_40D.jpg")))));
    EXPECT_EQ(ExifTool(file, QStringLiteral("File:ImageWidth")), QStringLiteral("64"));
}

// The remembered rotation (marker ~90) comes after the EXIF orientation (6):
// a half turn in all. The marker goes, the file keeps its mode and
// modification time, nothing else is left in the folder, and its shared
// cached thumbnail is dropped.
TEST_F(LosslessTurnTest, UprightByOrientationAndMarkerKeepsModeAndTime)
{
    const QString file = wholeBlocks(QStringLiteral("Canon_PowerShot_S40.jpg"), QStringLiteral("480x352+0+0"), {},
                                     QStringLiteral("marked.jpg"));
    QFile::remove(file + QStringLiteral(".cut"));
    runExifTool({QStringLiteral("-Orientation=6"), file});
    const QByteArray theirs = jpegtran({QStringLiteral("-rotate"), QStringLiteral("180")}, file);
    ASSERT_TRUE(CreateMarkerFile(file + QStringLiteral("~90")));
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    ASSERT_TRUE(SetFileWriteTime(file, TFileTime(1234567890123456789)));
    const TThumbnailCache cache;
    QImage upright(352, 480, QImage::Format_RGB32);
    upright.fill(Qt::gray);
    ASSERT_TRUE(cache.StoreNormal(file, TThumbnailCache::FileMTime(file), upright));

    QString error;
    ASSERT_EQ(TLosslessTurn::TurnUpright(file, false, &error), TLosslessTurn::TResult::Turned) << error.toStdString();
    EXPECT_EQ(ScanData(ReadTestFile(file)), ScanData(theirs));
    EXPECT_FALSE(QFile::exists(file + QStringLiteral("~90")));
    EXPECT_EQ(FilePermissionBits(file), 0640);
    EXPECT_EQ(GetFileWriteTime(file), TFileTime(1234567890123456789));
    EXPECT_TRUE(cache.Lookup(file, QSize(352, 480), 0).isNull());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("marked.jpg")});
    EXPECT_EQ(TLosslessTurn::TurnUpright(file, false), TLosslessTurn::TResult::Unchanged);
}

TEST_F(LosslessTurnTest, WhatIsNoJpegOrCannotBeWrittenIsLeftWhole)
{
    const QString text = path(QStringLiteral("text.jpg"));
    ASSERT_TRUE(WriteTestFile(text, "not a picture"));
    QString error;
    EXPECT_EQ(TLosslessTurn::TurnFile(text, TJpegTurn::Rotate90, true, &error), TLosslessTurn::TResult::Failed);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadTestFile(text), QByteArray("not a picture"));
    EXPECT_EQ(TLosslessTurn::TurnFile(path(QStringLiteral("missing.jpg")), TJpegTurn::Rotate90, true),
              TLosslessTurn::TResult::Failed);

    const QString readOnly = path(QStringLiteral("ro.jpg"));
    ASSERT_TRUE(QFile::copy(TestDataPath(QStringLiteral("camera/Canon_40D.jpg")), readOnly));
    QFile::setPermissions(readOnly, QFile::ReadOwner);
    const QByteArray before = ReadTestFile(readOnly);
    EXPECT_EQ(TLosslessTurn::TurnFile(readOnly, TJpegTurn::Transpose, false), TLosslessTurn::TResult::Failed);
    EXPECT_EQ(ReadTestFile(readOnly), before);
    // A damaged file: cut in the middle of its picture data.
    const QString cut = path(QStringLiteral("cut.jpg"));
    ASSERT_TRUE(WriteTestFile(cut, before.left(before.size() / 2)));
    EXPECT_EQ(TLosslessTurn::TurnFile(cut, TJpegTurn::Transpose, false), TLosslessTurn::TResult::Failed);
    EXPECT_EQ(ReadTestFile(cut), before.left(before.size() / 2));
}
