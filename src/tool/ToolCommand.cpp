/*
 * Holds the registered subcommands in one function-local static list, built on first use, so
 * registrars in other source files may run in whatever order.
 */
#include "tool/ToolCommand.h"

std::vector<TToolCommand>& TToolCommands::All()
{
    static std::vector<TToolCommand> commands;
    return commands;
}

const TToolCommand* TToolCommands::Find(const QString& name)
{
    for (const TToolCommand& command : All())
        if (name == QLatin1String(command.Name))
            return &command;
    return nullptr;
}
