// The metafile player: small metafiles written here whose drawing is certain,
// and the real and broken files of tests/data/metafile.
#include <cstring>
#include <set>
#include <vector>

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/MetafileFixtures.h"
#include "common/TestSupport.h"
#include "imaging/GdipImage.h"
#include "imaging/GdipImageData.h"
#include "imaging/ImagingTestSupport.h"
#include "imaging/LibraryFormats.h"
#include "imaging/MetafileGraphic.h"
#include "metafile/Metafile.h"
#include "metafile/MetafileRecords.h"

namespace {

// These constants are in COLORREF order, with red in the lowest byte, as the records store
// colours. QRgb has blue there, so a constant must go through colourOf before it is compared with
// a pixel.
constexpr std::uint32_t Red = 0x0000FF, Green = 0x00FF00, Blue = 0xFF0000, Black = 0;

// Gives the bit pattern of a float, because Record takes 32-bit integers while a world transform
// is stored as floats: 1.0f becomes 0x3F800000. A plain cast would store the integer 1 instead.
std::uint32_t f32(float f)
{
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Creates a solid brush (record 39: handle, style, colour, hatch) and selects it with record 37,
// so it fills the shapes that follow until another brush is selected. The handle must not be 0,
// since that index stands for the metafile itself.
void solidBrush(TEmfWriter& emf, std::uint32_t handle, std::uint32_t colour)
{
    emf.Record(39, {handle, 0, colour, 0});
    emf.Record(37, {handle});
}

// The high bit marks a stock object, and number 8 is NULL_PEN, so no create record is needed.
// Without this the default black pen would outline the shapes.
void nullPen(TEmfWriter& emf)
{
    emf.Record(37, {0x80000008u});
}

// Plays at a size the caller chooses instead of the one ReadMetafileInfo would report, so a test
// can vary the bitmap while the header stays the same.
QImage play(const QByteArray& bytes, int width, int height)
{
    return PlayMetafile(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()),
                        width, height);
}

// Swaps the byte order from COLORREF to QRgb: Blue, 0xFF0000, becomes qRgb(0, 0, 255). The shifts
// bind tighter than the masks, so each byte is moved down first and then cut out.
QRgb colourOf(std::uint32_t colorRef)
{
    return qRgb(colorRef & 0xFF, colorRef >> 8 & 0xFF, colorRef >> 16 & 0xFF);
}

// Both sides lose their alpha byte, so only the visible colour counts. As a macro it reports a
// failure at the test's own line. White can be written as 0xFFFFFF because it is the same in both
// byte orders.
#define EXPECT_PIXEL(image, x, y, colorRef) EXPECT_EQ((image).pixel(x, y) & 0xFFFFFF, colourOf(colorRef) & 0xFFFFFF)

// Pixels clearly darker than the paper inside rect.
int darkPixels(const QImage& image, const QRect& rect)
{
    int count = 0;
    // QRect's bottom() and right() are the last row and column inside it, hence the <=: QRect(100,
    // 30, 120, 45) covers x 100 to 219 and y 30 to 74. The rectangle must lie within the image.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += qGray(image.pixel(x, y)) < 100;
    return count;
}

TEST(MetafilePlayer, FilledShapesHaveTheirBrushColourInside)
{
    TEmfWriter emf;
    nullPen(emf);
    solidBrush(emf, 1, Red);
    emf.Record(43, {10, 10, 50, 50}); // RECTANGLE
    solidBrush(emf, 2, Green);
    emf.Record(42, {60, 10, 100, 50}); // ELLIPSE
    solidBrush(emf, 3, Blue);
    // Four values of bounds, left zero, then the point count, then one point per value with x in
    // the low 16 bits and y in the high ones. The triangle is (10,90), (100,90), (55,60).
    emf.Record(86, {0, 0, 0, 0, 3, 10 | 90u << 16, 100 | 90u << 16, 55 | 60u << 16}); // POLYGON16
    solidBrush(emf, 4, Black);
    // PIE over the box's right half: counter-clockwise from the top to the
    // bottom point covers the left half.
    emf.Record(47, {60, 60, 100, 100, 80, 60, 80, 100});
    const QImage image = play(emf.Bytes(120, 120), 120, 120);
    ASSERT_EQ(image.size(), QSize(120, 120));
    EXPECT_PIXEL(image, 30, 30, Red);
    EXPECT_PIXEL(image, 5, 5, 0xFFFFFF);
    EXPECT_PIXEL(image, 80, 30, Green);
    // The ellipse has its centre at (80,30) and a radius of 20. This point is about 27 away, so it
    // is in the box but must stay paper.
    EXPECT_PIXEL(image, 61, 11, 0xFFFFFF); // the ellipse box's corner
    EXPECT_PIXEL(image, 55, 85, Blue);
    // This point also lies in the blue triangle, so black shows that the later pie covers it. At y
    // = 80 the triangle's right edge is at x = 85, which leaves x = 90 below white unless the
    // wrong half of the pie is filled.
    EXPECT_PIXEL(image, 70, 80, Black);
    EXPECT_PIXEL(image, 90, 80, 0xFFFFFF);
}

TEST(MetafilePlayer, DrawingScalesWithTheBitmap)
{
    TEmfWriter emf;
    nullPen(emf);
    solidBrush(emf, 1, Red);
    emf.Record(43, {50, 0, 100, 100});
    // The last size stretches x by 3 and y by 1.5, so a player that used one factor for both axes
    // could be told apart. There the rectangle covers x 150 to 300, and the samples are at 225 and
    // 75.
    for (const QSize size : {QSize(100, 100), QSize(20, 20), QSize(300, 150)}) {
        SCOPED_TRACE(size.width());
        const QImage image = play(emf.Bytes(100, 100), size.width(), size.height());
        ASSERT_EQ(image.size(), size);
        EXPECT_PIXEL(image, size.width() * 3 / 4, size.height() / 2, Red);
        EXPECT_PIXEL(image, size.width() / 4, size.height() / 2, 0xFFFFFF);
    }
}

TEST(MetafilePlayer, MappingModesPlaceLogicalUnits)
{
    TEmfWriter emf;
    nullPen(emf);
    solidBrush(emf, 1, Red);
    // The mode has to come before the extents, which GDI ignores in its fixed modes. Device x is
    // (x - 500) * 100 / 1000, so the rectangle from 500 to 1000 lands on 0 to 50. Were the window
    // origin ignored, it would land on 50 to 100 and both checks would fail.
    emf.Record(17, {8});           // MM_ANISOTROPIC
    emf.Record(9, {1000, 1000});   // window extent
    emf.Record(11, {100, 100});    // viewport extent
    emf.Record(10, {500, 0});      // window origin
    emf.Record(43, {500, 0, 1000, 500});
    const QImage image = play(emf.Bytes(100, 100), 100, 100);
    EXPECT_PIXEL(image, 25, 25, Red);
    EXPECT_PIXEL(image, 75, 25, 0xFFFFFF);

    // MM_LOMETRIC: 0.1 mm, y up; 96 dpi makes 10 mm 37.8 pixels.
    TEmfWriter metric;
    nullPen(metric);
    solidBrush(metric, 1, Green);
    metric.Record(17, {2});
    // The bottom is negative because y points up in this mode, so the square hangs below the
    // origin and ends at about 37.8 pixels, between the samples at 30 and 45. The cast is needed
    // since a negative constant in a braced list of unsigned values does not compile.
    metric.Record(43, {0, 0, 100, static_cast<std::uint32_t>(-100)});
    const QImage mm = play(metric.Bytes(100, 100), 100, 100);
    EXPECT_PIXEL(mm, 30, 30, Green);
    EXPECT_PIXEL(mm, 45, 45, 0xFFFFFF);

    // A world transform moves the shape.
    TEmfWriter world;
    nullPen(world);
    solidBrush(world, 1, Blue);
    // The values are M11, M12, M21, M22, Dx, Dy: no scaling or turning, only a shift by 50 each
    // way. The square from 0 to 40 is drawn from 50 to 90.
    world.Record(35, {f32(1), f32(0), f32(0), f32(1), f32(50), f32(50)});
    world.Record(43, {0, 0, 40, 40});
    const QImage moved = play(world.Bytes(100, 100), 100, 100);
    EXPECT_PIXEL(moved, 70, 70, Blue);
    EXPECT_PIXEL(moved, 20, 20, 0xFFFFFF);
}

TEST(MetafilePlayer, SavedStatesAndClipsAreHonoured)
{
    TEmfWriter emf;
    nullPen(emf);
    solidBrush(emf, 1, Blue);
    emf.Record(33, {});                  // SAVEDC
    solidBrush(emf, 2, Red);
    emf.Record(30, {0, 0, 50, 100});     // INTERSECTCLIPRECT: left half
    // -1 means the state saved last. The restore has to bring back both brush and clip: (10,10)
    // would be red if the brush stayed, and (90,90) would be paper if the left-half clip stayed.
    emf.Record(34, {static_cast<std::uint32_t>(-1)}); // RESTOREDC: blue, no clip
    // This comes after the restore, which would otherwise undo it. It cuts the hole that the check
    // at (50,50) looks for.
    emf.Record(29, {40, 40, 60, 60});    // EXCLUDECLIPRECT
    // The only drawing record follows this one, so a player that stopped here would leave the
    // whole picture white.
    emf.Record(9999, {1, 2, 3});         // an unknown record is skipped
    emf.Record(43, {0, 0, 100, 100});
    const QImage image = play(emf.Bytes(100, 100), 100, 100);
    EXPECT_PIXEL(image, 10, 10, Blue);
    EXPECT_PIXEL(image, 90, 90, Blue);
    EXPECT_PIXEL(image, 50, 50, 0xFFFFFF);
}

TEST(MetafilePlayer, PathsFillAndStroke)
{
    TEmfWriter emf;
    emf.Record(38, {1, 0, 6, 0, Black}); // CREATEPEN 6 wide
    emf.Record(37, {1});
    solidBrush(emf, 2, Green);
    // Until ENDPATH the moves and lines are gathered into the path instead of being drawn.
    // CLOSEFIGURE adds the diagonal from (90,90) back to (10,10), which makes a triangle above
    // that diagonal: (70,30) is inside and (30,70) outside.
    emf.Record(59, {}); // BEGINPATH
    emf.Record(27, {10, 10});
    emf.Record(54, {90, 10});
    emf.Record(54, {90, 90});
    emf.Record(61, {}); // CLOSEFIGURE
    emf.Record(60, {}); // ENDPATH
    emf.Record(63, {0, 0, 0, 0}); // STROKEANDFILLPATH
    const QImage image = play(emf.Bytes(100, 100), 100, 100);
    EXPECT_PIXEL(image, 70, 30, Green);
    EXPECT_PIXEL(image, 30, 70, 0xFFFFFF);
    // The top edge runs along y = 10, and the pen is 6 wide, so the stroke covers about y 7 to 13.
    EXPECT_PIXEL(image, 50, 10, Black);
}

TEST(MetafilePlayer, HatchedBrushShowsBothColours)
{
    TEmfWriter emf;
    nullPen(emf);
    // The background colour fills the gaps between hatch lines because the background mode is
    // opaque by default and no record changes it here.
    emf.Record(25, {Green});           // SETBKCOLOR
    emf.Record(39, {1, 2, Red, 4});    // HS_CROSS
    emf.Record(37, {1});
    emf.Record(43, {0, 0, 100, 100});
    const QImage image = play(emf.Bytes(100, 100), 100, 100);
    // Colours are gathered from a 16 x 16 square instead of single pixels, so the test does not
    // depend on where the hatch lines fall.
    std::set<QRgb> colours;
    for (int y = 30; y < 46; ++y)
        for (int x = 30; x < 46; ++x)
            colours.insert(image.pixel(x, y) & 0xFFFFFF);
    EXPECT_TRUE(colours.count(colourOf(Red) & 0xFFFFFF));
    EXPECT_TRUE(colours.count(colourOf(Green) & 0xFFFFFF));
}

TEST(MetafilePlayer, TextIsDrawnInItsBox)
{
    TEmfWriter emf;
    // A LOGFONTW of 92 bytes: height at 0, weight at 16, and the face name at 28 with room for 32
    // UTF-16 units. The zero fill ends the name. A negative height asks for a character height of
    // 40, not a cell height.
    QByteArray font(92, '\0');
    const std::int32_t height = -40;
    std::memcpy(font.data(), &height, 4);
    const std::int32_t weight = 700;
    std::memcpy(font.data() + 16, &weight, 4);
    const QString face = QStringLiteral("DejaVu Sans");
    std::memcpy(font.data() + 28, face.utf16(), static_cast<std::size_t>(face.size()) * 2);
    emf.RecordBytes(82, QByteArray("\x05\0\0\0", 4) + font); // EXTCREATEFONTINDIRECTW
    emf.Record(37, {5});
    emf.Record(18, {1}); // TRANSPARENT
    emf.Record(24, {Black});
    const QString text = QStringLiteral("HHHH");
    QByteArray body(68, '\0');
    // Offsets are counted from the start of the record, as in the format's layout, while body
    // begins after the 8 bytes of type and size. The 68 bytes of body therefore hold offsets 8 to
    // 75.
    auto put = [&](int offset, std::uint32_t v) { std::memcpy(body.data() + offset - 8, &v, 4); };
    put(24, 1);
    put(36, 100);
    // The reference point is (100, 30), followed by the character count. The string offset of 76
    // is right behind the fixed part, where the text is appended; a longer fixed part would need a
    // new offset. The 0 at 72 says there is no array of character spacings.
    put(40, 30);
    put(44, static_cast<std::uint32_t>(text.size()));
    put(48, 76);
    put(72, 0);
    body.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    emf.RecordBytes(84, body); // EXTTEXTOUTW, top left aligned
    const QImage image = play(emf.Bytes(300, 100), 300, 100);
    EXPECT_GT(darkPixels(image, QRect(100, 30, 120, 45)), 300);
    // No record sets an alignment, so the text must start at its reference point. The area to the
    // left and the strip at the bottom stay empty, which catches text that is centred,
    // right-aligned or placed too low. Stopping at x = 94 leaves a few pixels for smoothed edges.
    EXPECT_EQ(darkPixels(image, QRect(0, 0, 95, 100)), 0);
    EXPECT_EQ(darkPixels(image, QRect(0, 80, 300, 20)), 0);
}

TEST(MetafilePlayer, StretchDibitsKeepsTheBitmapCorners)
{
    // A 2 x 2 24-bit DIB, bottom-up: red, green below blue, white.
    QByteArray body(72, '\0');
    // As in the text test, offsets count from the record's start. The fixed part ends at 80, so
    // the 40-byte bitmap header sits at 80 and the 16 bytes of pixels at 120, the values put at 48
    // and 56. Body, header and bits must be joined in that order.
    auto put = [&](int offset, std::uint32_t v) { std::memcpy(body.data() + offset - 8, &v, 4); };
    put(24, 0);
    put(28, 0);
    put(40, 2);
    put(44, 2);
    put(48, 80);
    put(52, 40);
    put(56, 120);
    put(60, 16);
    put(68, 0x00CC0020);
    put(72, 100);
    put(76, 100);
    QByteArray bmi(40, '\0');
    const std::uint32_t header[] = {40, 2, 2};
    std::memcpy(bmi.data(), header, 12);
    const std::uint16_t planes[] = {1, 24};
    std::memcpy(bmi.data() + 12, planes, 4);
    // Pixels are stored blue, green, red, and each row is padded to a multiple of 4 bytes: 2 * 3 =
    // 6 becomes 8. The positive height in the header makes the first row the bottom one.
    const char bits[16] = {0, 0, '\xFF', 0, '\xFF', 0, 0, 0, // bottom: red, green
                           '\xFF', 0, 0, '\xFF', '\xFF', '\xFF', 0, 0}; // top: blue, white
    TEmfWriter emf;
    emf.RecordBytes(81, body + bmi + QByteArray(bits, 16));
    const QImage image = play(emf.Bytes(100, 100), 100, 100);
    // Each source pixel covers a quarter of 50 x 50. The samples lie 5 pixels from the edges, away
    // from the middle where a smoothing stretch would mix colours.
    EXPECT_PIXEL(image, 5, 5, Blue);
    EXPECT_PIXEL(image, 95, 5, 0xFFFFFF);
    EXPECT_PIXEL(image, 5, 95, Red);
    EXPECT_PIXEL(image, 95, 95, Green);
}

TEST(MetafilePlayer, WmfWithAndWithoutPlaceableHeader)
{
    // Parameters stand in reverse order of the GDI call, as WMF stores them. Create records carry
    // no handle: an object takes the lowest free slot, so the brush is 0 and the pen 1. Swapping
    // the two create records would make the selections pick the wrong objects.
    const std::vector<std::vector<std::uint16_t>> records = {
        {0x020C, 1000, 2000},             // SETWINDOWEXT y, x
        {0x020B, 0, 0},                   // SETWINDOWORG
        {0x02FC, 0, 0xFF00, 0, 0},        // CREATEBRUSHINDIRECT green
        {0x012D, 0},                      // SELECTOBJECT
        {0x02FA, 5, 0, 0, 0, 0},          // CREATEPENINDIRECT null
        {0x012D, 1},
        {0x041B, 1000, 2000, 0, 1000},    // RECTANGLE bottom, right, top, left
        {0x0626, 15, 4, 1, 2},            // an escape: skipped
    };
    // 2000 x 1000 units at 1000 a inch: 192 x 96 pixels.
    const QByteArray placeable = WmfBytes(records, 1000, 2000, 1000);
    TMetafileInfo info;
    ASSERT_TRUE(ReadMetafileInfo(reinterpret_cast<const std::uint8_t*>(placeable.constData()),
                                 static_cast<std::size_t>(placeable.size()), info));
    EXPECT_TRUE(info.Placeable);
    EXPECT_EQ(info.Width, 192);
    EXPECT_EQ(info.Height, 96);
    // Without the header the window gives the size.
    const QByteArray plain = WmfBytes(records, 0, 0, 0);
    ASSERT_TRUE(ReadMetafileInfo(reinterpret_cast<const std::uint8_t*>(plain.constData()),
                                 static_cast<std::size_t>(plain.size()), info));
    EXPECT_FALSE(info.Placeable);
    EXPECT_EQ(info.Width, 2000);
    EXPECT_EQ(info.Height, 1000);
    // Neither box nor window: what the records draw, from the origin.
    const QByteArray drawn = WmfBytes({records[4], {0x012D, 0}, {0x041B, 30, 50, 10, 20}}, 0, 0, 0);
    ASSERT_TRUE(ReadMetafileInfo(reinterpret_cast<const std::uint8_t*>(drawn.constData()),
                                 static_cast<std::size_t>(drawn.size()), info));
    // The rectangle runs from (20,10) to (50,30), and the size is measured from the origin, so it
    // is 50 x 30 and not 30 x 20. The null pen, here the only object and so in slot 0, keeps an
    // outline from adding to it.
    EXPECT_EQ(info.Width, 50);
    EXPECT_EQ(info.Height, 30);
    // The two headers report different sizes, yet at 200 x 100 both must draw the same: the
    // rectangle from 1000 to 2000 of 2000 units covers the right half.
    for (const QByteArray& bytes : {placeable, plain}) {
        const QImage image = play(bytes, 200, 100);
        EXPECT_PIXEL(image, 150, 50, Green);
        EXPECT_PIXEL(image, 50, 50, 0xFFFFFF);
    }
}

TEST(MetafilePlayer, HeadersThatGiveNoPictureAreRefused)
{
    TEmfWriter emf;
    QByteArray empty = emf.Bytes(100, 100);
    std::memset(empty.data() + 24, 0, 16); // no frame
    // The cases go from no bytes at all, through a lone record type and a header cut at 40 bytes,
    // to well-formed files that give no size. Record 0x0201 only sets the background colour, so it
    // adds no extent.
    const QByteArray cases[] = {
        QByteArray(), QByteArray("\x01\x00\x00\x00", 4), empty, emf.Bytes(100, 100).left(40),
        WmfBytes({{0x0201, 0, 0}}, 0, 0, 0),         // no window, no drawing: no size
        WmfBytes({}, 1000, 0, 0),                    // an empty box
    };
    for (const QByteArray& bytes : cases) {
        TMetafileInfo info;
        EXPECT_FALSE(ReadMetafileInfo(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                      static_cast<std::size_t>(bytes.size()), info));
        EXPECT_FALSE(TGdipImage::FromBytes(bytes).IsValid());
    }
}

// Names are sorted, so the files run in a fixed order. A missing folder gives an empty list, not
// an error, which is why the callers first assert a minimum count; otherwise their loops would
// pass without testing a file.
QStringList metafilesIn(const QString& folder)
{
    QStringList paths;
    const QDir dir(TestDataPath(QStringLiteral("metafile/") + folder));
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
        paths << dir.filePath(name);
    return paths;
}

TEST(MetafileFiles, EveryRealFileDecodesToItsSizeWithADrawing)
{
    const QStringList paths = metafilesIn(QStringLiteral("wmf")) + metafilesIn(QStringLiteral("emf"));
    ASSERT_GT(paths.size(), 60);
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        const QByteArray bytes = ReadAll(path);
        TMetafileInfo info;
        ASSERT_TRUE(ReadMetafileInfo(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                     static_cast<std::size_t>(bytes.size()), info));
        const TGdipImage image = TGdipImage::FromFile(path);
        ASSERT_TRUE(image.IsValid());
        EXPECT_EQ(image.SourceFormat(), path.endsWith(QLatin1String(".emf")) ? TGdipImage::FormatEmf
                                                                              : TGdipImage::FormatWmf);
        EXPECT_EQ(image.Width(), info.Width);
        EXPECT_EQ(image.Height(), info.Height);
        EXPECT_EQ(image.PixelFormat(), PixelFormat32bppRGB);
        const QImage pixels = image.ToQImage();
        ASSERT_EQ(pixels.size(), QSize(info.Width, info.Height));
        // An EMF whose header bounds are empty draws nothing at all.
        const TRecord header{reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                             static_cast<std::size_t>(bytes.size())};
        // The bounds include their last column, so a right edge (offset 16) below the left edge
        // (offset 8) means an empty box. The size and format checks above still apply to such a
        // file; only the checks for a drawing are skipped.
        if (info.Enhanced && header.I32(16) < header.I32(8))
            continue;
        EXPECT_GE(ColourCount(pixels), 2) << "a blank picture";
        TBitmap box(100, 100);
        ASSERT_EQ(TGdipImage::FromFile(path).DrawImage(box, 0, 0, 100, 100), Ok);
        // RGB32 carries no alpha, so a second colour has to be a visible one.
        EXPECT_GE(ColourCount(box.AsQImage().convertToFormat(QImage::Format_RGB32)), 2);
    }
}

