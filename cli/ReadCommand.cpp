// veltranectl read [-o FILE] [--raw]: the reader's image, as a profile or raw.

#include "cli/CommandLine.h"
#include "cli/ConfigOutput.h"
#include "cli/Descriptions.h"
#include "cli/ReaderAccess.h"
#include "cli/UtcTime.h"

#include <chrono>
#include <memory>

namespace cli {

namespace {

struct ReadOptions {
    std::string output;
    bool raw = false;
};

ExitCode read(Session& session, const ReadOptions& options) {
    ConfigOutput output(session, options.output, options.raw ? FileForm::Raw : FileForm::Profile);
    const reader::ReaderCandidate chosen = chooseReader(session);
    config::ConfigParameter image{};
    // The image is filled inside withReader, so the read happens while the reader is locked and
    // open. The output below is written after the reader has been let go.
    withReader(session, chosen, [&] { image = readImage(session, chosen); });
    // The heading names the reader and the moment of the read in UTC, such as "Read from ... on
    // 2000-01-01 at 12:00:00 UTC.".
    const std::string heading =
        "Read from " + describeReader(chosen) + " on " +
        utcTime(std::chrono::system_clock::now(), "%Y-%m-%d at %H:%M:%S UTC") + ".";
    output.write(image, heading, Json{{"reader", readerJson(chosen)}});
    return ExitCode::Success;
}

} // namespace

void addReadCommand(CommandLine& commands) {
    // Shared ownership keeps the options alive after this function returns. The parser fills their
    // fields through add_option and add_flag before the callback reads them.
    auto options = std::make_shared<ReadOptions>();
    CLI::App& command =
        commands.add("read", "Read the reader's settings: a profile, or --raw",
                     [options](Session& session) { return read(session, *options); });
    command
        .add_option("-o,--output", options->output,
                    "Write it to FILE instead of stdout (\"-\": stdout)")
        ->type_name("FILE");
    // With --raw the image is written as FileForm::Raw; without it, as a profile.
    command.add_flag("--raw", options->raw, "The raw 512-byte image instead of a profile");
}

} // namespace cli
