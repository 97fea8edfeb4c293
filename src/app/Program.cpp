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
#include "shell/FileNames.h"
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

// The arguments after the program's name, as the bytes they are: a file
// name that is not UTF-8 still names its file.
QStringList ArgumentsOf(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << DecodeFileName(QByteArray(argv[i]));
    return arguments;
}

int PrintAndQuit(const TCommandLine& commandLine)
{
    if (commandLine.Help)
        std::printf("%s", qPrintable(TCommandLine::Usage()));
    else
        std::printf("Mirel %s\n", MIREL_VERSION);
    return 0;
}

} // namespace

int TProgram::Run(int argc, char** argv)
{
    // --help and --version are answered before anything needs a display.
    const TCommandLine early = TCommandLine::Parse(ArgumentsOf(argc, argv));
    if (early.Help || early.Version)
        return PrintAndQuit(early);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mirel"));
    QApplication::setApplicationVersion(QStringLiteral(MIREL_VERSION));

    // Qt has taken its own options out of argv by now.
    const TCommandLine commandLine = TCommandLine::Parse(ArgumentsOf(argc, argv));
    if (!commandLine.Error.isEmpty()) {
        std::fprintf(stderr, "mirel: %s\n%s", qPrintable(commandLine.Error), qPrintable(TCommandLine::Usage()));
        return 2;
    }
    if (commandLine.Help || commandLine.Version)
        return PrintAndQuit(commandLine);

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
