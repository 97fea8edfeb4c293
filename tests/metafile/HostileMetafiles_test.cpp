// Metafiles that would keep the player busy for minutes or take gigabytes:
// shapes whose edges cross every row thousands of times, clips made of such
// shapes, and headers that ask for far more pixels than a picture needs.
// Playback ends with what it has drawn; the picture is drawn at most 2^25
// pixels large. Made at test time (common/MetafileFixtures).
#include <cmath>
#include <cstring>
#include <random>

#include <QPainter>

#include <gtest/gtest.h>

#include "common/MetafileFixtures.h"
#include "imaging/GdipImage.h"
#include "metafile/Metafile.h"
#include "metafile/MetafileRecords.h"

namespace {

const std::uint8_t* bytesOf(const QByteArray& bytes)
{
    return reinterpret_cast<const std::uint8_t*>(bytes.constData());
}

QImage playAtOwnSize(const QByteArray& bytes)
{
    TMetafileInfo info;
    if (!ReadMetafileInfo(bytesOf(bytes), static_cast<std::size_t>(bytes.size()), info))
        return QImage();
    return PlayMetafile(bytesOf(bytes), static_cast<std::size_t>(bytes.size()), info.Width, info.Height);
}

int pixelsOf(const QImage& image, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return count;
}

// A polyline of points points, each edge running from the top to the bottom
// of a side x side picture, drawn with a pen width pixels wide.
QByteArray wideZigzagEmf(int side, int points, std::uint32_t width)
{
    TEmfWriter emf;
    emf.Record(38, {1, 0, width, 0, 0}); // CREATEPEN solid, black
    emf.Record(37, {1});
    const auto s = static_cast<std::uint32_t>(side);
    std::vector<std::uint32_t> polyline = {0, 0, s, s, static_cast<std::uint32_t>(points)};
    for (int i = 0; i < points; ++i)
        polyline.push_back(static_cast<std::uint32_t>(i * side / points) | (i % 2 ? 0u : s - 1) << 16);
    emf.Record(87, polyline); // POLYLINE16
    return emf.Bytes(side, side);
}

TEST(HostileMetafiles, ShapesThatWouldTakeMinutesEndThePlayback)
{
    struct Case {
        const char* Name;
        QByteArray Bytes;
    };
    // Each of these took from a minute to many minutes to play.
    const Case cases[] = {
        {"one polygon of 30000 points over the 16-bit range", RandomPolygonWmf(1, 30000, 1440 * 8)},
        {"50 such polygons", RandomPolygonWmf(50, 30000, 1440 * 8)},
        {"a 3-pixel pen along 3000 edges that each cross every row", wideZigzagEmf(1024, 3000, 3)},
        {"a clip path of 1000 crossing edges, united", RandomClipEmf(1000, 1000, 2)},
        {"a clip path of 1000 crossing edges, exclusive-or", RandomClipEmf(1000, 1000, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QImage image = playAtOwnSize(c.Bytes);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(pixelsOf(image, qRgb(0, 255, 0)), 0) << "the polygon is not filled";
    }
}

TEST(HostileMetafiles, PlaybackThatRunsOutKeepsWhatWasDrawnBefore)
{
    // The clip is far too costly to make: the red rectangle drawn before it
    // stays, the blue one after it is not drawn.
    const QImage image = playAtOwnSize(RandomClipEmf(1000, 4000, 3));
    ASSERT_EQ(image.size(), QSize(1000, 1000));
    EXPECT_EQ(image.pixel(100, 500) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(image.pixel(600, 500) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(pixelsOf(image, qRgb(0, 0, 255)), 0);
}

TEST(HostileMetafiles, AClipOfCrossingEdgesIsTheRegionItFills)
{
    // Small enough to be made: the clip is whole pixels, the picture's area
    // exclusive-or what the path fills (odd-even).
    const int side = 200;
    const QImage image = playAtOwnSize(RandomClipEmf(side, 1000, 3));
    ASSERT_EQ(image.size(), QSize(side, side));
    // The same path filled by Qt, to tell the pixels it covers from those it
    // leaves alone.
    std::mt19937 random(25);
    std::uniform_int_distribution<int> coordinate(0, side - 1);
    QPolygonF polygon;
    for (int i = 0; i < 1000; ++i) {
        const int x = coordinate(random);
        const int y = coordinate(random);
        polygon << QPointF(x, y);
    }
    QPainterPath path;
    path.addPolygon(polygon);
    path.closeSubpath();
    path.setFillRule(Qt::OddEvenFill);
    QImage mask(side, side, QImage::Format_Grayscale8);
    mask.fill(0);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(path, Qt::white);
    }
    int outside = 0, inside = 0;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const int coverage = mask.pixelColor(x, y).red();
            const bool blue = (image.pixel(x, y) & 0xFFFFFF) == 0x0000FFu;
            if (coverage == 0) {
                ++outside;
                EXPECT_TRUE(blue) << x << "," << y;
            } else if (coverage == 255) {
                ++inside;
                EXPECT_FALSE(blue) << x << "," << y;
            }
        }
    }
    EXPECT_GT(outside, 1000);
    EXPECT_GT(inside, 1000);
}

TEST(HostileMetafiles, HeadersAskingForMoreThan2To25PixelsAreDrawnSmallerInTheirShape)
{
    struct Case {
        const char* Name;
        QByteArray Bytes;
        double Shape; // width / height
    };
    // Each draws a black rectangle over the left half of its picture.
    const Case cases[] = {
        {"a placeable WMF box of 16384 x 16384 at 96 dpi", WmfOfBox(16384, 16384), 1.0},
        {"a WMF box of 30000 x 3000 at 96 dpi", WmfOfBox(30000, 3000), 10.0},
        {"an EMF frame of 16384 x 16384 pixels", EmfOfFrame(16384 * 2540 / 96, 16384 * 2540 / 96), 1.0},
        {"an EMF frame of 75 million pixels a side", EmfOfFrame(2000000000, 2000000000), 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TMetafileInfo info;
        ASSERT_TRUE(ReadMetafileInfo(bytesOf(c.Bytes), static_cast<std::size_t>(c.Bytes.size()), info));
        const double pixels = static_cast<double>(info.Width) * info.Height;
        EXPECT_LE(pixels, static_cast<double>(MaxMetafilePixels));
        EXPECT_GT(pixels, 0.99 * static_cast<double>(MaxMetafilePixels)) << "as large as the bound allows";
        EXPECT_NEAR(static_cast<double>(info.Width) / info.Height, c.Shape, c.Shape * 0.01);
        // The picture the program decodes has that size, and the drawing is
        // scaled onto it.
        const TGdipImage picture = TGdipImage::FromBytes(c.Bytes);
        ASSERT_TRUE(picture.IsValid());
        EXPECT_EQ(picture.Width(), info.Width);
        EXPECT_EQ(picture.Height(), info.Height);
        const QImage image = picture.ToQImage();
        ASSERT_EQ(image.size(), QSize(info.Width, info.Height));
        EXPECT_EQ(image.pixel(info.Width / 4, info.Height / 2) & 0xFFFFFF, 0u);
        EXPECT_EQ(image.pixel(info.Width * 3 / 4, info.Height / 2) & 0xFFFFFF, 0xFFFFFFu);
    }
    // A frame 75 million pixels long and one high keeps the bound along its
    // length.
    const QByteArray strip = EmfOfFrame(2000000000, 26);
    TMetafileInfo info;
    ASSERT_TRUE(ReadMetafileInfo(bytesOf(strip), static_cast<std::size_t>(strip.size()), info));
    EXPECT_EQ(info.Height, 1);
    EXPECT_EQ(info.Width, static_cast<int>(MaxMetafilePixels));
}

} // namespace
