#pragma once

// The subcommands. Each lives in a file of its own with one registration function, which adds
// the subcommand, its options and what it runs; addCommands() calls them in the order --help
// lists them. Adding a command is its file, one line in addCommands and one in CMakeLists.txt.

#include "cli/ExitCode.h"
#include "cli/Session.h"

#include <CLI/CLI.hpp>

#include <functional>
#include <map>
#include <string>

namespace cli {

class CommandLine {
public:
    // What a subcommand does once the command line is parsed. It may throw Failure, and run()
    // takes any other exception for a failure before a reader was changed (exit 6): a command
    // that changes a reader must catch what follows the change and report the reader's state.
    using Runner = std::function<ExitCode(Session&)>;

    explicit CommandLine(CLI::App& app)
        : app_(app) {}

    // Adds a subcommand and returns it, for its own options.
    CLI::App& add(const std::string& name, const std::string& description, Runner run);

    // The runner of the subcommand on the parsed command line (exactly one is required).
    const Runner& chosen() const;

private:
    CLI::App& app_;
    std::map<const CLI::App*, Runner> runners_;
};

void addCommands(CommandLine& commands);

// One per command file.
void addListCommand(CommandLine& commands);
void addReadCommand(CommandLine& commands);
void addWriteCommand(CommandLine& commands);
void addDefaultCommand(CommandLine& commands);
void addDiffCommand(CommandLine& commands);

} // namespace cli
