// veltranectl write FILE [--all]: a profile or a raw image into one reader, or into every reader
// present. For each reader: take its lock, read it and keep what was read as a backup, then
// write the target, read it back and compare; retry once, and put the backup back if that fails
// too. Each reader's end is reported in one line. A stop asked from the erase on waits until the
// reader is verified or restored, or the restore has failed; then the program says how it was
// left. With --all every reader is written at the same time, each in a
// thread of its own; a stop held for one is held for all that are being written, and a reader
// whose write has not begun is then left alone. With --check, each reader is only read under its
// lock, and what the write would change is listed: no erase, no write, no backup.

#include "cli/Backups.h"
#include "cli/CommandLine.h"
#include "cli/Comparison.h"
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
#include <thread>
#include <vector>

namespace cli {

namespace {

namespace fs = std::filesystem;

struct WriteOptions {
    std::string file;
    bool all = false;
    bool raw = false;
    bool check = false; // only say what a write would change
};

// How one reader ended.
struct ReaderReport {
    reader::ReaderCandidate reader;
    ExitCode code = ExitCode::Success;
    std::string state; // for --json: verified, up_to_date, restored, not_restored, unchanged,
                       // not_opened; a check's up_to_date or would_change
    std::string line;
    std::optional<Differences> changes; // a check's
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

// The command that writes the backup back into the reader at path. --raw, since the reader's
// texts may read like a profile.
std::string retryCommand(const std::string& path, const fs::path& backup) {
    return "veltranectl --device " + shellWord(path) + " write --raw " + shellWord(backup.string());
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
    // One pacer from the first read to the last: the erase keeps the reader's gap after the read.
    form::GapPacer pacer;
    const config::ConfigParameter current = readImage(session, report.reader, pacer);
    try {
        report.backup = saveBackup(backups, report.reader, current);
    } catch (const std::system_error& error) {
        throw Failure(ExitCode::Unchanged, "cannot keep a backup of " +
                                               describeReader(report.reader) + ": " + error.what() +
                                               "; nothing was written to it");
    }
    const config::ConfigParameter target = targetImage(file, current);
    // Readers written at once: one whose write has not begun when a stop is asked is left alone.
    if (stopNoted()) {
        throw Failure(ExitCode::Unchanged, describeReader(report.reader) +
                                               ": not written, as the program was asked to stop; "
                                               "nothing was sent to it");
    }

    reader::ReaderBlockCommands commands;
    ProgressBar bar(session.console().err, session.showsProgress());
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

// "3 settings", "1 setting and 2 other bytes"
std::string changesCount(const Differences& changes) {
    const auto counted = [](std::size_t count, const std::string& what) {
        return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
    };
    std::string text = counted(changes.settings.size(), "setting");
    if (!changes.bytes.empty()) {
        text += " and " + counted(changes.bytes.size(), "other byte");
    }
    return text;
}

// Inside withReader, for --check: the read, and what writing the file over it would change.
void checkHeldReader(Session& session, const ConfigFile& file, ReaderReport& report) {
    const config::ConfigParameter current = readImage(session, report.reader);
    report.changes = compareImages(current, targetImage(file, current));
    const std::string who = describeReader(report.reader);
    if (report.changes->none()) {
        report.state = "up_to_date";
        report.line = who + ": already up to date";
        return;
    }
    report.code = ExitCode::Differ;
    report.state = "would_change";
    report.line = who + ": would change " + changesCount(*report.changes);
}

ReaderReport writeReader(Session& session, const ConfigFile& file, const fs::path& backups,
                         bool check, const reader::ReaderCandidate& candidate) {
    ReaderReport report;
    report.reader = candidate;
    try {
        withReader(session, candidate, [&] {
            if (check) {
                checkHeldReader(session, file, report);
            } else {
                writeHeldReader(session, file, backups, report);
            }
        });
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

// What a check found, before and after as a profile holds them; a byte by its offset.
Json changesJson(const Differences& changes) {
    Json list = Json::array();
    for (const SettingDifference& setting : changes.settings) {
        list.push_back(settingDifferenceJson(setting, "before", "after"));
    }
    for (const ByteDifference& byte : changes.bytes) {
        list.push_back({{"offset", byte.offset}, {"before", byte.a}, {"after", byte.b}});
    }
    return list;
}

// Whether the reader was written (a not-restored one partly, or perhaps), or for a check would be.
bool changed(const ReaderReport& report) {
    return report.state == "verified" || report.state == "not_restored" ||
           report.state == "would_change";
}

Json reportJson(const ReaderReport& report, bool check) {
    Json json{{"reader", readerJson(report.reader)},
              {"state", report.state},
              {"exit_code", static_cast<int>(report.code)},
              {"message", report.line},
              {"backup", report.backup ? Json(report.backup->string()) : Json(nullptr)},
              {"retry", report.retry ? Json(*report.retry) : Json(nullptr)},
              {"attempts", attemptsJson(report.attempts)},
              {"changed", changed(report)}};
    if (check) {
        json["changes"] = report.changes ? changesJson(*report.changes) : Json::array();
    }
    return json;
}

// One reader's end in the text output: a failure on stderr, anything else on stdout, a check's
// changes after its line.
void printReport(const Console& console, bool json, const ReaderReport& report) {
    if (report.code != ExitCode::Success && report.code != ExitCode::Differ) {
        console.message(report.line);
        return;
    }
    if (json) {
        return;
    }
    console.out << report.line << '\n';
    if (report.changes) {
        for (const std::string& line : differenceLines(*report.changes)) {
            console.out << "  " << line << '\n';
        }
    }
    console.out << std::flush;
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
    const ConfigFile file =
        readConfigFile(options.file, options.raw ? FileReading::RawImage : FileReading::ByContent);
    // A check keeps no backup.
    const fs::path backups = options.check ? fs::path() : backupFolder();

    const Console& console = session.console();
    ExitCode code = ExitCode::Success;
    Json reports = Json::array();
    std::optional<std::string> stop;
    const std::vector<reader::ReaderCandidate> readers = readersMeant(session, options.all);
    // Several readers are written at once, each from a thread of its own with its own lock,
    // connection and pacing; their ends are reported in reader order, each once it and those
    // before it have ended.
    std::vector<ReaderReport> ended(readers.size());
    std::vector<std::jthread> writers;
    if (readers.size() > 1) {
        session.hideProgress();
        for (std::size_t i = 0; i < readers.size(); ++i) {
            writers.emplace_back([&, i] {
                ended[i] = writeReader(session, file, backups, options.check, readers[i]);
            });
        }
    }
    for (std::size_t i = 0; i < readers.size(); ++i) {
        if (writers.empty()) {
            ended[i] = writeReader(session, file, backups, options.check, readers[i]);
        } else {
            writers[i].join();
        }
        const ReaderReport& report = ended[i];
        code = worse(code, report.code);
        printReport(console, session.options().json, report);
        reports.push_back(reportJson(report, options.check));
        if (report.stop) {
            stop = report.stop;
            console.message(*report.stop + ": stopped once the write ended: " +
                            describeReader(report.reader) + ": " + shortOutcome(report));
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
    command.add_flag("--all", options->all, "Write every reader present, all at the same time");
    command.add_flag("--check", options->check,
                     "Only say what the write would change: read each reader, write nothing");
    command.add_flag("--raw", options->raw,
                     "Take FILE as a raw 512-byte image, whatever it holds (as a backup is)");
}

} // namespace cli
