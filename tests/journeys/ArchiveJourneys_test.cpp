// Journeys with archives shown as folders: clicks between an archive, its
// folders and ordinary folders, some of them quicker than a listing takes,
// and then a click on a member's thumbnail shows that member; a member that
// takes long to extract holds up neither other clicks nor closing; and a
// folder of hostile files, archives among them, costs no disk and closes at
// once; F2 on a member is refused before the EXIF editor opens.
#include <sys/stat.h>

#include <clocale>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItem>

#include "browse/VornDirFileTree.h"
#include "browse/VornThumbView.h"
#include "common/ArchiveFixtures.h"
#include "common/TestSupport.h"
#include "imaging/ImageEncoding.h"
#include "imaging/ThumbnailCache.h"
#include "journeys/JourneyTest.h"
#include "support/VornTranslator.h"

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
        Temp = MakeFolder(QStringLiteral("tmp"));
        qputenv("TMPDIR", QFile::encodeName(Temp));
        // The shared thumbnail cache is the test's own too.
        FOldCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(MakeFolder(QStringLiteral("cache"))));
    }
    void TearDown() override
    {
        JourneyTest::TearDown();
        qputenv("TMPDIR", FOldTemp);
        qputenv("XDG_CACHE_HOME", FOldCache);
    }

    // An archive of the slow plug-in in the photos folder, the plug-in beside
    // the real one: "quick.jpg" comes out at once, "slow.jpg" (which claims
    // 512 MB, more than a thumbnail may extract) once the test writes
    // Archive + ".go", and "stubborn.jpg" then too, stopped or not.
    QString SlowArchive()
    {
        const QString picture = TestDataPath(QStringLiteral("camera/Nikon_D70.jpg"));
        const QString archive = Folder + QStringLiteral("/set.slow");
        const QByteArray text = "quick.jpg\t5000\t" + QFile::encodeName(TestDataPath(QStringLiteral("camera/Canon_40D.jpg")))
            + "\nslow.jpg\t536870912\t" + QFile::encodeName(picture) + "\nstubborn.jpg\t536870912\t"
            + QFile::encodeName(picture) + "\n";
        EXPECT_TRUE(WriteTestFile(archive, text));
        EXPECT_TRUE(QFile::copy(QStringLiteral(MIREL_SLOW_ZIPPER_PATH), Plugins + QStringLiteral("/Slow.so")));
        return archive;
    }

    // Bytes of the files below the extraction folders.
    qint64 ExtractedBytes() const
    {
        qint64 bytes = 0;
        QDirIterator it(Temp, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            bytes += it.fileInfo().size();
        }
        return bytes;
    }

    // Closes the window as a person does; how long it took, in milliseconds.
    qint64 TimedClose()
    {
        QElapsedTimer timer;
        timer.start();
        Close();
        return timer.elapsed();
    }

    void StartOn(const QString& path)
    {
        StartWith({path}, [this](TfMain& w) { w.VornDirFileTree1->SetZipperPath(Plugins + QLatin1Char('/')); });
    }

    // Clicks the folders one after another, each while the listing of the
    // one before may still run: a person clicking faster than folders list.
    // A click starts only after the one before has ended, as a person's
    // clicks do, even when a click waits for events inside.
    void ClickQuickly(const QStringList& paths, int gapMs)
    {
        int done = 0;
        std::function<void()> next = [&] {
            User().ClickFolder(paths.at(done));
            ++done;
            if (done < paths.size())
                QTimer::singleShot(gapMs, &W(), next);
        };
        QTimer::singleShot(0, &W(), next);
        EXPECT_TRUE(QTest::qWaitFor([&] { return done == paths.size(); }, 30000)) << "the clicks never ended";
        User().Settle();
    }

    QString Folder;
    QString Plugins;
    QString Temp;
    QByteArray FOldTemp;
    QByteArray FOldCache;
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

