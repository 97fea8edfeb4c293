#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "imaging/DateTakenStore.h"
#include "shell/FileStamp.h"

namespace {

class DateTakenStoreTest : public ::testing::Test {
protected:
    QString Root() const { return Pictures.path(); }
    QString Store() const { return Cache.path() + QStringLiteral("/dates"); }
    QString StoreFile() const { return Store() + QLatin1Char('/') + TDateTakenStore::FileNameFor(Root()); }
    QString Picture(const QString& name, const QByteArray& bytes = "picture")
    {
        const QString path = Root() + QLatin1Char('/') + name;
        EXPECT_TRUE(WriteTestFile(path, bytes));
        return path;
    }
    // Keeps Names with dates 1, 2, 3 ... and saves.
    void SaveDates(const QStringList& names)
    {
        TDateTakenStore store(Root(), Store());
        std::int64_t date = 1;
        for (const QString& name : names)
            store.Keep(name, StampOfFile(Root() + QLatin1Char('/') + name), date++);
        ASSERT_TRUE(store.Save());
    }
    bool Found(const QString& name, std::int64_t* taken = nullptr)
    {
        const TDateTakenStore store(Root(), Store());
        std::int64_t value = 0;
        const bool found = store.Find(name, StampOfFile(Root() + QLatin1Char('/') + name), value);
        if (taken)
            *taken = value;
        return found;
    }

    QTemporaryDir Pictures;
    QTemporaryDir Cache;
};

} // namespace

// Dates kept by one listing are found by the next for the same files, in a
// folder and a file only the user may read.
TEST_F(DateTakenStoreTest, DatesKeptAreFoundAgainForTheSameFiles)
{
    Picture(QStringLiteral("a.jpg"));
    Picture(QStringLiteral("sub/b.jpg"));
    Picture(QString::fromUtf8("\xc3\xa4 c.jpg"));
    SaveDates({QStringLiteral("a.jpg"), QStringLiteral("sub/b.jpg"), QString::fromUtf8("\xc3\xa4 c.jpg")});
    std::int64_t taken = 0;
    EXPECT_TRUE(Found(QStringLiteral("a.jpg"), &taken));
    EXPECT_EQ(taken, 1);
    EXPECT_TRUE(Found(QStringLiteral("sub/b.jpg"), &taken));
    EXPECT_EQ(taken, 2);
    EXPECT_TRUE(Found(QString::fromUtf8("\xc3\xa4 c.jpg"), &taken));
    EXPECT_EQ(taken, 3);
    EXPECT_FALSE(Found(QStringLiteral("never.jpg")));
    const auto mode = [](const QString& path) {
        struct stat st { };
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    EXPECT_EQ(mode(Store()), 0700);
    EXPECT_EQ(mode(StoreFile()), 0600);

    // Another folder's listing does not read this one's dates.
    QTemporaryDir other;
    const TDateTakenStore elsewhere(other.path(), Store());
    std::int64_t value = 0;
    EXPECT_FALSE(elsewhere.Find(QStringLiteral("a.jpg"), StampOfFile(Root() + QStringLiteral("/a.jpg")), value));
}

// Every way a file can change makes its kept date count no more: written in
// place with its time set back, grown, replaced by another file, touched.
TEST_F(DateTakenStoreTest, AChangedFileIsReadAgain)
{
    struct TChange {
        const char* Title;
        void (*Change)(const QString& path);
    } changes[] = {
        {"RewrittenWithItsTimeSetBack",
            [](const QString& path) {
                struct stat before { };
                ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                file.write("PICTURE");
                file.close();
                const struct timespec times[2] = {before.st_atim, before.st_mtim};
                ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
            }},
        {"Grown", [](const QString& path) { ASSERT_TRUE(WriteTestFile(path, "a longer picture")); }},
        {"ReplacedByAnother",
            [](const QString& path) {
                ASSERT_TRUE(WriteTestFile(path + QStringLiteral(".new"), "picture"));
                ASSERT_TRUE(QFile::remove(path));
                ASSERT_TRUE(QFile::rename(path + QStringLiteral(".new"), path));
            }},
        {"Touched",
            [](const QString& path) {
                ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), nullptr, 0), 0);
            }},
    };
    for (const TChange& change : changes) {
        SCOPED_TRACE(change.Title);
        const QString path = Picture(QStringLiteral("a.jpg"));
        SaveDates({QStringLiteral("a.jpg")});
        ASSERT_TRUE(Found(QStringLiteral("a.jpg")));
        // Status-change times step with the clock's tick.
        ::usleep(20000);
        change.Change(path);
        EXPECT_FALSE(Found(QStringLiteral("a.jpg")));
    }
}

