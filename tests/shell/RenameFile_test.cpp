// Renames that never replace: a name taken by a file, a link (dangling too)
// or a folder is refused with nothing changed.
#include <functional>
#include <vector>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "shell/RenameFile.h"

namespace {

} // namespace

// The first rename goes to a free name, and its result b is then the source of every refused one.
// It must survive each refusal for the next round to mean anything.
TEST(RenameNoReplace, RenamesToAFreeNameAndRefusesATakenOne)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.jpg"));
    const QString b = dir.filePath(QStringLiteral("b.jpg"));
    ASSERT_TRUE(WriteTestFile(a, "A"));
    ASSERT_EQ(RenameNoReplace(a, b), TRenameResult::Renamed);
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_EQ(ReadTestFile(b), QByteArray("A"));

    struct Taken {
        const char* What;
        std::function<void(const QString&)> Make;
    };
    // The dangling link is the hard case: QFile::exists follows links and would call that name
    // free, so the refusal has to come from the name itself being there.
    const std::vector<Taken> taken = {
        {"file", [](const QString& p) { WriteTestFile(p, "C"); }},
        {"dangling link", [&](const QString& p) { QFile::link(dir.filePath(QStringLiteral("nowhere")), p); }},
        {"folder", [](const QString& p) { QDir().mkpath(p); }},
    };
    int n = 0;
    for (const Taken& t : taken) {
        SCOPED_TRACE(t.What);
        // The names run taken0.jpg, taken1.jpg, taken2.jpg in table order. The check of taken0.jpg
        // after the loop relies on the plain file coming first.
        const QString target = dir.filePath(QStringLiteral("taken%1.jpg").arg(n++));
        t.Make(target);
        QString error;
        EXPECT_EQ(RenameNoReplace(b, target, &error), TRenameResult::Exists);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(ReadTestFile(b), QByteArray("A"));
    }
    EXPECT_EQ(ReadTestFile(dir.filePath(QStringLiteral("taken0.jpg"))), QByteArray("C"));
    QString error;
    // A missing source is told apart from a taken target: the new name is free, so the result is
    // Failed and not Exists.
    EXPECT_EQ(RenameNoReplace(dir.filePath(QStringLiteral("missing.jpg")), dir.filePath(QStringLiteral("x.jpg")), &error),
              TRenameResult::Failed);
    EXPECT_FALSE(error.isEmpty());
}
