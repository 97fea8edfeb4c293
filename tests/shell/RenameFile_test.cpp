// Renames that never replace: a name taken by a file, a link (dangling too)
// or a folder is refused with nothing changed.
#include <functional>
#include <vector>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "shell/RenameFile.h"

namespace {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(RenameNoReplace, RenamesToAFreeNameAndRefusesATakenOne)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.jpg"));
    const QString b = dir.filePath(QStringLiteral("b.jpg"));
    ASSERT_TRUE(writeFile(a, "A"));
    ASSERT_EQ(RenameNoReplace(a, b), TRenameResult::Renamed);
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_EQ(readAll(b), QByteArray("A"));

    struct Taken {
        const char* What;
        std::function<void(const QString&)> Make;
    };
    const std::vector<Taken> taken = {
        {"file", [](const QString& p) { writeFile(p, "C"); }},
        {"dangling link", [&](const QString& p) { QFile::link(dir.filePath(QStringLiteral("nowhere")), p); }},
        {"folder", [](const QString& p) { QDir().mkpath(p); }},
    };
    int n = 0;
    for (const Taken& t : taken) {
        SCOPED_TRACE(t.What);
        const QString target = dir.filePath(QStringLiteral("taken%1.jpg").arg(n++));
        t.Make(target);
        QString error;
        EXPECT_EQ(RenameNoReplace(b, target, &error), TRenameResult::Exists);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(readAll(b), QByteArray("A"));
    }
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("taken0.jpg"))), QByteArray("C"));
    QString error;
    EXPECT_EQ(RenameNoReplace(dir.filePath(QStringLiteral("missing.jpg")), dir.filePath(QStringLiteral("x.jpg")), &error),
              TRenameResult::Failed);
    EXPECT_FALSE(error.isEmpty());
}
