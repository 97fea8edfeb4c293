#include "app/Program.h"

#include <cstdio>
#include <memory>

#include <QApplication>

#include "app/CommandLine.h"
#include "app/ScreenshotTaker.h"
#include "app/fMain.h"

int TProgram::Run(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mirel"));
    QApplication::setApplicationVersion(QStringLiteral(MIREL_VERSION));

    const TCommandLine commandLine = TCommandLine::Parse(QApplication::arguments().mid(1));
    if (!commandLine.Error.isEmpty()) {
        std::fprintf(stderr, "mirel: %s\n%s", qPrintable(commandLine.Error), qPrintable(TCommandLine::Usage()));
        return 2;
    }
    if (commandLine.Help) {
        std::printf("%s", qPrintable(TCommandLine::Usage()));
        return 0;
    }
    if (commandLine.Version) {
        std::printf("Mirel %s\n", MIREL_VERSION);
        return 0;
    }

    auto window = std::make_unique<TfMain>(true, commandLine.SettingsFile, commandLine.Paths);
    window->show();

    std::unique_ptr<TScreenshotTaker> screenshot;
    if (!commandLine.ScreenshotFile.isEmpty()) {
        screenshot = std::make_unique<TScreenshotTaker>(window.get(), commandLine.ScreenshotFile);
        screenshot->Start();
    }
    const int status = QApplication::exec();
    screenshot.reset();
    window.reset();
    return status;
}
