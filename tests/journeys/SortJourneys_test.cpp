// Sorting the thumbnail list from the View menu's Sort By, by keys alone,
// and the order kept in the settings file across a restart.
#include <QAction>
#include <QDateTime>
#include <QFile>

#include "app/MainCommands.h"
#include "journeys/JourneyTest.h"

namespace {

class SortJourneys : public JourneyTest {
protected:
    // Four photos whose names, dates taken and modification times each give
    // another order, so that a sort by the wrong one shows.
    QString MakePhotos()
    {
        const QString folder = MakeFolder(QStringLiteral("card"),
            {QStringLiteral("IMG_10.jpg=camera/Kodak_CX7530.jpg"),       // taken 2005-08-13
             QStringLiteral("a.jpg=camera/Fujifilm_FinePix_E500.jpg"),  // taken 2006-08-17
             QStringLiteral("b.jpg=camera/Nikon_D70.jpg"),              // taken 2008-03-15
             QStringLiteral("IMG_9.jpg=camera/Canon_40D.jpg")});        // taken 2008-05-30
        const QDateTime now = QDateTime::currentDateTime();
        const struct { const char* name; int secondsAgo; } times[] = {
            {"IMG_9.jpg", 4000}, {"b.jpg", 3000}, {"a.jpg", 2000}, {"IMG_10.jpg", 1000}};
        for (const auto& t : times) {
            QFile file(folder + QLatin1Char('/') + QLatin1String(t.name));
            EXPECT_TRUE(file.open(QIODevice::ReadWrite));
            EXPECT_TRUE(file.setFileTime(now.addSecs(-t.secondsAgo), QFileDevice::FileModificationTime));
        }
        return folder;
    }
};

} // namespace

TEST_F(SortJourneys, DateTakenAndDescendingByKeysSurviveARestart)
{
    const QString folder = MakePhotos();
    Start({folder + QStringLiteral("/a.jpg")});
    User().Settle();
    // A first run compares the numbers in names by value.
    EXPECT_EQ(Listed(), (QStringList{"a.jpg", "b.jpg", "IMG_9.jpg", "IMG_10.jpg"}));

    User().MenuByKeys(QLatin1Char('v'), QStringLiteral("yt"));
    User().Settle();
    EXPECT_TRUE(W().Commands->actSortByDateTaken->isChecked());
    EXPECT_FALSE(W().Commands->actSortByName->isChecked());
    EXPECT_EQ(Listed(), (QStringList{"IMG_10.jpg", "a.jpg", "b.jpg", "IMG_9.jpg"}));
    // The shown picture stays selected in its new place, and the next one
    // is the next in the new order.
    EXPECT_EQ(Selected(), QStringLiteral("a.jpg")) << "sorting lost the shown picture's place";
    User().Press(Qt::Key_F5);
    EXPECT_EQ(ShownFile(), folder + QStringLiteral("/b.jpg"));
    User().Press(Qt::Key_F4);
    EXPECT_EQ(ShownFile(), folder + QStringLiteral("/a.jpg"));

    User().MenuByKeys(QLatin1Char('v'), QStringLiteral("yd"));
    User().Settle();
    EXPECT_EQ(Listed(), (QStringList{"IMG_9.jpg", "b.jpg", "a.jpg", "IMG_10.jpg"}));

    Close();
    Start({folder + QStringLiteral("/a.jpg")});
    User().Settle();
    EXPECT_TRUE(W().Commands->actSortByDateTaken->isChecked());
    EXPECT_TRUE(W().Commands->actSortDescending->isChecked());
    EXPECT_EQ(Listed(), (QStringList{"IMG_9.jpg", "b.jpg", "a.jpg", "IMG_10.jpg"}));

    // Date Modified, still descending: the newest file first, whenever it was taken.
    User().MenuByKeys(QLatin1Char('v'), QStringLiteral("ym"));
    User().Settle();
    EXPECT_EQ(Listed(), (QStringList{"IMG_10.jpg", "a.jpg", "b.jpg", "IMG_9.jpg"}));
}

TEST_F(SortJourneys, AnOlderSettingsFileKeepsThePlainNameOrderUntilTurnedOn)
{
    const QString folder = MakePhotos();
    WriteIni("[View]\nStatusBar=1\n");
    Start({folder + QStringLiteral("/a.jpg")});
    User().Settle();
    EXPECT_FALSE(W().Commands->actNaturalNameOrder->isChecked());
    EXPECT_EQ(Listed(), (QStringList{"a.jpg", "b.jpg", "IMG_10.jpg", "IMG_9.jpg"}));

    User().MenuByKeys(QLatin1Char('v'), QStringLiteral("l"));
    User().Settle();
    EXPECT_EQ(Listed(), (QStringList{"a.jpg", "b.jpg", "IMG_9.jpg", "IMG_10.jpg"}));
}
