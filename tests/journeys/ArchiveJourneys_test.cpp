// Journeys with archives shown as folders: clicks between an archive, its
// folders and ordinary folders, some of them quicker than a listing takes,
// and then a click on a member's thumbnail shows that member.
#include <QDir>
#include <QTest>
#include <QTimer>

#include "browse/VornDirFileTree.h"
#include "browse/VornThumbView.h"
#include "common/ArchiveFixtures.h"
#include "common/TestSupport.h"
#include "journeys/JourneyTest.h"

namespace {

class ArchiveJourneys : public JourneyTest {
protected:
    void SetUp() override
    {
        JourneyTest::SetUp();
        const QString stage = MakeFolder(QStringLiteral("stage"));
        WriteTestFile(stage + QStringLiteral("/a.jpg"), ReadTestFile(TestDataPath(QStringLiteral("camera/Canon_40D.jpg"))));
        WriteTestFile(stage + QStringLiteral("/b.jpg"), ReadTestFile(TestDataPath(QStringLiteral("camera/Nikon_D70.jpg"))));
        WriteTestFile(stage + QStringLiteral("/day1/c.jpg"),
                      ReadTestFile(TestDataPath(QStringLiteral("camera/Pentax_K10D.jpg"))));
        Folder = MakeFolder(QStringLiteral("photos"), {QStringLiteral("plain.jpg=camera/Olympus_C8080WZ.jpg")});
        MakeFolder(QStringLiteral("photos/other"), {QStringLiteral("o.jpg=camera/Sony_HDR-HC3.jpg")});
        ASSERT_TRUE(MakeArchive(Folder + QStringLiteral("/set.zip"), stage,
                                {QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("day1")}));
        ASSERT_TRUE(MakeArchive(stage + QStringLiteral("/inner.zip"), stage, {QStringLiteral("a.jpg")}));
        ASSERT_TRUE(MakeArchive(Folder + QStringLiteral("/outer.zip"), stage,
                                {QStringLiteral("inner.zip"), QStringLiteral("b.jpg")}));
        WriteIni("[View]\nShowArchives=1\n");
    }

    // Clicks the folders one after another, each while the listing of the
    // one before may still run: a person clicking faster than folders list.
    void ClickQuickly(const QStringList& paths, int gapMs)
    {
        int at = 0;
        int done = 0;
        for (const QString& path : paths) {
            QTimer::singleShot(at, &W(), [this, path, &done] {
                User().ClickFolder(path);
                ++done;
            });
            at += gapMs;
        }
        QTest::qWaitFor([&] { return done == paths.size(); }, 30000);
        User().Settle();
    }

    QString Folder;
};

} // namespace

TEST_F(ArchiveJourneys, QuickClicksBetweenArchivesAndFoldersListTheLastOne)
{
    Start({Folder});
    const QString set = Folder + QStringLiteral("/set.zip");
    User().ClickExpandButton(set);
    const QString day1 = set + QStringLiteral("|day1/");
    ASSERT_NE(User().ShowFolder(day1), nullptr);

    const struct {
        const char* Name;
        int GapMs;
    } speeds[] = {{"settled", -1}, {"quick", 0}, {"very quick", 1}, {"a little slower", 15}};
    for (const auto& speed : speeds) {
        SCOPED_TRACE(speed.Name);
        const QStringList clicks = {set, day1, Folder + QStringLiteral("/outer.zip"), Folder + QStringLiteral("/other"), set};
        if (speed.GapMs < 0) {
            for (const QString& path : clicks) {
                User().ClickFolder(path);
                User().Settle();
            }
        } else {
            ClickQuickly(clicks, speed.GapMs);
        }
        EXPECT_EQ(TreePath(), set);
        EXPECT_EQ(W().ThumbView->ImageDir(), set + QLatin1Char('|'));
        ASSERT_EQ(Listed(), (QStringList {QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}));
        User().ClickThumb(QStringLiteral("b.jpg"));
        EXPECT_EQ(ErrorText(), QString());
        EXPECT_EQ(ShownFile(), set + QStringLiteral("|b.jpg"));

        User().ClickFolder(day1);
        User().Settle();
        ASSERT_EQ(Listed(), QStringList {QStringLiteral("c.jpg")});
        User().ClickThumb(QStringLiteral("c.jpg"));
        EXPECT_EQ(ErrorText(), QString());

        User().ClickFolder(Folder + QStringLiteral("/outer.zip"));
        User().Settle();
        ASSERT_EQ(Listed(), QStringList {QStringLiteral("b.jpg")});
        User().ClickThumb(QStringLiteral("b.jpg"));
        EXPECT_EQ(ErrorText(), QString());
        EXPECT_EQ(ShownFile(), Folder + QStringLiteral("/outer.zip|b.jpg"));

        User().ClickFolder(Folder);
        User().Settle();
        ASSERT_EQ(Listed(), QStringList {QStringLiteral("plain.jpg")});
        User().ClickThumb(QStringLiteral("plain.jpg"));
        EXPECT_EQ(ErrorText(), QString());
    }
}
