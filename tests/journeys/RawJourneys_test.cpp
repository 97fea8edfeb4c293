// Journeys with camera RAW files (DNG files of the tests' writer) and the
// picture information panel: a folder of them lists with the thumbnails of
// their previews, one shows in quick and in normal mode, the panel opens by
// its menu item and by its key and shows the camera and the exposure, and
// effects and Save As work on the decoded picture.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>

#include "app/IniFile.h"
#include "app/InfoPanel.h"
#include "app/MainCommands.h"
#include "browse/VornFileInfo.h"
#include "browse/VornThumbView.h"
#include "common/DngWriter.h"
#include "common/TestSupport.h"
#include "journeys/JourneyTest.h"
#include "widgets/HistogramView.h"

namespace {

class RawJourneys : public JourneyTest {
protected:
    // A folder of DNG files: the scene red above and blue below, the
    // preview green above and grey below, so that what shows tells which
    // was decoded.
    QString MakeRawFolder(const QStringList& names)
    {
        const QString folder = MakeFolder(QStringLiteral("raw"));
        for (int i = 0; i < names.size(); ++i) {
            TDngOptions o;
            o.Scene = SplitScene(1200, 800);
            o.PreviewPicture = TwoTone(900, 600, {30, 200, 40}, {128, 128, 128});
            o.Model = "Test Camera " + QByteArray::number(i + 1);
            EXPECT_TRUE(WriteDngFile(folder + QLatin1Char('/') + names[i], o));
        }
        return folder;
    }

    static TBitmap TwoTone(int width, int height, Rgb top, Rgb bottom)
    {
        TBitmap b(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                SetPixel(b, y, x, y < height / 2 ? top : bottom);
        return b;
    }

    // Mean colour of the top quarter of what the picture area shows.
    Rgb ShownTop() const
    {
        const TBitmap& b = const_cast<RawJourneys*>(this)->W().FDispBitmap;
        double sum[3] = {0, 0, 0};
        const int rows = b.Height() / 4;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < b.Width(); ++x) {
                const Rgb p = PixelAt(b, y, x);
                sum[0] += p.r;
                sum[1] += p.g;
                sum[2] += p.b;
            }
        const double n = double(rows) * b.Width();
        return {static_cast<std::uint8_t>(sum[0] / n), static_cast<std::uint8_t>(sum[1] / n),
                static_cast<std::uint8_t>(sum[2] / n)};
    }

    // The panel's value in the row labelled Label, or "<none>".
    QString PanelValue(const QString& label)
    {
        const QList<QTreeWidgetItem*> rows =
            W().InfoPanel->Items()->findItems(label, Qt::MatchExactly | Qt::MatchRecursive, 0);
        return rows.isEmpty() ? QStringLiteral("<none>") : rows.first()->text(1);
    }

    bool PanelSettled()
    {
        return QTest::qWaitFor([&] { return W().InfoPanel->Idle(); }, 20000);
    }
};

bool Green(Rgb c)
{
    return c.g > c.r + 80 && c.g > c.b + 80;
}

bool Red(Rgb c)
{
    return c.r > c.g + 80 && c.r > c.b + 80;
}

} // namespace

TEST_F(RawJourneys, AFolderOfRawFilesListsWithThumbnailsOfTheirPreviews)
{
    const QString folder = MakeRawFolder({QStringLiteral("a.dng"), QStringLiteral("b.DNG"), QStringLiteral("c.dng")});
    MakeFolder(QStringLiteral("other"));
    Start({Path(QStringLiteral("other"))});
    User().ClickFolder(folder);
    User().Settle();
    EXPECT_EQ(Listed(), QStringList({QStringLiteral("a.dng"), QStringLiteral("b.DNG"), QStringLiteral("c.dng")}));
    const TVornFileInfoList& infos = W().ThumbView->FileInfos();
    for (int i = 0; i < infos.Count(); ++i) {
        SCOPED_TRACE(i);
        const TVornFileInfo* info = infos.Items(i);
        ASSERT_TRUE(info->Thumbnail.has_value()) << "no thumbnail";
        const QImage thumb = info->Thumbnail->convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(thumb.width(), 80);
        const QRgb top = thumb.pixel(thumb.width() / 2, 3);
        EXPECT_GT(qGreen(top), qRed(top) + 80) << "the thumbnail is not the preview";
        EXPECT_EQ(info->ImageInfo, QStringLiteral("1200X800*16M"));
        EXPECT_EQ(info->EquipMake, QStringLiteral("Mirel"));
    }
}

TEST_F(RawJourneys, ARawShowsItsPreviewInQuickModeAndItsSensorDataInNormalMode)
{
    const QString folder = MakeRawFolder({QStringLiteral("a.dng"), QStringLiteral("b.dng")});
    Start({folder});
    User().ClickThumb(QStringLiteral("a.dng"));
    ASSERT_EQ(ShownFile(), folder + QStringLiteral("/a.dng")) << ErrorText().toStdString();
    ASSERT_TRUE(W().Commands->actQuickShow->isChecked());
    EXPECT_TRUE(Green(ShownTop())) << "quick mode shows the preview: " << Describe(ShownTop());
    EXPECT_TRUE(Panel(1).startsWith(QStringLiteral("1200X800 ")));
    // Ctrl+T leaves quick mode; the next picture shows in normal mode.
    User().Press(QKeySequence(Qt::CTRL | Qt::Key_T));
    ASSERT_FALSE(W().Commands->actQuickShow->isChecked());
    User().ClickThumb(QStringLiteral("b.dng"));
    ASSERT_EQ(ShownFile(), folder + QStringLiteral("/b.dng")) << ErrorText().toStdString();
    EXPECT_TRUE(Red(ShownTop())) << "normal mode decodes the sensor data: " << Describe(ShownTop());
    EXPECT_EQ(ErrorText(), QString());
}

