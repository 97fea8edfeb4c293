// Journeys with archives shown as folders: clicks between an archive, its
// folders and ordinary folders, some of them quicker than a listing takes,
// and then a click on a member's thumbnail shows that member; F2 on a member
// is refused before the EXIF editor opens.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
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
        // The archive plug-in is installed where the window looks for it,
        // and the extraction folder goes below the test's own folder.
        Plugins = MakeFolder(QStringLiteral("plugins"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(MIREL_ARKONA_PATH), Plugins + QStringLiteral("/Arkona.so")));
        FOldTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(MakeFolder(QStringLiteral("tmp"))));
    }
    void TearDown() override
    {
        JourneyTest::TearDown();
        qputenv("TMPDIR", FOldTemp);
    }

    void StartOn(const QString& path)
    {
        StartWith({path}, [this](TfMain& w) { w.VornDirFileTree1->SetZipperPath(Plugins + QLatin1Char('/')); });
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
        EXPECT_TRUE(QTest::qWaitFor([&] { return done == paths.size(); }, 30000)) << "the clicks never ended";
        User().Settle();
    }

    QString Folder;
    QString Plugins;
    QByteArray FOldTemp;
};

} // namespace

TEST_F(ArchiveJourneys, QuickClicksBetweenArchivesAndFoldersListTheLastOne)
{
    StartOn(Folder);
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
        EXPECT_EQ(W().FCurFileName, QStringLiteral("b.jpg"));
        EXPECT_FALSE(ShownFile().isEmpty());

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
        EXPECT_EQ(W().FCurFileName, QStringLiteral("b.jpg"));
        EXPECT_FALSE(ShownFile().isEmpty());

        User().ClickFolder(Folder);
        User().Settle();
        ASSERT_EQ(Listed(), QStringList {QStringLiteral("plain.jpg")});
        User().ClickThumb(QStringLiteral("plain.jpg"));
        EXPECT_EQ(ErrorText(), QString());
    }
}

TEST_F(ArchiveJourneys, EditingTheExifOfAMemberIsRefusedBeforeTheEditorOpens)
{
    StartOn(Folder);
    const QString set = Folder + QStringLiteral("/set.zip");
    const QByteArray archive = ReadTestFile(set);
    User().ClickFolder(set);
    User().Settle();
    ASSERT_EQ(Listed(), (QStringList {QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}));
    User().ClickThumb(QStringLiteral("a.jpg"));
    ASSERT_EQ(W().FCurFileName, QStringLiteral("a.jpg"));

    QString shown;
    QString text;
    User().WhenDialogShows([&](QWidget* dialog) {
        shown = dialog->objectName();
        if (qobject_cast<QMessageBox*>(dialog))
            text = dialog->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text();
        TUser::PressIn(dialog, qobject_cast<QMessageBox*>(dialog) ? Qt::Key_Return : Qt::Key_Escape);
    });
    User().Press(Qt::Key_F2);
    ASSERT_TRUE(User().DialogAnswered());
    EXPECT_NE(shown, QStringLiteral("fEditProp")) << "the editor opened for a file it cannot write";
    EXPECT_TRUE(text.startsWith(QStringLiteral("The properties could not be written to the file.\n") + set +
                                QStringLiteral("|a.jpg")))
        << text.toStdString();
    User().Settle();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(ReadTestFile(set) == archive);
    EXPECT_EQ(QDir(Folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList {QStringLiteral("outer.zip"), QStringLiteral("plain.jpg"), QStringLiteral("set.zip")}));
}
