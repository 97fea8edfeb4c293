// Journeys that step through a folder while the pictures next to the shown
// one are decoded ahead: what a person sees after F5, F4 or Space in full
// screen is what clicking the thumbnail shows, turned by the EXIF
// orientation and the remembered rotation, with effects and Undo.
#include <map>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTest>

#include "app/FullScreen.h"
#include "app/MainCommands.h"
#include "app/PictureView.h"
#include "imaging/JpegDecodeStore.h"
#include "journeys/JourneyTest.h"

namespace {

class ReadAheadJourneys : public JourneyTest {
protected:
    // Pictures of every kind of turn: EXIF orientations, a remembered
    // rotation, a large camera picture, and both together.
    QString MakeMixedFolder()
    {
        const QString folder = MakeFolder(QStringLiteral("steps"),
            {QStringLiteral("a.jpg=camera/Canon_40D.jpg"), QStringLiteral("b.jpg=orientation/Portrait_6.jpg"),
             QStringLiteral("c.jpg=orientation/Landscape_3.jpg"), QStringLiteral("d.jpg=camera/Nikon_D70.jpg"),
             QStringLiteral("e.jpg=orientation/Portrait_8.jpg"), QStringLiteral("f.jpg=orientation/Landscape_1.jpg")});
        for (const char* marker : {"d.jpg~90", "e.jpg~180"}) {
            QFile file(folder + QLatin1Char('/') + QLatin1String(marker));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        }
        return folder;
    }

    // What each picture looks like: shown, after an effect, after Undo.
    struct TSeen {
        std::size_t Shown = 0;
        std::size_t Effect = 0;
        std::size_t Undone = 0;
    };

    TSeen Look()
    {
        TSeen seen;
        seen.Shown = PixelHash(W().FDispBitmap);
        User().MenuByMouse(W().Commands->miEffect, MenuItemNamed(W().Commands->miEffect, "G1"));
        User().Settle();
        seen.Effect = PixelHash(W().FDispBitmap);
        User().Press(QKeySequence(Qt::CTRL | Qt::Key_Z));
        User().Settle();
        seen.Undone = PixelHash(W().FDispBitmap);
        return seen;
    }

    // Each picture as a click on its thumbnail shows it with nothing
    // decoded ahead, from the last to the first.
    std::map<QString, TSeen> LookByClicks(const QStringList& names)
    {
        std::map<QString, TSeen> seen;
        for (auto it = names.rbegin(); it != names.rend(); ++it) {
            TJpegDecodeStore::Clear();
            User().ClickThumb(*it);
            User().Settle();
            TJpegDecodeStore::Clear();
            seen[*it] = Look();
            TJpegDecodeStore::Clear();
        }
        return seen;
    }
};

} // namespace

TEST_F(ReadAheadJourneys, StepsShowWhatAClickShows)
{
    struct TCase {
        const char* Name;
        bool Quick;
        bool Backwards;
        // Pictures normal mode turns on the full-size picture: nothing is
        // decoded ahead for them.
        QStringList TurnedFull;
    };
    const TCase cases[] = {
        {"quick mode, F5", true, false, {}},
        {"quick mode, F4", true, true, {}},
        {"normal mode, F5", false, false, {"b.jpg", "c.jpg", "d.jpg", "e.jpg"}},
    };
    const QString folder = MakeMixedFolder();
    Start({folder});
    const QStringList names = Listed();
    ASSERT_EQ(names.size(), 6);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        if (W().Commands->actQuickShow->isChecked() != c.Quick)
            User().Press(QKeySequence(Qt::CTRL | Qt::Key_T));
        ASSERT_EQ(W().Commands->actQuickShow->isChecked(), c.Quick);
        const std::map<QString, TSeen> clicked = LookByClicks(names);

        User().ClickThumb(c.Backwards ? names.back() : names.front());
        User().Settle();
        for (int step = 0; step < names.size(); ++step) {
            const QString name = Selected();
            SCOPED_TRACE(name.toStdString());
            const TSeen seen = Look();
            const TSeen& fresh = clicked.at(name);
            EXPECT_EQ(seen.Shown, fresh.Shown) << "a step showed other pixels than a click";
            EXPECT_EQ(seen.Effect, fresh.Effect);
            EXPECT_EQ(seen.Undone, fresh.Undone);
            EXPECT_EQ(seen.Undone, seen.Shown);
            if (step + 1 == names.size())
                break;
            const int taken = TJpegDecodeStore::Taken();
            User().Press(c.Backwards ? Qt::Key_F4 : Qt::Key_F5);
            User().Settle();
            EXPECT_EQ(TJpegDecodeStore::Taken() > taken, !c.TurnedFull.contains(Selected()))
                << Selected().toStdString() << (TJpegDecodeStore::Taken() > taken ? " was" : " was not")
                << " shown from its decode made ahead";
        }
    }
}

// In full screen Space steps to the picture decoded ahead, and shows it as
// it shows when nothing was decoded ahead.
TEST_F(ReadAheadJourneys, FullScreenStepsShowWhatAFreshLoadShows)
{
    const QString folder = MakeMixedFolder();
    Start({folder});
    const QStringList names = Listed();
    User().ClickThumb(names.front());
    User().Press(Qt::Key_Return);
    User().Settle();
    ASSERT_TRUE(W().FullScreen().Active());
    std::map<QString, std::size_t> fresh;
    TJpegDecodeStore::Clear();
    for (int step = 0; step < names.size(); ++step) {
        fresh[Selected()] = PixelHash(W().FDispBitmap);
        if (step + 1 == names.size())
            break;
        User().Press(Qt::Key_Space);
        User().Settle();
        TJpegDecodeStore::Clear();
    }
    User().Press(Qt::Key_Escape);
    User().ClickThumb(names.front());
    User().Press(Qt::Key_Return);
    User().Settle();
    for (int step = 1; step < names.size(); ++step) {
        const int taken = TJpegDecodeStore::Taken();
        User().Press(Qt::Key_Space);
        User().Settle();
        SCOPED_TRACE(Selected().toStdString());
        EXPECT_GT(TJpegDecodeStore::Taken(), taken) << "not shown from its decode made ahead";
        EXPECT_EQ(PixelHash(W().FDispBitmap), fresh.at(Selected()));
    }
}

// Another folder drops what was decoded ahead for the one before.
TEST_F(ReadAheadJourneys, AnotherFolderDropsThePicturesReadAhead)
{
    const QString folder = MakeMixedFolder();
    MakeFolder(QStringLiteral("other"), {QStringLiteral("x.jpg=camera/Canon_40D.jpg")});
    Start({folder});
    User().ClickThumb(QStringLiteral("c.jpg"));
    User().Settle();
    EXPECT_EQ(TJpegDecodeStore::Count(), 2);
    User().ClickFolder(Path(QStringLiteral("other")));
    User().Settle();
    EXPECT_EQ(TJpegDecodeStore::Count(), 0);
}
