#include <cstdio>
#include <cstring>
#include <memory>

#include <QGuiApplication>

#include "imaging/ColourTransform.h"
#include "shell/FileNames.h"
#include "tool/ToolCommand.h"

namespace {

int usage()
{
    std::fprintf(stderr, "Usage: mirel-tool [--colour-manage] COMMAND [ARGS...]\nCommands:\n");
    for (const TToolCommand& command : TToolCommands::All())
        std::fprintf(stderr, "  %s\n", command.Synopsis);
    std::fprintf(stderr, "Options:\n"
                         "  --colour-manage  pictures with an embedded colour profile are converted to sRGB as\n"
                         "                   they are read (without it, their own values are used)\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // Metafiles draw text, which needs the fonts of a GUI application; no
    // window is ever shown. Commands that only work on files start without
    // it (its start-up costs more than a lossless turn of a small file).
    int first = 1;
    while (first < argc && std::strcmp(argv[first], "--colour-manage") == 0)
        ++first;
    const TToolCommand* early = first < argc ? TToolCommands::Find(QString::fromLatin1(argv[first])) : nullptr;
    std::unique_ptr<QCoreApplication> app;
    if (early && !early->NeedsGui) {
        app = std::make_unique<QCoreApplication>(argc, argv);
    } else {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    }
    // Arguments by their bytes: file names need not be UTF-8.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << DecodeFileName(QByteArray(argv[i]));
    // Options come before the command.
    while (!args.isEmpty() && args.first() == QLatin1String("--colour-manage")) {
        TColourTransform::SetEnabled(true);
        args.removeFirst();
    }
    if (args.isEmpty())
        return usage();
    if (args.first() == QLatin1String("--version")) {
        std::printf("mirel-tool %s\n", MIREL_VERSION);
        return 0;
    }
    const TToolCommand* command = TToolCommands::Find(args.first());
    if (!command)
        return usage();
    return command->Run(args.mid(1));
}
