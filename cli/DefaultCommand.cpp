// veltranectl default [--raw] [-o FILE]: the built-in default configuration.

#include "cli/CommandLine.h"
#include "cli/ConfigOutput.h"

#include <memory>

namespace cli {

namespace {

// The -o path (empty when not given) and the --raw flag, bound to the command's options when the
// command is added.
struct DefaultOptions {
    std::string output;
    bool raw = false;
};

ExitCode writeDefault(Session& session, const DefaultOptions& options) {
    // ConfigOutput is made before writing, so a bad -o path or a raw image bound for a terminal
    // fails with BadUsage first.
    ConfigOutput output(session, options.output, options.raw ? FileForm::Raw : FileForm::Profile);
    output.write(config::DefaultConfig, "The built-in defaults, read from no reader.");
    return ExitCode::Success;
}

} // namespace

void addDefaultCommand(CommandLine& commands) {
    // Shared so that the option bindings and the command's callback both refer to the same
    // options.
    auto options = std::make_shared<DefaultOptions>();
    CLI::App& command =
        commands.add("default", "The built-in defaults: a profile, or --raw",
                     [options](Session& session) { return writeDefault(session, *options); });
    command
        .add_option("-o,--output", options->output,
                    "Write it to FILE instead of stdout (\"-\": stdout)")
        ->type_name("FILE");
    command.add_flag("--raw", options->raw, "The raw 512-byte image instead of a profile");
}

} // namespace cli
