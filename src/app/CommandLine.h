// TCommandLine: the program's command line. Options start with "--"; every
// other argument is a path (the first one counts).
#pragma once

#include <QString>
#include <QStringList>

struct TCommandLine {
    QStringList Paths;
    QString SettingsFile;
    QString ScreenshotFile;
    bool Help = false;
    bool Version = false;
    // Set when the line cannot be understood; the program prints it with the
    // usage text and ends with status 2.
    QString Error;

    // Parses the arguments after the program name.
    static TCommandLine Parse(const QStringList& arguments);
    static QString Usage();
};
