// The picture view's sizes on a high-density screen: the device pixels of
// a laid-out box and back, and the JPEG decode the read-ahead plans for a
// picture shown at the screen's device pixels (its 1/8..1/1 scale chosen
// for the device size, unchanged at ratio 1).
#include <QByteArray>
#include <QFile>
#include <QSize>

#include <gtest/gtest.h>

#include "app/PicturePreloader.h"
#include "app/PictureView.h"
#include "common/TestSupport.h"

namespace {

TEST(DevicePixelSizes, BoxToDevicePixelsAndBack)
{
    struct TCase {
        QSize Box;
        double Ratio;
        QSize Device;
    };
    const TCase cases[] = {
        {{277, 185}, 1.0, {277, 185}},
        {{277, 185}, 2.0, {554, 370}},
        {{277, 185}, 1.5, {416, 278}},
        {{1, 1}, 2.0, {2, 2}},
        {{1, 1}, 0.5, {1, 1}}, // never less than a pixel
        {{1399, 1}, 1.25, {1749, 1}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Box.width() << "x" << c.Box.height() << " at " << c.Ratio);
        EXPECT_EQ(TPictureView::DeviceSize(c.Box, c.Ratio), c.Device);
        if (c.Ratio >= 1.0) {
            EXPECT_EQ(TPictureView::LogicalSize(c.Device, c.Ratio), c.Box) << "the logical box was lost";
        }
    }
}

class ReadAheadPlanAtDeviceRatio : public testing::Test {
protected:
    void SetUp() override
    {
        QFile file(TestDataPath(QStringLiteral("orientation/Landscape_1.jpg")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        Bytes = file.readAll();
    }
    QByteArray Bytes;
};

// An 1800 x 1200 picture: the read-ahead asks for what the view's decode
// of it asks for, at the device pixels of its box.
TEST_F(ReadAheadPlanAtDeviceRatio, ScaleFollowsTheDevicePixels)
{
    struct TCase {
        const char* Name;
        bool Quick;
        QSize Client;
        double Ratio;
        int Denom;
        bool Fast;
    };
    const TCase cases[] = {
        // Quick mode draws into the box: the smallest DCT scale that covers it.
        {"quick 400x300 ratio 1", true, {400, 300}, 1.0, 4, true},
        {"quick 400x300 ratio 2", true, {400, 300}, 2.0, 2, false},
        {"quick 200x150 ratio 1", true, {200, 150}, 1.0, 8, true},
        {"quick 200x150 ratio 2", true, {200, 150}, 2.0, 4, true},
        // A picture shown at its own size keeps its pixels at any ratio.
        {"quick unscaled ratio 2", true, {2000, 1500}, 2.0, 1, false},
        // Normal mode decodes at the picture classes' step for the box, one
        // finer at ratio 2.
        {"normal 400x300 ratio 1", false, {400, 300}, 1.0, 4, false},
        {"normal 400x300 ratio 2", false, {400, 300}, 2.0, 2, false},
        {"normal 200x150 ratio 1", false, {200, 150}, 1.0, 8, false},
        {"normal 200x150 ratio 2", false, {200, 150}, 2.0, 4, false},
        {"normal unscaled ratio 2", false, {2000, 1500}, 2.0, 1, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPicturePreloader::TJob job;
        job.Path = QStringLiteral("/nowhere/a.jpg");
        job.ClientWidth = c.Client.width();
        job.ClientHeight = c.Client.height();
        job.Fit = true;
        job.Quick = c.Quick;
        job.MarkRotate = false;
        job.Orientation = 1;
        job.DeviceRatio = c.Ratio;
        TJpegDecodeStore::TKey key;
        ASSERT_TRUE(TPicturePreloader::PlanDecode(job, Bytes, key));
        EXPECT_EQ(key.Denom, c.Denom);
        EXPECT_EQ(key.Fast, c.Fast);
    }
}

} // namespace