TEST_F(ArchiveJourneys, AnotherThumbnailAnswersWhileALargeMemberExtracts)
{
    const QString archive = SlowArchive();
    StartOn(Folder);
    User().ClickFolder(archive);
    User().Settle();
    ASSERT_EQ(Listed(), (QStringList {QStringLiteral("quick.jpg"), QStringLiteral("slow.jpg"), QStringLiteral("stubborn.jpg")}));

    User().ClickThumb(QStringLiteral("slow.jpg"));
    EXPECT_EQ(ErrorText(), TranslateText(QStringLiteral("Extracting the picture from its archive...")));
    // The window answers the next click at once, and shows that picture,
    // while the large member is still on its way.
    User().ClickThumb(QStringLiteral("quick.jpg"));
    EXPECT_EQ(ErrorText(), QString());
    EXPECT_TRUE(ShownFile().endsWith(QStringLiteral("/quick.jpg"))) << ShownFile().toStdString();
    EXPECT_FALSE(QFileInfo::exists(archive + QStringLiteral(".go")));
    // The large member's extraction was asked to stop, and left nothing.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(archive + QStringLiteral(".stopped")); }, 10000))
        << "the extraction of the member no longer wanted went on";
    User().Settle();
    QDirIterator left(Temp, {QStringLiteral("slow.jpg*"), QStringLiteral(".slow.jpg*")}, QDir::Files | QDir::Hidden,
        QDirIterator::Subdirectories);
    EXPECT_FALSE(left.hasNext()) << left.next().toStdString();

    // Selected again and left to finish, it shows when it is there.
    User().ClickThumb(QStringLiteral("slow.jpg"));
    ASSERT_TRUE(WriteTestFile(archive + QStringLiteral(".go"), QByteArray()));
    User().Settle();
    EXPECT_EQ(ErrorText(), QString());
    EXPECT_TRUE(ShownFile().endsWith(QStringLiteral("/slow.jpg"))) << ShownFile().toStdString();
    EXPECT_EQ(W().FCurFileName, QStringLiteral("slow.jpg"));
}

TEST_F(ArchiveJourneys, WindowClosesWithinASecondWhileAMemberExtracts)
{
    // The member's plug-in does not stop when asked: closing does not wait.
    const QString archive = SlowArchive();
    StartOn(Folder);
    User().ClickFolder(archive);
    User().Settle();
    User().ClickThumb(QStringLiteral("stubborn.jpg"));
    EXPECT_EQ(ErrorText(), TranslateText(QStringLiteral("Extracting the picture from its archive...")));
    EXPECT_LT(TimedClose(), 1000);
    // Let the plug-in finish; it finds nobody who wants the member.
    WriteTestFile(archive + QStringLiteral(".go"), QByteArray());
}

