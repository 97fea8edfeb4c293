// Test entry: a private home for every run (settings, trash and caches never
// touch the user's), the C.UTF-8 locale, and Qt's offscreen platform unless
// another is asked for.
#include <cstdlib>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("LC_ALL", "C.UTF-8", 1);

    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/mirel-test-home-XXXXXX"));
    if (home.isValid()) {
        const QByteArray root = home.path().toUtf8();
        setenv("HOME", root.constData(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/.config").constData(), 1);
        setenv("XDG_DATA_HOME", (root + "/.local/share").constData(), 1);
        setenv("XDG_CACHE_HOME", (root + "/.cache").constData(), 1);
        QDir(home.path()).mkpath(QStringLiteral(".local/share"));
        QDir(home.path()).mkpath(QStringLiteral(".config"));
    }

    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
