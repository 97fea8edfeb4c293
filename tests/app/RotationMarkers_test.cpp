// Rotation marker files in a folder other users may write: a marker name
// planted as a symbolic link is never followed, truncated or chmod-ed.
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "app/MainCommands.h"
#include "app/fMain.h"
#include "browse/VornThumbView.h"
#include "common/TestSupport.h"
#include "shell/MarkerFile.h"

namespace {

// Snapshot of one directory entry. IsLink describes the entry itself, while Mode and Content are
// those of the file it leads to. The defaults stand for a missing entry, and a dangling link has
// only IsLink set.
struct TEntryState {
    bool IsLink = false;
    unsigned Mode = 0;
    QByteArray Content;
};

TEntryState StateOf(const QString& path)
{
    TEntryState state;
    struct stat st { };
    const QByteArray name = QFile::encodeName(path);
    if (::lstat(name.constData(), &st) != 0)
        return state;
    state.IsLink = S_ISLNK(st.st_mode);
    // stat follows a link where lstat does not. The mask keeps the permission, set-id and sticky
    // bits and drops the file type.
    if (::stat(name.constData(), &st) == 0)
        state.Mode = st.st_mode & 07777;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        state.Content = file.readAll();
    return state;
}

// The picture and its markers live in one folder and the victim in another, so a change to the
// victim can only have come through a planted link.
class RotationMarkers : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(shared.isValid());
        ASSERT_TRUE(elsewhere.isValid());
        picture = shared.filePath(QStringLiteral("Canon_40D.jpg"));
        ASSERT_TRUE(QFile::copy(TestDataPath(QStringLiteral("camera/Canon_40D.jpg")), picture));
        victim = elsewhere.filePath(QStringLiteral("victim.txt"));
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("precious");
        file.close();
        ::chmod(QFile::encodeName(victim).constData(), 0640);
    }

    // Returns void because ASSERT_EQ leaves the function with a plain return. ShowPicture returns
    // a window, so it has to use EXPECT checks instead.
    void Plant(const QString& marker, const QString& target)
    {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(marker).constData()), 0);
    }

    // Opens the folder in a real window and both focuses and selects the picture, so that the
    // rotation command triggered afterwards has it to act on. Markers must be planted before this
    // call, because the folder is read here.
    std::unique_ptr<TfMain> ShowPicture()
    {
        auto w = std::make_unique<TfMain>(false);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        w->OpenFolder(shared.path());
        const int index = w->ThumbView->FileInfos().IndexOf(QStringLiteral("Canon_40D.jpg"));
        EXPECT_GE(index, 0);
        w->ThumbView->SetItemIndex(index);
        w->ThumbView->SetSelected(index, true);
        return w;
    }

    QTemporaryDir shared;
    QTemporaryDir elsewhere;
    QString picture;
    QString victim;
};

} // namespace

TEST_F(RotationMarkers, PlantedLinksAreNeitherFollowedNorRemoved)
{
    // Each case plants a link under a marker name and turns the picture so
    // that the old code would have written or removed that marker.
    const struct {
        const char* planted; // marker name made a link to the victim
        const char* real; // a real marker already there, or null
        int turns; // quarter turns to the right
    } cases[] = {
        {"~90", nullptr, 1}, // read as the mark, then chmod-ed and removed through the link
        {"~180", "~90", 1}, // written with truncate and chmod-ed through the link
        {"~270", "~180", 1},
    };
    // In the second case the real ~90 plus one right turn calls for ~180, which is the planted
    // name; in the third, ~180 plus one turn calls for ~270. The first case has no real marker, so
    // the link itself sits where the current mark would be.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.planted);
        const QString link = picture + QLatin1String(c.planted);
        Plant(link, victim);
        if (c.real) {
            ASSERT_TRUE(CreateMarkerFile(picture + QLatin1String(c.real)));
        }
        const TEntryState before = StateOf(victim);
        {
            // The inner scope destroys the window before the victim is examined again, so work
            // done at closing is covered too.
            auto w = ShowPicture();
            for (int i = 0; i < c.turns; ++i)
                w->Commands->actDextrorotation90->trigger();
        }
        const TEntryState after = StateOf(victim);
        EXPECT_EQ(after.Mode, before.Mode);
        EXPECT_EQ(after.Content, QByteArray("precious"));
        EXPECT_TRUE(StateOf(link).IsLink) << "the planted link stays where it was";
        if (c.real) {
            EXPECT_TRUE(IsMarkerFile(picture + QLatin1String(c.real))) << "the mark the file had is kept";
        }
        ::unlink(QFile::encodeName(link).constData());
        // All cases share one folder and one picture, so a marker left behind would change the
        // starting angle of the next case. Names that do not exist just make unlink fail.
        for (const char* angle : {"~90", "~180", "~270"})
            ::unlink(QFile::encodeName(picture + QLatin1String(angle)).constData());
    }
}

TEST(MarkerFile, CreatesOnlyNewRegularFilesAndRemovesEntriesNotTargets)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString marker = dir.filePath(QStringLiteral("a.jpg~90"));
    ASSERT_TRUE(CreateMarkerFile(marker));
    EXPECT_TRUE(IsMarkerFile(marker));
    EXPECT_EQ(StateOf(marker).Mode, 0444u);
    EXPECT_EQ(StateOf(marker).Content, QByteArray());
    QString error;
    EXPECT_FALSE(CreateMarkerFile(marker, &error)) << "an existing marker is not opened again";
    EXPECT_FALSE(error.isEmpty());

    const QString target = dir.filePath(QStringLiteral("target"));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    const QString link = dir.filePath(QStringLiteral("a.jpg~180"));
    const QString dangling = dir.filePath(QStringLiteral("a.jpg~270"));
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    // A relative link target is resolved from the folder holding the link, which is why the check
    // below looks for "nowhere" in dir.
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(dangling).constData()), 0);
    EXPECT_FALSE(IsMarkerFile(link));
    EXPECT_FALSE(CreateMarkerFile(link));
    EXPECT_FALSE(CreateMarkerFile(dangling)) << "a dangling link would create its target";
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("nowhere"))));
    EXPECT_TRUE(RemoveMarkerFile(link));
    EXPECT_EQ(StateOf(target).Content, QByteArray("x"));
    // The marker has mode 0444, yet it can be deleted: removing an entry takes write permission on
    // the folder, not on the file.
    EXPECT_TRUE(RemoveMarkerFile(marker));
    EXPECT_FALSE(QFile::exists(marker));
}
