// Journeys through the folder tree and the thumbnail list with the mouse
// and the keys: each click lists the folder clicked, each thumbnail shows
// its own picture.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QTest>

#include "app/MainCommands.h"
#include "browse/VornDirFileTree.h"
#include "browse/VornDirFileTreeTestSupport.h"
#include "browse/VornThumbView.h"
#include "journeys/JourneyTest.h"

namespace {

class FolderJourneys : public JourneyTest {
protected:
    void SetUp() override
    {
        JourneyTest::SetUp();
        MakeFolder(QStringLiteral("x"), {QStringLiteral("x1.jpg=camera/Canon_40D.jpg")});
        MakeFolder(QStringLiteral("x/alpha"),
                   {QStringLiteral("a1.jpg=camera/Nikon_D70.jpg"), QStringLiteral("a2.jpg=camera/Pentax_K10D.jpg")});
        MakeFolder(QStringLiteral("x/alpha/sub"), {QStringLiteral("s1.jpg=camera/Kodak_CX7530.jpg")});
        MakeFolder(QStringLiteral("x/beta"), {QStringLiteral("b1.jpg=camera/Olympus_C8080WZ.jpg")});
        MakeFolder(QStringLiteral("x/gamma"),
                   {QStringLiteral("g1.jpg=camera/Sony_HDR-HC3.jpg"), QStringLiteral("g2.jpg=camera/Canon_40D.jpg"),
                    QStringLiteral("g3.jpg=camera/Ricoh_Caplio_RR330.jpg")});
        MakeFolder(QStringLiteral("vol2/delta"), {QStringLiteral("d1.jpg=camera/Fujifilm_FinePix_E500.jpg")});
    }

    // The pictures a folder holds, as the list should show them.
    static QStringList PicturesOf(const QString& relative)
    {
        static const std::map<QString, QStringList> pictures = {
            {QStringLiteral("x"), {QStringLiteral("x1.jpg")}},
            {QStringLiteral("x/alpha"), {QStringLiteral("a1.jpg"), QStringLiteral("a2.jpg")}},
            {QStringLiteral("x/alpha/sub"), {QStringLiteral("s1.jpg")}},
            {QStringLiteral("x/beta"), {QStringLiteral("b1.jpg")}},
            {QStringLiteral("x/gamma"), {QStringLiteral("g1.jpg"), QStringLiteral("g2.jpg"), QStringLiteral("g3.jpg")}},
            {QStringLiteral("vol2/delta"), {QStringLiteral("d1.jpg")}},
        };
        return pictures.at(relative);
    }

    // Checks that the window lists Relative.
    void ExpectListed(const QString& relative)
    {
        const QString folder = Path(relative) + QLatin1Char('/');
        EXPECT_EQ(TreePath(), folder);
        EXPECT_EQ(Listed(), PicturesOf(relative)) << "after a click on " << relative.toStdString();
        EXPECT_EQ(Panel(2), QStringLiteral("%1 Pieces").arg(PicturesOf(relative).size()));
    }

    // Checks that the window lists Relative and that a click on each of its
    // thumbnails shows that picture.
    void ExpectListedAndShown(const QString& relative)
    {
        ExpectListed(relative);
        const QString folder = Path(relative) + QLatin1Char('/');
        for (const QString& name : PicturesOf(relative)) {
            User().ClickThumb(name);
            EXPECT_EQ(Selected(), name);
            EXPECT_EQ(ShownFile(), folder + name);
            EXPECT_EQ(ErrorText(), QString()) << "clicking " << name.toStdString();
        }
    }
};

struct TFolderJourney {
    const char* Name;
    const char* Start; // a folder or a picture, below the root
    std::vector<const char*> Clicks; // folders clicked in the tree, in turn
};

} // namespace

// Every click in the tree lists the folder clicked, never the one selected
// before it; thumbnails then show pictures of that folder.
TEST_F(FolderJourneys, TreeClickListsTheFolderClickedNotThePreviousOne)
{
    const TFolderJourney journeys[] = {
        {"siblings from a folder", "x/alpha", {"x/beta", "x/gamma", "x/alpha", "x/beta"}},
        {"siblings from a picture", "x/alpha/a2.jpg", {"x/gamma", "x/beta"}},
        {"parent and child", "x/alpha", {"x", "x/alpha", "x/alpha/sub", "x/gamma"}},
    };
    for (const TFolderJourney& j : journeys) {
        SCOPED_TRACE(j.Name);
        Start({Path(QString::fromLatin1(j.Start))});
        for (const char* folder : j.Clicks) {
            User().ClickFolder(Path(QString::fromLatin1(folder)));
            User().Settle();
            ExpectListedAndShown(QString::fromLatin1(folder));
        }
        Close();
    }
}

