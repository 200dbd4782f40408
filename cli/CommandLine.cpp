/*
 * Registers each subcommand with the CLI11 app along with its runner, keyed by the subcommand's
 * address, and after parsing returns the runner of the subcommand the command line chose.
 */
#include "cli/CommandLine.h"

#include <stdexcept>

namespace cli {

CLI::App& CommandLine::add(const std::string& name, const std::string& description, Runner run) {
    CLI::App* command = app_.add_subcommand(name, description);
    runners_.emplace(command, std::move(run));
    return *command;
}

const CommandLine::Runner& CommandLine::chosen() const {
    // Only parsed subcommands are visited, and the first one with a runner wins.
    for (const CLI::App* command : app_.get_subcommands()) {
        const auto it = runners_.find(command);
        if (it != runners_.end()) {
            return it->second;
        }
    }
    throw std::logic_error("no command was chosen");
}

void addCommands(CommandLine& commands) {
    addListCommand(commands);
    addReadCommand(commands);
    addWriteCommand(commands);
    addDiffCommand(commands);
    addDefaultCommand(commands);
}

} // namespace cli
