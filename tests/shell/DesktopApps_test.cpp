// Content types and applications through GIO, against a private desktop of
// fake applications: which application opens and edits a type, and that a
// launch hands over the file's exact path (or its URI) as one argument
// whatever shell characters its name holds.
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include "common/PrivateDesktop.h"
#include "shell/DesktopApps.h"

namespace {

// GoogleTest builds a new fixture for each test, so each one gets an empty directory, which is
// removed with its files when the test ends.
class DesktopAppsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Called for its effect alone: the private desktop has to be in place before a test asks
        // about types or applications.
        TPrivateDesktop::Get();
        // A fatal failure here keeps the test body from running without a directory to write to.
        ASSERT_TRUE(dir.isValid());
    }
    QString makeFile(const QString& name, const QByteArray& bytes = QByteArray("\xff\xd8\xff\xe0"))
    {
        const QString path = dir.filePath(name);
        QFile out(path);
        // EXPECT and not ASSERT, because GoogleTest's fatal assertions need a function that
        // returns void. The file is closed when out goes away, so the bytes are on disk before the
        // caller uses the path.
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    }
    static QStringList ids(const QList<TDesktopApp>& apps)
    {
        QStringList list;
        for (const TDesktopApp& app : apps)
            list.append(app.Id);
        return list;
    }
    QTemporaryDir dir;
};

TEST_F(DesktopAppsTest, ContentTypesOfFilesAndNames)
{
    EXPECT_EQ(ContentTypeOfFile(makeFile(QStringLiteral("a.jpg"))), QStringLiteral("image/jpeg"));
    EXPECT_EQ(ContentTypeOfFile(dir.path()), QStringLiteral("inode/directory"));
    // The file has to exist: a name ending in .jpg is not enough here. ContentTypeOfName below
    // goes by the name alone, and b.PNG is never created.
    EXPECT_TRUE(ContentTypeOfFile(dir.filePath(QStringLiteral("missing.jpg"))).isEmpty());
    EXPECT_EQ(ContentTypeOfName(QStringLiteral("b.PNG")), QStringLiteral("image/png"));
    // Only checked for being there, since the wording depends on the system's type database and
    // language.
    EXPECT_FALSE(ContentTypeDescription(QStringLiteral("image/jpeg")).isEmpty());
    EXPECT_TRUE(ContentTypeDescription(QString()).isEmpty());
}

TEST_F(DesktopAppsTest, OpenEditAndRegisteredApplicationsOfAType)
{
    EXPECT_EQ(DefaultAppForContentType(QStringLiteral("image/jpeg")).Id, QStringLiteral("mirel-test-viewer.desktop"));
    EXPECT_EQ(DefaultAppForContentType(QStringLiteral("image/jpeg")).Name, QStringLiteral("Test Viewer"));
    // "Edit" is the first recommended application that is not the default.
    EXPECT_EQ(EditAppForContentType(QStringLiteral("image/jpeg")).Id, QStringLiteral("mirel-test-editor.desktop"));
    // The same viewer that is the default for JPEG is the one that edits GIF, so the answer has to
    // be worked out for each type.
    EXPECT_EQ(EditAppForContentType(QStringLiteral("image/gif")).Id, QStringLiteral("mirel-test-viewer.desktop"));
    const QStringList jpeg = ids(AppsForContentType(QStringLiteral("image/jpeg")));
    EXPECT_TRUE(jpeg.contains(QStringLiteral("mirel-test-viewer.desktop")));
    EXPECT_TRUE(jpeg.contains(QStringLiteral("mirel-test-editor.desktop")));
    EXPECT_FALSE(jpeg.contains(QStringLiteral("mirel-test-uri.desktop")));
    // An unknown type is no error: it gives an application with an empty Id, and an empty list
    // below.
    EXPECT_TRUE(DefaultAppForContentType(QStringLiteral("application/x-mirel-unknown")).Id.isEmpty());
    EXPECT_TRUE(AppsForContentType(QStringLiteral("application/x-mirel-unknown")).isEmpty());
}

TEST_F(DesktopAppsTest, ALaunchPassesTheExactPathWhateverItsName)
{
    // Each name holds something that a shell, a splitter of words or lines, or an option parser
    // would act on. %f and %u are field codes of a desktop entry's Exec line, so the last name
    // would change if the path were expanded a second time.
    const char* names[] = {"a;rm -rf x.jpg", "$(x).jpg", "`touch y`.jpg", "it's \"quoted\" & more.jpg",
        "line\nbreak.jpg", "-leading-dash.jpg", "%f %u.jpg"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const QString path = makeFile(QString::fromUtf8(name));
        // A new file for each launch, taken before it, so that the arguments of an earlier round
        // cannot be mistaken for this one's.
        const QString argv = TPrivateDesktop::Get().NewArgvFile();
        QString error;
        ASSERT_TRUE(LaunchDesktopApp(QStringLiteral("mirel-test-viewer.desktop"), path, &error)) << error.toStdString();
        // The launch does not wait for the application, so the test has to. Comparing the whole
        // list also catches a path split in pieces, which would give more than two entries.
        EXPECT_EQ(TPrivateDesktop::WaitForArgv(argv), (QStringList {QStringLiteral("viewer"), path}));
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("y"))));
}

TEST_F(DesktopAppsTest, AnApplicationThatTakesURIsGetsTheFileAsOneArgument)
{
    const QString path = makeFile(QStringLiteral("a b;$(c).png"));
    const QString argv = TPrivateDesktop::Get().NewArgvFile();
    ASSERT_TRUE(LaunchDesktopApp(QStringLiteral("mirel-test-uri.desktop"), path));
    const QStringList got = TPrivateDesktop::WaitForArgv(argv);
    // Fatal, because the lines below index both entries and the list may be shorter if the
    // application never reported.
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0], QStringLiteral("uri"));
    // GIO gives such an application a local file's path, or else its URI.
    const QString local = got[1].startsWith(QStringLiteral("file:")) ? QUrl(got[1]).toLocalFile() : got[1];
    // toLocalFile() undoes the escapes of a URI, such as %20 for the space, so both forms must end
    // as the path that was created.
    EXPECT_EQ(local, path);
}

TEST_F(DesktopAppsTest, AMissingApplicationFailsWithAReason)
{
    QString error;
    // The file itself exists, so the unknown application is the only cause for the failure.
    EXPECT_FALSE(
        LaunchDesktopApp(QStringLiteral("mirel-test-none.desktop"), makeFile(QStringLiteral("x.jpg")), &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