TEST_F(FolderJourneys, FolderOfAnotherVolume)
{
    TFixedVolumes volumes;
    volumes.State->MountInfo += MountLine(2, "0:50", Path(QStringLiteral("vol2")), "tmpfs", QStringLiteral("tmpfs"));
    volumes.SetReady(Path(QStringLiteral("vol2")) + QLatin1Char('/'), 0x7a11);
    StartWith({Path(QStringLiteral("x/alpha"))}, [&](TfMain& w) { w.VornDirFileTree1->SetVolumeSource(volumes.Source()); });
    User().ClickFolder(Path(QStringLiteral("vol2/delta")));
    User().Settle();
    ExpectListedAndShown(QStringLiteral("vol2/delta"));
    User().ClickFolder(Path(QStringLiteral("x/beta")));
    User().Settle();
    ExpectListedAndShown(QStringLiteral("x/beta"));
}

// The keys move the tree's selection too, and each step lists its folder.
TEST_F(FolderJourneys, ArrowKeysInTheTreeListEachFolder)
{
    Start({Path(QStringLiteral("x/alpha"))});
    User().ClickFolder(Path(QStringLiteral("x/alpha")));
    User().Settle();
    // alpha shows open after the start: Down enters sub, Down again beta...
    const struct {
        int Key;
        const char* Folder;
    } steps[] = {{Qt::Key_Down, "x/alpha/sub"}, {Qt::Key_Down, "x/beta"},
                 {Qt::Key_Down, "x/gamma"}, {Qt::Key_Up, "x/beta"}, {Qt::Key_Left, "x"}};
    for (const auto& step : steps) {
        User().Press(step.Key);
        User().Settle();
        ExpectListed(QLatin1String(step.Folder));
    }
    ExpectListedAndShown(QStringLiteral("x"));
}

// F5 and F4 step through the list from the keyboard, wrapping at the ends.
TEST_F(FolderJourneys, NextAndPreviousKeysStepAndWrap)
{
    Start({Path(QStringLiteral("x/gamma/g1.jpg"))});
    EXPECT_EQ(Selected(), QStringLiteral("g1.jpg"));
    const struct {
        int Key;
        const char* Expected;
    } steps[] = {{Qt::Key_F5, "g2.jpg"}, {Qt::Key_F5, "g3.jpg"}, {Qt::Key_F5, "g1.jpg"}, {Qt::Key_F4, "g3.jpg"},
                 {Qt::Key_F4, "g2.jpg"}};
    for (const auto& s : steps) {
        User().Press(s.Key);
        EXPECT_EQ(Selected(), QLatin1String(s.Expected));
        EXPECT_EQ(ShownFile(), Path(QStringLiteral("x/gamma/")) + QLatin1String(s.Expected));
    }
    // Arrow keys in the list move the selection as well.
    User().ClickThumb(QStringLiteral("g1.jpg"));
    User().Press(Qt::Key_Right);
    EXPECT_EQ(ShownFile(), Path(QStringLiteral("x/gamma/g2.jpg")));
    User().Press(Qt::Key_End);
    EXPECT_EQ(ShownFile(), Path(QStringLiteral("x/gamma/g3.jpg")));
    User().Press(Qt::Key_Home);
    EXPECT_EQ(ShownFile(), Path(QStringLiteral("x/gamma/g1.jpg")));
}

// A recent folder in the File menu opens that folder; Alt+F4 closes the
// window, which keeps where it was for the next start.
TEST_F(FolderJourneys, RecentFolderOpensAndAltF4Closes)
{
    WriteIni(("[Recent]\n0=" + Path(QStringLiteral("x/gamma/")) + "\n1=" + Path(QStringLiteral("x/beta/")) + "\n").toUtf8());
    Start({Path(QStringLiteral("x/alpha"))});
    // Opening alpha put it first; gamma is second.
    QAction* second = W().Commands->miRecent[1];
    ASSERT_TRUE(second->isVisible());
    EXPECT_TRUE(second->text().endsWith(QStringLiteral("x/gamma/"))) << second->text().toStdString();
    User().MenuByMouse(W().Commands->miFile, second);
    User().Settle();
    ExpectListedAndShown(QStringLiteral("x/gamma"));
    // By keys: Alt+F and the entry's digit; alpha is second now.
    User().MenuByKeys(QLatin1Char('f'), QStringLiteral("1"));
    User().Settle();
    ExpectListed(QStringLiteral("x/alpha"));

    User().Press(Qt::Key_F4, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !W().isVisible(); }, 5000)) << "Alt+F4 did not close the window";
    QFile ini(Ini);
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().contains("InitPath=" + Path(QStringLiteral("x/alpha/")).toUtf8()));
}
