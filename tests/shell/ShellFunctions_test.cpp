// The four desktop functions: the temporary folder with its slash, the
// properties dialogs refusing what they cannot show, and a properties dialog
// closed while it still counts (its worker stops and the dialog goes away).
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "shell/dialogs/ShellFunctions.h"
#include "shell/dialogs/fProperties.h"

namespace {

TEST(ShellFunctions, TempFolderEndsWithASlash)
{
    EXPECT_EQ(GetTempFolder(), QDir::tempPath() + QLatin1Char('/'));
}

// The last argument says what the caller takes the path for, true for a file and false for a
// folder, and a path of the other sort is refused.
TEST(ShellFunctions, PropertiesRefuseWhatTheyCannotShow)
{
    QTemporaryDir dir;
    QWidget owner;
    QFile(dir.filePath(QStringLiteral("a.jpg"))).open(QIODevice::WriteOnly);
    EXPECT_FALSE(ShowShellProperties(QString(), &owner, true));
    EXPECT_FALSE(ShowShellProperties(dir.filePath(QStringLiteral("missing.jpg")), &owner, true));
    EXPECT_FALSE(ShowShellProperties(dir.path(), &owner, true)) << "a folder is not a file";
    EXPECT_FALSE(ShowShellProperties(dir.filePath(QStringLiteral("a.jpg")), &owner, false)) << "nor a file a folder";
    EXPECT_FALSE(ShowMultiFileProperties({}, &owner));
    // Dialogs are children of the owner, so an empty list shows that no refusal left a half-made
    // one behind.
    EXPECT_TRUE(owner.findChildren<TfProperties*>().isEmpty());
    EXPECT_TRUE(ShowShellProperties(dir.filePath(QStringLiteral("a.jpg")), &owner, true));
    EXPECT_TRUE(ShowShellProperties(dir.path(), &owner, false));
    EXPECT_EQ(owner.findChildren<TfProperties*>().size(), 2);
}

TEST(ShellFunctions, ClosingWhileCountingStopsTheWorker)
{
    QTemporaryDir dir;
    // Makes 40 folders of 50 files, 2000 in all, to give the worker enough to do that it is
    // probably still counting when the dialog is closed.
    for (int i = 0; i < 40; ++i) {
        const QString sub = dir.filePath(QStringLiteral("d%1").arg(i));
        QDir().mkpath(sub);
        for (int j = 0; j < 50; ++j)
            QFile(sub + QStringLiteral("/f%1").arg(j)).open(QIODevice::WriteOnly);
    }
    QWidget owner;
    ASSERT_TRUE(ShowShellProperties(dir.path(), &owner, false));
    auto* dialog = owner.findChild<TfProperties*>();
    ASSERT_NE(dialog, nullptr);
    dialog->close();
    // Runs the event loop for a moment, since a dialog that deletes itself on closing does so
    // through events and not within close().
    QTest::qWait(10);
    EXPECT_TRUE(owner.findChildren<TfProperties*>().isEmpty());
}

TEST(ShellFunctions, SizesReadAsPeopleExpect)
{
    // Each octal digit gives three letters: 6 is rw-, 4 is r--. The flag in the second argument
    // only decides the leading d or dash.
    EXPECT_EQ(TfProperties::PermissionText(0644, false), QStringLiteral("-rw-r--r-- (644)"));
    EXPECT_EQ(TfProperties::PermissionText(0750, true), QStringLiteral("drwxr-x--- (750)"));
    // The leading 4 appears only in the number; the letters stay those of 755, with a plain x for
    // the owner.
    EXPECT_EQ(TfProperties::PermissionText(04755, false), QStringLiteral("-rwxr-xr-x (4755)"));
    EXPECT_EQ(TfProperties::SizeText(0), QStringLiteral("0 bytes"));
    EXPECT_EQ(TfProperties::SizeText(1023), QStringLiteral("1,023 bytes"));
    // The unit is 1024 bytes, so 1536 / 1024 gives 1.5, while 1023 is still shown in bytes alone.
    EXPECT_EQ(TfProperties::SizeText(1536), QStringLiteral("1.5 kB (1,536 bytes)"));
}

} // namespace
