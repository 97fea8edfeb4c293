// The subcommands of mirel-tool. Each subcommand's source file registers
// itself with MIREL_TOOL_COMMAND; main dispatches on the first argument.
#pragma once

#include <vector>

#include <QStringList>

struct TToolCommand {
    const char* Name;
    // One line for the usage text, e.g. "info FILE...".
    const char* Synopsis;
    // Receives the arguments after the subcommand's name; returns the exit status.
    int (*Run)(const QStringList& args);
    // Whether it needs the GUI application (fonts for metafile text); the
    // others start faster on a core application.
    bool NeedsGui = true;
};

class TToolCommands {
public:
    static std::vector<TToolCommand>& All();
    static const TToolCommand* Find(const QString& name);

    struct Registrar {
        explicit Registrar(const TToolCommand& command) { All().push_back(command); }
    };
};

#define MIREL_TOOL_COMMAND(id, name, synopsis, run) \
    static const TToolCommands::Registrar id##Registrar(TToolCommand{name, synopsis, run})
// A command that reads and writes files only, without the GUI application.
#define MIREL_TOOL_FILE_COMMAND(id, name, synopsis, run) \
    static const TToolCommands::Registrar id##Registrar(TToolCommand{name, synopsis, run, false})
