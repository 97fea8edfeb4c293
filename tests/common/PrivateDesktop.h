// A private desktop for the tests that start applications: its own data and
// config folders (set in the environment and read by GIO at once, once per
// process, since GIO keeps what it read), the shared content types of
// the system, and three fake applications whose program writes the
// arguments it was given, NUL-separated and after a line naming the
// application, into the file named by $MIREL_TEST_ARGV.
//   mirel-test-viewer.desktop  Exec=... viewer %f  default for image/jpeg, image/png, image/gif, inode/directory
//   mirel-test-editor.desktop  Exec=... editor %f  also registered for image/jpeg
//   mirel-test-uri.desktop     Exec=... uri %u     also registered for image/png
#pragma once

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include "shell/DesktopApps.h"

class TPrivateDesktop {
public:
    static TPrivateDesktop& Get()
    {
        static TPrivateDesktop instance;
        return instance;
    }

    // Makes the next launches write their arguments to a new file and
    // returns its name.
    QString NewArgvFile()
    {
        const QString file = Root.filePath(QStringLiteral("argv-%1").arg(++Launches));
        qputenv("MIREL_TEST_ARGV", QFile::encodeName(file));
        return file;
    }

    // Waits (a few seconds at most) for an application to write File, and
    // returns its lines: the application's name, then each argument.
    static QStringList WaitForArgv(const QString& file)
    {
        QElapsedTimer timer;
        timer.start();
        while (!QFile::exists(file) && timer.elapsed() < 10000)
            QTest::qWait(20);
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            return {};
        QStringList parts;
        for (const QByteArray& part : in.readAll().split('\0'))
            parts.append(QFile::decodeName(part));
        if (!parts.isEmpty() && parts.last().isEmpty())
            parts.removeLast();
        return parts;
    }

private:
    TPrivateDesktop()
    {
        const QString data = Root.filePath(QStringLiteral("data"));
        const QString dirs = Root.filePath(QStringLiteral("dirs"));
        const QString config = Root.filePath(QStringLiteral("config"));
        QDir().mkpath(data + QStringLiteral("/applications"));
        QDir().mkpath(dirs);
        QDir().mkpath(config);
        // Content types come from the system; applications only from here.
        QFile::link(QStringLiteral("/usr/share/mime"), dirs + QStringLiteral("/mime"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(data));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(dirs));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(config));
        qputenv("XDG_CURRENT_DESKTOP", "");

        const QString program = Root.filePath(QStringLiteral("fake-app"));
        write(program,
            "#!/bin/sh\n"
            "out=\"$MIREL_TEST_ARGV\"\n"
            "printf '%s\\0' \"$@\" > \"$out.part\"\n"
            "mv \"$out.part\" \"$out\"\n");
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray exec = QFile::encodeName(program);
        const QString apps = data + QStringLiteral("/applications/");
        write(apps + QStringLiteral("mirel-test-viewer.desktop"),
            entry("Test Viewer", exec + " viewer %f", "image/jpeg;image/png;image/gif;inode/directory;"));
        write(apps + QStringLiteral("mirel-test-editor.desktop"),
            entry("Test Editor", exec + " editor %f", "image/jpeg;"));
        write(apps + QStringLiteral("mirel-test-uri.desktop"), entry("Test Uri", exec + " uri %u", "image/png;"));
        write(apps + QStringLiteral("mimeinfo.cache"),
            "[MIME Cache]\n"
            "image/jpeg=mirel-test-viewer.desktop;mirel-test-editor.desktop;\n"
            "image/png=mirel-test-viewer.desktop;mirel-test-uri.desktop;\n"
            "image/gif=mirel-test-viewer.desktop;\n"
            "inode/directory=mirel-test-viewer.desktop;\n");
        write(config + QStringLiteral("/mimeapps.list"),
            "[Default Applications]\n"
            "image/jpeg=mirel-test-viewer.desktop\n"
            "image/png=mirel-test-viewer.desktop\n"
            "image/gif=mirel-test-viewer.desktop\n"
            "inode/directory=mirel-test-viewer.desktop\n");
        // GIO reads the folders at its first look and keeps them: look now,
        // so that tests may point the environment elsewhere afterwards.
        DefaultAppForContentType(QStringLiteral("image/jpeg"));
    }

    static QByteArray entry(const char* name, const QByteArray& exec, const char* types)
    {
        return QByteArray("[Desktop Entry]\nType=Application\nName=") + name + "\nExec=" + exec + "\nMimeType=" + types
            + "\nTerminal=false\n";
    }

    static void write(const QString& file, const QByteArray& bytes)
    {
        QFile out(file);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(bytes);
    }

    QTemporaryDir Root;
    int Launches = 0;
};