// What a listing did not meet is dropped when it saves; a listing that met
// the same files with the same dates, kept or looked up, writes nothing.
TEST_F(DateTakenStoreTest, FilesNotMetAreDroppedAndAnUnchangedListingWritesNothing)
{
    Picture(QStringLiteral("a.jpg"));
    Picture(QStringLiteral("b.jpg"));
    SaveDates({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
    const TFileStamp written = StampOfFile(StoreFile());
    ::usleep(20000);
    SaveDates({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
    EXPECT_EQ(StampOfFile(StoreFile()), written) << "the same dates were written again";

    // A listing that finds the dates by looking the files up, as a listing
    // again does, meets them as well.
    const auto lookUp = [&](const QStringList& names) {
        TDateTakenStore store(Root(), Store());
        for (const QString& name : names) {
            TFileStamp stamp;
            std::int64_t taken = 0;
            EXPECT_TRUE(store.Lookup(name, stamp, taken)) << name.toStdString();
        }
        EXPECT_TRUE(store.Save());
    };
    lookUp({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
    EXPECT_EQ(StampOfFile(StoreFile()), written) << "dates found by their lookup were written again";
    lookUp({QStringLiteral("b.jpg")});
    EXPECT_FALSE(Found(QStringLiteral("a.jpg")));
    EXPECT_TRUE(Found(QStringLiteral("b.jpg"))) << "a date found by its lookup was dropped";

    SaveDates({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
    SaveDates({QStringLiteral("b.jpg")});
    EXPECT_FALSE(Found(QStringLiteral("a.jpg")));
    EXPECT_TRUE(Found(QStringLiteral("b.jpg")));
}

// A store file that is damaged, cut short, made for another folder, too
// large or no file at all gives an empty store, at once.
TEST_F(DateTakenStoreTest, ADamagedOrForeignStoreIsAnEmptyOne)
{
    Picture(QStringLiteral("a.jpg"));
    SaveDates({QStringLiteral("a.jpg")});
    const QByteArray good = ReadTestFile(StoreFile());
    ASSERT_GT(good.size(), 40);
    QByteArray otherRoot = good;
    otherRoot[13] = char(otherRoot[13] ^ 1);
    QByteArray hugeCount = good;
    const qsizetype countAt = 8 + 4 + QFile::encodeName(Root()).size();
    hugeCount[countAt + 3] = char(0x7F);
    QByteArray hugeName = good;
    hugeName[countAt + 4 + 3] = char(0x7F);
    const struct {
        const char* Title;
        QByteArray Bytes;
    } cases[] = {
        {"Empty", QByteArray()},
        {"OtherMagic", QByteArray("NOTDATES") + good.mid(8)},
        {"CutShort", good.left(good.size() - 3)},
        {"TrailingBytes", good + "xx"},
        {"AnotherFoldersStore", otherRoot},
        {"CountPastTheEnd", hugeCount},
        {"NamePastTheEnd", hugeName},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Title);
        ASSERT_TRUE(WriteTestFile(StoreFile(), c.Bytes));
        EXPECT_FALSE(Found(QStringLiteral("a.jpg")));
    }

    ASSERT_TRUE(WriteTestFile(StoreFile(), good));
    ASSERT_EQ(::truncate(QFile::encodeName(StoreFile()).constData(), TDateTakenStore::MaxFileSize + 1), 0);
    EXPECT_FALSE(Found(QStringLiteral("a.jpg"))) << "a store over its bound was read";

    ASSERT_TRUE(QFile::remove(StoreFile()));
    ASSERT_EQ(::mkfifo(QFile::encodeName(StoreFile()).constData(), 0600), 0);
    EXPECT_TRUE(FinishesWithin(5000, [&] { EXPECT_FALSE(Found(QStringLiteral("a.jpg"))); }))
        << "a pipe in the store's place hung the listing";
}
