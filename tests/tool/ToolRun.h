// Runs the built command-line tool as a separate process, as a person or a
// script would, and keeps what it printed and how it ended.
#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>

struct ToolRun {
    int status = -1; // -1 when it did not end within two minutes
    QString out;
    QString err;
};

inline ToolRun RunTool(const QStringList& args)
{
    QProcess process;
    process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../src/tool/mirel-tool"), args);
    ToolRun run;
    if (!process.waitForFinished(120000))
        return run;
    run.status = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}
