/*
 * Turns the program's arguments into a TCommandLine in one pass from left to right. Arguments that
 * start with "--" are options, whose value follows "=" or is the next argument; the others are
 * paths, with local file URIs turned into file names. The first mistake fills Error and ends the
 * pass, so later arguments are not read.
 */
#include "app/CommandLine.h"

#include <QUrl>

#include "shell/FileNames.h"

namespace {

// File managers hand over file:// URIs; other URIs are kept as they are and
// then fail as a missing path would.
QString pathFromArgument(const QString& arg)
{
    if (!arg.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return arg;
    const QUrl url(arg);
    if (!url.isValid() || !url.isLocalFile())
        return arg;
    return FileNameFromUrl(url);
}

} // namespace

TCommandLine TCommandLine::Parse(const QStringList& arguments)
{
    TCommandLine result;
    // Starts at 0, so the list must not contain the program's own name, or that would count as the
    // first path.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        if (!arg.startsWith(QLatin1String("--"))) {
            result.Paths << pathFromArgument(arg);
            continue;
        }
        QString name = arg;
        QString value;
        bool hasValue = false;
        // "--settings=a.ini" splits into "--settings" and "a.ini"; the split is at the first "=",
        // so a value may contain more of them.
        if (const qsizetype eq = arg.indexOf(QLatin1Char('=')); eq > 0) {
            name = arg.left(eq);
            value = arg.mid(eq + 1);
            hasValue = true;
        }
        auto takeValue = [&](QString& target) {
            if (!hasValue) {
                if (i + 1 >= arguments.size()) {
                    result.Error = QStringLiteral("%1 needs a file name").arg(name);
                    return;
                }
                // Moves the loop's own index on, so the value is not read again as a path. It is
                // taken even if it starts with "--".
                value = arguments.at(++i);
            }
            // Catches "--settings=" as well as an empty next argument.
            if (value.isEmpty())
                result.Error = QStringLiteral("%1 needs a file name").arg(name);
            target = value;
        };
        if (name == QLatin1String("--settings"))
            takeValue(result.SettingsFile);
        else if (name == QLatin1String("--screenshot"))
            takeValue(result.ScreenshotFile);
        else if (name == QLatin1String("--help") && !hasValue)
            result.Help = true;
        else if (name == QLatin1String("--version") && !hasValue)
            result.Version = true;
        else
            result.Error = QStringLiteral("unknown option %1").arg(arg);
        if (!result.Error.isEmpty())
            break;
    }
    return result;
}

QString TCommandLine::Usage()
{
    return QStringLiteral(
        "Usage: mirel [OPTION]... [PICTURE | FOLDER | URI]...\n"
        "Browse the pictures of a folder; with a picture, open its folder and show it.\n"
        "Of several arguments the first counts; file:// URIs name local files.\n"
        "\n"
        "  --settings FILE    read and write the settings in FILE\n"
        "  --screenshot FILE  save the window as a PNG once start-up has ended, then quit\n"
        "  --help             show this text and quit\n"
        "  --version          show the version and quit\n");
}