TEST(MetafileFiles, BrokenFilesEndWithoutACrash)
{
    const QStringList paths = metafilesIn(QStringLiteral("emf-broken"));
    ASSERT_GT(paths.size(), 10);
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        const TGdipImage image = TGdipImage::FromFile(path);
        const QImage pixels = image.ToQImage();
        // A broken file may decode or not, and neither outcome is an error here. If there is a
        // picture, its size must agree with what the image reports.
        if (!pixels.isNull()) {
            EXPECT_EQ(pixels.size(), QSize(image.Width(), image.Height()));
        }
        // The result is dropped: the call only has to return.
        image.GetThumbnailImage(80, 60);
        TMetafileGraphic graphic;
        // EPictureError is the one exception accepted as a refusal, and it skips the drawing when
        // loading throws it. Another type would leave the test body and count as a failure.
        try {
            graphic.LoadFromFile(path);
            TBitmap canvas(64, 64);
            graphic.Draw(canvas, 0, 0);
        } catch (const EPictureError&) {
        }
    }
}

TEST(MetafileFiles, DrawingIntoABoxPlaysAtTheBoxSize)
{
    const QString path = TestDataPath(QStringLiteral("metafile/emf/test-000.emf"));
    TGdipImage::TData data;
    data.Bytes = ReadAll(path);
    ASSERT_TRUE(InitLibraryFormat(data, TGdipImage::FormatEmf));
    // The file must be wider than the box, or a bitmap of the picture's own width could pass for
    // one made at the box's size.
    ASSERT_GT(data.Width, 100);
    EXPECT_EQ(LibraryFormatForBox(data, 100, 80).size(), QSize(100, 80));
    // The same box is then asked for through TGdipImage, so the thumbnail call is held to the size
    // that LibraryFormatForBox gives.
    const TGdipImage image = TGdipImage::FromFile(path);
    const TGdipImage thumb = image.GetThumbnailImage(100, 80);
    EXPECT_EQ(thumb.Width(), 100);
    EXPECT_EQ(thumb.Height(), 80);
}

} // namespace