TEST_F(RawJourneys, InfoPanelByItsMenuItemAndByItsKeyShowsTheCamera)
{
    const QString folder = MakeRawFolder({QStringLiteral("a.dng"), QStringLiteral("b.dng")});
    Start({folder});
    User().ClickThumb(QStringLiteral("a.dng"));
    ASSERT_FALSE(W().InfoPanel->isVisible());
    User().MenuByKeys(QLatin1Char('v'), QStringLiteral("n"));
    ASSERT_TRUE(W().InfoPanel->isVisible()) << "View > Picture Information did not open the panel";
    EXPECT_TRUE(W().Commands->actShowInfoPanel->isChecked());
    ASSERT_TRUE(PanelSettled());
    EXPECT_EQ(PanelValue(QStringLiteral("Manufacturer")), QStringLiteral("Mirel"));
    EXPECT_EQ(PanelValue(QStringLiteral("Model")), QStringLiteral("Test Camera 1"));
    EXPECT_EQ(PanelValue(QStringLiteral("Exposure Time")), QStringLiteral("1/125 s"));
    EXPECT_EQ(PanelValue(QStringLiteral("FNumber")), QStringLiteral("F5.6"));
    EXPECT_TRUE(W().InfoPanel->Histogram()->HasHistogram());

    // The panel follows the picture the user steps to.
    User().Press(Qt::Key_F5);
    ASSERT_EQ(Selected(), QStringLiteral("b.dng"));
    ASSERT_TRUE(PanelSettled());
    EXPECT_EQ(PanelValue(QStringLiteral("Model")), QStringLiteral("Test Camera 2"));

    // Ctrl+I closes it and opens it again.
    User().Press(QKeySequence(Qt::CTRL | Qt::Key_I));
    EXPECT_FALSE(W().InfoPanel->isVisible());
    EXPECT_FALSE(W().Commands->actShowInfoPanel->isChecked());
    User().Press(Qt::Key_F4);
    ASSERT_EQ(Selected(), QStringLiteral("a.dng"));
    User().Press(QKeySequence(Qt::CTRL | Qt::Key_I));
    ASSERT_TRUE(W().InfoPanel->isVisible());
    ASSERT_TRUE(PanelSettled());
    EXPECT_EQ(PanelValue(QStringLiteral("Model")), QStringLiteral("Test Camera 1")) << "the panel shows the picture shown now";

    // Typing in the filter box keeps the rows that match.
    QLineEdit* filter = W().InfoPanel->FilterEdit();
    TUser::ClickIn(filter);
    User().Type(QStringLiteral("exposure time"));
    const QList<QTreeWidgetItem*> make =
        W().InfoPanel->Items()->findItems(QStringLiteral("Manufacturer"), Qt::MatchExactly | Qt::MatchRecursive, 0);
    ASSERT_FALSE(make.isEmpty());
    EXPECT_TRUE(make.first()->isHidden());
    EXPECT_EQ(PanelValue(QStringLiteral("Exposure Time")), QStringLiteral("1/125 s"));
    Close();
    EXPECT_EQ(TIniFile(Ini).ReadInteger(QStringLiteral("View"), QStringLiteral("InfoPanel"), -1), 1);
}

TEST_F(RawJourneys, EffectsAndSaveAsWorkOnTheDecodedPicture)
{
    const QString folder = MakeRawFolder({QStringLiteral("a.dng")});
    WriteIni("[View]\nQuickShow=0\n");
    Start({folder});
    User().ClickThumb(QStringLiteral("a.dng"));
    ASSERT_EQ(ShownFile(), folder + QStringLiteral("/a.dng")) << ErrorText().toStdString();
    ASSERT_TRUE(Red(ShownTop()));
    User().MenuByMouse(W().Commands->miEffect, MenuItemNamed(W().Commands->miEffect, "G1"));
    const Rgb grey = ShownTop();
    EXPECT_LE(std::abs(grey.r - grey.g), 2) << Describe(grey);
    EXPECT_LE(std::abs(grey.g - grey.b), 2) << Describe(grey);
    // The effect ran on the full-size picture, which Save As writes.
    ASSERT_EQ(W().FWorkBitmap.Width(), 1200);
    const QString target = Path(QStringLiteral("saved.jpg"));
    User().WhenDialogShows([&](QWidget* dialog) {
        TUser::EnterFileName(dialog, target);
    });
    User().Press(Qt::Key_F12);
    ASSERT_TRUE(User().DialogAnswered()) << "F12 opened no save dialog";
    const QImage saved(target);
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), QSize(1200, 800));
    const QRgb top = saved.pixel(600, 100);
    EXPECT_LE(std::abs(qRed(top) - qGreen(top)), 6);
    EXPECT_LE(std::abs(qGreen(top) - qBlue(top)), 6);
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/a.jpg"))) << "the RAW file's folder is not written to";
}
