// veltranectl write FILE [--all]: a profile or a raw image into one reader, or into every reader
// present, one after another. For each reader: take its lock, read it and keep what was read as
// a backup, then write the target, read it back and compare; retry once, and put the backup
// back if that fails too. Each reader's end is reported in one line. A stop asked from the erase
// on waits until the reader is verified or restored, or the restore has failed; then the
// program says how it was left and writes no further reader.

#include "cli/Backups.h"
#include "cli/CommandLine.h"
#include "cli/ConfigFile.h"
#include "cli/Descriptions.h"
#include "cli/Failure.h"
#include "cli/Json.h"
#include "cli/ProgressBar.h"
#include "cli/ReaderAccess.h"
#include "cli/StopSignals.h"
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
    std::optional<std::string> stop; // asked during its write: "SIGTERM"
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
        // Commands were sent, so only the read-back says that it holds its previous image.
        report.code = ExitCode::Restored;
        report.state = "unchanged";
        report.line = who + ": the write failed (" + attemptsText(outcome.attempts) +
                      "); unchanged, verified: it still holds its previous image";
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
    // What is said should a second interrupt end the program in the middle of the write.
    ReaderReport abandoned = report;
    reportNotRestored(abandoned, "the write was stopped by a second interrupt", report.reader.path);
    HeldStop hold(abandoned.line,
                  session.options().json
                      ? jsonText(Json{{"exit_code", static_cast<int>(abandoned.code)},
                                      {"error", abandoned.line}})
                      : std::string());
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
    report.stop = hold.release();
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

// How a reader was left, in a few words, for the line that says the program stopped as asked.
std::string shortOutcome(const ReaderReport& report) {
    if (report.code == ExitCode::NotRestored) {
        return "NOT RESTORED; its backup is " + report.backup->string() +
               "; to put it back: " + *report.retry;
    }
    if (report.state == "restored") {
        return "restored to its previous image and verified";
    }
    if (report.state == "unchanged") {
        return "unchanged, verified";
    }
    return report.state == "up_to_date" ? "already up to date" : "written and verified";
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
    std::optional<std::string> stop;
    const std::vector<reader::ReaderCandidate> readers = readersMeant(session, options.all);
    for (auto candidate = readers.begin(); candidate != readers.end() && !stop; ++candidate) {
        const ReaderReport report = writeReader(session, file, backups, *candidate);
        code = worse(code, report.code);
        if (report.code != ExitCode::Success) {
            console.message(report.line);
        } else if (!session.options().json) {
            console.out << report.line << '\n' << std::flush;
        }
        reports.push_back(reportJson(report));
        if ((stop = report.stop)) {
            const auto left = readers.end() - candidate - 1;
            console.message(*stop + ": stopped once the write ended: " +
                            describeReader(report.reader) + ": " + shortOutcome(report) +
                            (left > 0 ? "; " + std::to_string(left) + " more not written" : ""));
        }
    }
    // The readers are as their lines say whether the report went out or not: the exit status
    // stays theirs.
    try {
        if (session.options().json) {
            Json result{{"file", file.name},
                        {"format", file.isProfile() ? "profile" : "raw"},
                        {"readers", reports},
                        {"exit_code", static_cast<int>(code)}};
            if (stop) {
                result["stopped_by"] = *stop;
            }
            printJson(console, result);
        } else {
            finishOutput(console);
        }
    } catch (const Failure& failure) {
        console.message("the report could not be printed: " + std::string(failure.what()));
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