TEST_F(ArchiveJourneys, FolderOfHostileFilesCostsNoDiskAndClosesWithinASecond)
{
    const QString folder = MakeFolder(QStringLiteral("hostile"));
    // A JPEG without an embedded thumbnail, whose entry in the shared cache
    // is a pipe: reading it would wait for ever.
    QImage red(640, 480, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(folder + QStringLiteral("/r.jpg"), "JPEG"));
    const QString entries = QString::fromLocal8Bit(qgetenv("XDG_CACHE_HOME")) + QStringLiteral("/thumbnails/normal");
    QDir().mkpath(entries);
    ASSERT_EQ(mkfifo(QFile::encodeName(entries + QLatin1Char('/')
                         + TThumbnailCache::CacheName(TThumbnailCache::FileUri(folder + QStringLiteral("/r.jpg"))))
                         .constData(),
                  0600),
        0);
    // A few megabytes holding four members of 900 MB of zeros each.
    const QString huge = folder + QStringLiteral("/huge.zip");
    ASSERT_TRUE(MakeZerosZip(huge, {QStringLiteral("z0.jpg"), QStringLiteral("z1.jpg"), QStringLiteral("z2.jpg"),
                                       QStringLiteral("z3.jpg")},
        qint64(900) << 20));
    // A member whose CRC check fails.
    const QByteArray picture = ReadTestFile(TestDataPath(QStringLiteral("camera/Canon_40D.jpg")));
    const QString badcrc = folder + QStringLiteral("/badcrc.zip");
    ASSERT_TRUE(MakeZipAsNamed(badcrc, {{QStringLiteral("a.jpg"), picture}}));
    ASSERT_TRUE(DamageStoredData(badcrc, picture));
    // Names outside ASCII in a 7z, "." parts and a "|" in names of a zip.
    const QString stage = Path(QStringLiteral("stage"));
    WriteTestFile(stage + QStringLiteral("/Bäume.jpg"), picture);
    const QString names = folder + QStringLiteral("/names.7z");
    ASSERT_TRUE(MakeArchive(names, stage, {QStringLiteral("Bäume.jpg")}));
    const QString dots = folder + QStringLiteral("/dots.zip");
    ASSERT_TRUE(MakeZipAsNamed(dots, {{QStringLiteral("dir/./z.jpg"), picture}, {QStringLiteral("bar|c.jpg"), picture}}));
    // A GIF cut off inside its last frame, and the hostile headers.
    std::vector<QImage> frames(3, red.scaled(60, 40));
    const QByteArray gif = EncodeGifAnimation(frames, {5, 5, 5});
    WriteTestFile(folder + QStringLiteral("/torn.gif"), gif.left(gif.size() - gif.size() / 8));
    for (const QString& name : QDir(TestDataPath(QStringLiteral("hostile"))).entryList({QStringLiteral("*.*")}, QDir::Files))
        QFile::copy(TestDataPath(QStringLiteral("hostile/")) + name, folder + QLatin1Char('/') + name);

    // A session without a language: the C locale.
    const std::string locale = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    StartOn(folder);
    EXPECT_TRUE(Listed().contains(QStringLiteral("r.jpg")));

    User().ClickFolder(huge);
    User().Settle();
    EXPECT_EQ(Listed(), (QStringList {QStringLiteral("z0.jpg"), QStringLiteral("z1.jpg"), QStringLiteral("z2.jpg"),
                            QStringLiteral("z3.jpg")}));
    EXPECT_LT(ExtractedBytes(), qint64(1) << 20) << "thumbnails extracted members no picture is as large as";

    User().ClickFolder(badcrc);
    User().Settle();
    User().ClickThumb(QStringLiteral("a.jpg"));
    User().Settle();
    EXPECT_TRUE(ErrorText().endsWith(TranslateText(QStringLiteral("The picture cannot be taken from its archive."))))
        << ErrorText().toStdString();

    User().ClickFolder(names);
    User().Settle();
    EXPECT_EQ(Listed(), QStringList {QStringLiteral("Bäume.jpg")});

    User().ClickFolder(dots);
    User().Settle();
    EXPECT_TRUE(Listed().isEmpty()) << Listed().join(QLatin1Char(' ')).toStdString();
    User().ClickExpandButton(dots);
    User().Settle();
    User().ClickFolder(dots + QStringLiteral("|dir/"));
    User().Settle();
    EXPECT_EQ(TreePath(), dots + QStringLiteral("|dir/"));
    EXPECT_EQ(Listed(), QStringList {QStringLiteral("z.jpg")});
    QTreeWidgetItem* dir = User().ShowFolder(dots + QStringLiteral("|dir/"));
    ASSERT_NE(dir, nullptr);
    EXPECT_EQ(dir->childCount(), 0) << "a \".\" folder shows below dir";

    User().ClickFolder(folder);
    User().Settle();
    User().ClickThumb(QStringLiteral("torn.gif"));
    EXPECT_LT(TimedClose(), 1000);
    std::setlocale(LC_ALL, locale.c_str());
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
