// veltranectl write FILE [--all]: a profile or a raw image into one reader, or into every reader
// present, one after another. For each reader: take its lock, read it and keep what was read as
// a backup, then write the target, read it back and compare; retry once, and put the backup
// back if that fails too. Each reader's end is reported in one line.

#include "cli/Backups.h"
#include "cli/CommandLine.h"
#include "cli/ConfigFile.h"
#include "cli/Descriptions.h"
#include "cli/Failure.h"
#include "cli/Json.h"
#include "cli/ProgressBar.h"
#include "cli/ReaderAccess.h"
#include "form/GapPacer.h"
#include "reader/ReaderBlockCommands.h"
#include "reader/ReaderConnection.h"
#include "transfer/VerifiedWrite.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

namespace cli {

namespace {

namespace fs = std::filesystem;

struct WriteOptions {
    std::string file;
    bool all = false;
};

// How one reader ended.
struct ReaderReport {
    reader::ReaderCandidate reader;
    ExitCode code = ExitCode::Success;
    std::string state; // for --json: verified, up_to_date, restored, not_restored, unchanged,
                       // not_opened
    std::string line;
    std::optional<fs::path> backup;
    std::optional<std::string> retry; // the command that puts the backup back
    std::vector<transfer::WriteAttempt> attempts;
};

const char* attemptName(transfer::AttemptKind kind) {
    switch (kind) {
    case transfer::AttemptKind::Write:
        return "write";
    case transfer::AttemptKind::Retry:
        return "retry";
    case transfer::AttemptKind::Restore:
        break;
    }
    return "restore";
}

// "the write: the erase was refused by the reader; the retry: block 3 read back different ..."
std::string attemptsText(const std::vector<transfer::WriteAttempt>& attempts) {
    std::string text;
    for (const transfer::WriteAttempt& attempt : attempts) {
        if (attempt.failure) {
            text += (text.empty() ? "the " : "; the ") + std::string(attemptName(attempt.kind)) +
                    ": " + describeFailure(*attempt.failure);
        }
    }
    return text;
}

// The command that writes the backup back into the reader at path.
std::string retryCommand(const std::string& path, const fs::path& backup) {
    return "veltranectl --device " + shellWord(path) + " write " + shellWord(backup.string());
}

void reportNotRestored(ReaderReport& report, const std::string& why, const std::string& path) {
    report.code = ExitCode::NotRestored;
    report.state = "not_restored";
    report.retry = retryCommand(path, *report.backup);
    const std::string state = ": NOT RESTORED, left in a partial or unknown state (";
    report.line = describeReader(report.reader) + state + why + "); its backup is " +
                  report.backup->string() + "; to put it back: " + *report.retry;
}

// The verified write's end as the reader's report.
void reportOutcome(ReaderReport& report, const transfer::VerifiedWriteOutcome& outcome,
                   const std::string& path) {
    report.attempts = outcome.attempts;
    const std::string who = describeReader(report.reader);
    switch (outcome.state) {
    case transfer::WriteState::Verified:
        report.state = "verified";
        report.line = who + ": written and verified";
        return;
    case transfer::WriteState::UpToDate:
        report.state = "up_to_date";
        report.line = who + ": already up to date";
        return;
    case transfer::WriteState::Restored:
        report.code = ExitCode::Restored;
        report.state = "restored";
        report.line = who + ": the write failed (" + attemptsText(outcome.attempts) +
                      "); restored to its previous image and verified";
        return;
    case transfer::WriteState::Unchanged:
        report.code = ExitCode::Unchanged;
        report.state = "unchanged";
        report.line = who + ": the write failed before any command reached the reader (" +
                      attemptsText(outcome.attempts) + "); it holds its previous image";
        return;
    case transfer::WriteState::NotRestored:
        break;
    }
    reportNotRestored(report, attemptsText(outcome.attempts), path);
}

// Inside withReader: everything from the read to the verified write.
void writeHeldReader(Session& session, const ConfigFile& file, const fs::path& backups,
                     ReaderReport& report) {
    const config::ConfigParameter current = readImage(session, report.reader);
    try {
        report.backup = saveBackup(backups, report.reader, current);
    } catch (const std::system_error& error) {
        throw Failure(ExitCode::Unchanged, "cannot keep a backup of " +
                                               describeReader(report.reader) + ": " + error.what() +
                                               "; nothing was written to it");
    }
    const config::ConfigParameter target = targetImage(file, current);

    reader::ReaderBlockCommands commands;
    form::GapPacer pacer;
    ProgressBar bar(session.console().err, session.console().errIsTerminal);
    try {
        const transfer::VerifiedWriteOutcome outcome =
            transfer::writeVerified(current, target, commands, reader::ReconnectReader, pacer, bar);
        // Where a reconnect found the reader last, should it have moved.
        reportOutcome(report, outcome, reader::PinnedReader().value_or(report.reader.path));
    } catch (const std::exception& error) {
        // Whatever stopped the write, the reader may be half-written.
        reportNotRestored(report, error.what(),
                          reader::PinnedReader().value_or(report.reader.path));
    }
}

ReaderReport writeReader(Session& session, const ConfigFile& file, const fs::path& backups,
                         const reader::ReaderCandidate& candidate) {
    ReaderReport report;
    report.reader = candidate;
    try {
        withReader(session, candidate, [&] { writeHeldReader(session, file, backups, report); });
    } catch (const Failure& failure) {
        report.code = failure.code();
        report.line = failure.what();
    } catch (const std::exception& error) {
        // Nothing escapes the write itself (writeHeldReader): the reader is as it was.
        report.code = ExitCode::Unchanged;
        report.line = "cannot write " + describeReader(candidate) + ": " + error.what();
    }
    if (report.state.empty()) {
        report.state = report.code == ExitCode::NoReader ? "not_opened" : "unchanged";
    }
    return report;
}

Json attemptsJson(const std::vector<transfer::WriteAttempt>& attempts) {
    Json list = Json::array();
    for (const transfer::WriteAttempt& attempt : attempts) {
        list.push_back({{"kind", attemptName(attempt.kind)},
                        {"verified", attempt.verified()},
                        {"failure", attempt.failure ? Json(describeFailure(*attempt.failure))
                                                    : Json(nullptr)}});
    }
    return list;
}

Json reportJson(const ReaderReport& report) {
    return Json{{"reader", readerJson(report.reader)},
                {"state", report.state},
                {"exit_code", static_cast<int>(report.code)},
                {"message", report.line},
                {"backup", report.backup ? Json(report.backup->string()) : Json(nullptr)},
                {"retry", report.retry ? Json(*report.retry) : Json(nullptr)},
                {"attempts", attemptsJson(report.attempts)}};
}

std::vector<reader::ReaderCandidate> readersMeant(Session& session, bool all) {
    return all ? requireReaders(session)
               : std::vector<reader::ReaderCandidate>{chooseReader(session)};
}

ExitCode write(Session& session, const WriteOptions& options) {
    if (options.all && !session.options().device.empty()) {
        throw Failure(ExitCode::BadUsage, "--all writes every reader present; leave out --device");
    }
    // The file and the backup folder are checked before any reader is touched.
    const ConfigFile file = readConfigFile(options.file);
    const fs::path backups = backupFolder();

    const Console& console = session.console();
    ExitCode code = ExitCode::Success;
    Json reports = Json::array();
    for (const reader::ReaderCandidate& candidate : readersMeant(session, options.all)) {
        const ReaderReport report = writeReader(session, file, backups, candidate);
        code = worse(code, report.code);
        if (report.code != ExitCode::Success) {
            console.message(report.line);
        } else if (!session.options().json) {
            console.out << report.line << '\n' << std::flush;
        }
        reports.push_back(reportJson(report));
    }
    // Output that did not go out is never success, but it does not hide a reader's state.
    try {
        if (session.options().json) {
            printJson(console, Json{{"file", file.name},
                                    {"format", file.isProfile() ? "profile" : "raw"},
                                    {"readers", reports},
                                    {"exit_code", static_cast<int>(code)}});
        } else {
            finishOutput(console);
        }
    } catch (const Failure& failure) {
        console.message(failure.what());
        code = worse(code, failure.code());
    }
    return code;
}

} // namespace

void addWriteCommand(CommandLine& commands) {
    auto options = std::make_shared<WriteOptions>();
    CLI::App& command =
        commands.add("write", "Write a file to the reader (or --all), verified, backed up first",
                     [options](Session& session) { return write(session, *options); });
    command.add_option("FILE", options->file, "A profile or a raw image")->required();
    command.add_flag("--all", options->all, "Write every reader present, one after another");
}

} // namespace cli
