#include "app/Program.h"

#include <cstdio>
#include <memory>

#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

#include "app/CommandLine.h"
#include "app/ScreenshotTaker.h"
#include "app/fMain.h"
#include "support/LanguageChoice.h"
#include "support/VornTranslator.h"

namespace {

// Installs the table for the user's language, and Qt's own texts of its
// standard dialogs (colour chooser, message box buttons) in the same
// language when they are installed. Returns Qt's translator to keep.
std::unique_ptr<QTranslator> InstallTranslation()
{
    QString path;
    std::unique_ptr<TVornTranslator> translator =
        LoadUserTranslation(QCoreApplication::applicationDirPath(), TLocaleVariables::FromEnvironment(), &path);
    if (!translator)
        return nullptr;
    SetTranslator(std::move(translator));
    auto qtTexts = std::make_unique<QTranslator>();
    const QString language = QFileInfo(path).completeBaseName();
    if (!qtTexts->load(QStringLiteral("qtbase_") + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    QCoreApplication::installTranslator(qtTexts.get());
    return qtTexts;
}

} // namespace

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

    const std::unique_ptr<QTranslator> qtTexts = InstallTranslation();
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
    SetTranslator(nullptr);
    return status;
}
