#include "cli/Run.h"

#include "cli/CommandLine.h"
#include "cli/Failure.h"
#include "cli/Json.h"
#include "cli/Session.h"

#include <CLI/CLI.hpp>

#include <algorithm>

namespace cli {

namespace {

constexpr const char* ProgramName = "veltranectl";

// The words of text in lines of at most 79 columns, each after indent.
std::string wrapped(std::string_view text, std::size_t indent) {
    constexpr std::size_t Width = 79;
    std::string lines;
    std::size_t column = Width; // so that the first word opens a line
    while (!text.empty()) {
        const std::size_t end = std::min(text.find(' '), text.size());
        const std::string_view word = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (column + 1 + word.size() > Width) {
            lines += (lines.empty() ? "" : "\n") + std::string(indent, ' ');
            column = indent;
        } else {
            lines += ' ';
            ++column;
        }
        lines += word;
        column += word.size();
    }
    return lines;
}

std::string footer() {
    std::string text = wrapped("Global options (--device, --json, --version, --help) go before or "
                               "after the command.",
                               0) +
                       "\n\nExit codes:\n";
    for (const ExitCodeMeaning& row : ExitCodeMeanings) {
        std::string line = wrapped(row.meaning, 5);
        line.replace(2, 1, std::to_string(static_cast<int>(row.code)));
        text += line + "\n";
    }
    return text + wrapped("With several readers, the highest in priority wins: 5, 4, 6, 3, then 0. "
                          "veltranectl(1) describes the profile format.",
                          0);
}

void reportFailure(const Console& console, bool json, ExitCode code, const std::string& message) {
    console.message(message);
    if (json) {
        // Said already on stderr; a stdout that cannot take it changes nothing.
        console.out << jsonText(Json{{"exit_code", static_cast<int>(code)}, {"error", message}})
                    << std::flush;
    }
}

// Whether --json was asked for, even on a command line that does not parse.
bool asksForJson(const std::vector<std::string>& args) {
    const auto end = std::find(args.begin(), args.end(), "--");
    return std::find(args.begin(), end, "--json") != end;
}

} // namespace

int run(const std::vector<std::string>& args, Console& console, const std::string& hidLibraryFile,
        std::chrono::milliseconds lockWait) {
    Session session(console, hidLibraryFile, lockWait);

    CLI::App app("Keeps, compares and restores the settings of USB magnetic-stripe card "
                 "readers.",
                 ProgramName);
    app.set_version_flag("--version", std::string(ProgramName) + " " + VELTRANE_VERSION);
    app.add_option("--device", session.options().device,
                   "The reader's path or serial number, where one reader is meant")
        ->type_name("PATH|SERIAL");
    app.add_flag("--json", session.options().json, "Machine-readable output on stdout");
    app.require_subcommand(1);
    // Lets the global options follow the command's name too.
    app.fallthrough();
    app.footer(footer());

    CommandLine commands(app);
    addCommands(commands);

    std::vector<const char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(arg.c_str());
    }
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::ParseError& error) {
        if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
            return app.exit(error, console.out, console.err); // --help, --version
        }
        reportFailure(console, asksForJson(args), ExitCode::BadUsage,
                      std::string(error.what()) + " (see " + ProgramName + " --help)");
        return static_cast<int>(ExitCode::BadUsage);
    }

    try {
        return static_cast<int>(commands.chosen()(session));
    } catch (const Failure& failure) {
        reportFailure(console, session.options().json, failure.code(), failure.what());
        return static_cast<int>(failure.code());
    } catch (const std::exception& error) {
        // Nothing that escapes a command has changed a reader: a command that changes one
        // reports the reader's state itself (CommandLine.h).
        reportFailure(console, session.options().json, ExitCode::Unchanged, error.what());
        return static_cast<int>(ExitCode::Unchanged);
    }
}

} // namespace cli
