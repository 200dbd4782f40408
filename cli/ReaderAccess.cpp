/*
 * Finds the readers present through the session's HID library, picks the one a command means,
 * holds its lock and opens it around the command's work, and reads its whole image with a progress
 * bar. Commands call these in order: chooseReader, then withReader, then readImage inside
 * withReader's work. Every failure becomes a Failure carrying an exit code: NoReader when a reader
 * is absent or cannot be opened, BadUsage when the choice is ambiguous, and Unchanged when the
 * lock is refused or the read fails. openProblem and openAdvice turn an OpenResult into the lines
 * of that message.
 */
#include "cli/ReaderAccess.h"

#include "cli/Descriptions.h"
#include "cli/Failure.h"
#include "cli/ProgressBar.h"
#include "form/GapPacer.h"
#include "reader/ReaderBlockCommands.h"
#include "reader/ReaderConnection.h"
#include "reader/WideText.h"
#include "transfer/Transfer.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace cli {

namespace {

// Where the package installs the rule that lets the user at the seat open a reader.
constexpr const char* UdevRule = "/usr/lib/udev/rules.d/70-veltrane-reader.rules";

// Whole seconds read as seconds and anything else as milliseconds: 3000 gives "3 s", 1500 gives
// "1500 ms", and 0 gives "0 s".
std::string durationText(std::chrono::milliseconds duration) {
    if (duration.count() % 1000 == 0) {
        return std::to_string(duration.count() / 1000) + " s";
    }
    return std::to_string(duration.count()) + " ms";
}

// A Busy refusal names the wait only when there was one, since a zero wait means the lock was
// tried once. Any other status names the place that failed and the system's message.
std::string lockProblem(const reader::LockRefusal& refusal, const reader::ReaderCandidate& chosen,
                        std::chrono::milliseconds wait) {
    if (refusal.status == reader::LockStatus::Busy) {
        return describeReader(chosen) + " is busy: another program is using it" +
               (wait.count() > 0 ? " and did not let go within " + durationText(wait) : "");
    }
    return "cannot lock " + describeReader(chosen) + ": " + refusal.where + ": " +
           refusal.error.message();
}

} // namespace

// Listing needs the library, so a library that cannot be loaded throws NoReader before any reader
// is looked for. Later calls in the same session load nothing again.
std::vector<reader::ReaderCandidate> presentReaders(Session& session) {
    session.loadHidLibrary();
    return reader::ListReaders();
}

std::vector<reader::ReaderCandidate> requireReaders(Session& session) {
    std::vector<reader::ReaderCandidate> readers = presentReaders(session);
    if (readers.empty()) {
        throw Failure(ExitCode::NoReader, NoReaderFound);
    }
    return readers;
}

namespace {

// "\n  /dev/hidraw3 (serial \"0042\")" for each reader, to follow a message.
std::string readerList(const std::vector<reader::ReaderCandidate>& readers) {
    std::string list;
    for (const reader::ReaderCandidate& candidate : readers) {
        list += "\n  " + describeReader(candidate);
    }
    return list;
}

// The present reader that --device names: by its path, else by its serial number, since a
// path changes when the reader is plugged in again.
reader::ReaderCandidate readerNamed(Session& session, const std::string& device) {
    const auto readers = presentReaders(session);
    // An exact path wins before any serial is tried, so a path that also looks like a serial still
    // means that one reader.
    const auto atPath = std::ranges::find(readers, device, &reader::ReaderCandidate::path);
    if (atPath != readers.end()) {
        return *atPath;
    }
    std::vector<reader::ReaderCandidate> withSerial;
    // Readers without a serial never match, and the wide serial is compared as UTF-8 against the
    // text given to --device.
    std::ranges::copy_if(readers, std::back_inserter(withSerial),
                         [&](const reader::ReaderCandidate& candidate) {
                             return !candidate.serialNumber.empty() &&
                                    reader::toUtf8(candidate.serialNumber) == device;
                         });
    // A serial shared by several readers cannot pick one, so the message lists only those readers
    // and asks for a path instead.
    if (withSerial.size() > 1) {
        throw Failure(ExitCode::BadUsage,
                      std::to_string(withSerial.size()) + " readers have the serial " + device +
                          "; name one by its path with --device PATH:" + readerList(withSerial));
    }
    // The message lists every reader present, so that the user can choose a right path or serial.
    if (withSerial.empty()) {
        throw Failure(ExitCode::NoReader,
                      "no reader at " + device + " nor with that serial; " +
                          (readers.empty() ? std::string("no reader is present")
                                           : "the readers present:" + readerList(readers)));
    }
    return withSerial.front();
}

} // namespace

reader::ReaderCandidate chooseReader(Session& session) {
    const std::string& device = session.options().device;
    if (!device.empty()) {
        return readerNamed(session, device);
    }
    // Without --device, zero readers throws NoReader (via requireReaders) and more than one throws
    // BadUsage; only a single reader is taken on its own.
    const auto readers = requireReaders(session);
    if (readers.size() > 1) {
        throw Failure(ExitCode::BadUsage, std::to_string(readers.size()) +
                                              " readers are present; name one with --device "
                                              "PATH or SERIAL:" +
                                              readerList(readers));
    }
    return readers.front();
}

void withReader(Session& session, const reader::ReaderCandidate& chosen,
                const std::function<void()>& work) {
    // The lock is held for as long as hold lives, which spans the open and work() and ends on a
    // return or a throw. The callback tells the user why the command pauses while the lock is
    // awaited.
    const reader::ReaderSession hold(chosen, session.lockWait(), [&] {
        session.console().message("waiting for " + describeReader(chosen) +
                                  ", which another program is using (up to " +
                                  durationText(session.lockWait()) + ")");
    });
    // The refusal is checked before the open, so a reader another program holds is never opened or
    // sent anything.
    if (const std::optional<reader::LockRefusal> refusal = hold.refusal()) {
        throw Failure(ExitCode::Unchanged, lockProblem(*refusal, chosen, session.lockWait()) +
                                               "; nothing was sent to it");
    }
    const reader::OpenResult opened = reader::TryOpenReader(chosen.path);
    if (!opened.opened()) {
        throw Failure(ExitCode::NoReader, "cannot open the reader at " + chosen.path + "\n" +
                                              openProblem(opened) + "\n" +
                                              openAdvice(opened.status));
    }
    // Failures thrown by work pass straight out to the caller unchanged.
    work();
}

config::ConfigParameter readImage(Session& session, const reader::ReaderCandidate& chosen) {
    // Each call makes a fresh GapPacer. The overload below lets a caller share one pacer with the
    // commands it sends afterwards.
    form::GapPacer pacer;
    return readImage(session, chosen, pacer);
}

config::ConfigParameter readImage(Session& session, const reader::ReaderCandidate& chosen,
                                  transfer::Pacer& pacer) {
    reader::ReaderBlockCommands commands;
    // The bar observes the load and draws only when the session shows progress: on a terminal,
    // unless progress was hidden.
    ProgressBar bar(session.console().err, session.showsProgress());
    config::ConfigParameter image{};
    // The image starts zeroed and is filled by the load. On failure it is thrown away, so the
    // caller never receives a partial image.
    const transfer::TransferOutcome outcome = transfer::loadImage(image, commands, pacer, bar);
    if (!outcome.succeeded()) {
        throw Failure(ExitCode::Unchanged, "cannot read " + describeReader(chosen) + ": " +
                                               describeFailure(*outcome.failure));
    }
    return image;
}

// Opened returns "opened" with no message. Any other status gets the system's message in
// parentheses when it gave one, such as "busy: another program holds it (...)".
std::string openProblem(const reader::OpenResult& result) {
    std::string problem;
    switch (result.status) {
    case reader::OpenStatus::Opened:
        return "opened";
    case reader::OpenStatus::PermissionDenied:
        problem = "permission denied";
        break;
    case reader::OpenStatus::Busy:
        problem = "busy: another program holds it";
        break;
    case reader::OpenStatus::Gone:
        problem = "gone: it is no longer present";
        break;
    case reader::OpenStatus::NotConfirmed:
        problem = "not confirmed: once open, it does not report a reader's identity";
        break;
    case reader::OpenStatus::Failed:
        problem = "the open failed";
        break;
    }
    return result.message.empty() ? problem : problem + " (" + result.message + ")";
}

std::string openAdvice(reader::OpenStatus status) {
    // Busy, Gone and NotConfirmed each have their own advice. PermissionDenied and Failed fall
    // through to the platform's advice below.
    switch (status) {
    case reader::OpenStatus::Opened:
        return {};
    case reader::OpenStatus::Busy:
        return "Close the program that holds it, then try again.";
    case reader::OpenStatus::Gone:
        return "Plug it in again, then try again.";
    case reader::OpenStatus::NotConfirmed:
        return "It is left alone: it may not be a card reader after all.";
    case reader::OpenStatus::PermissionDenied:
    case reader::OpenStatus::Failed:
        break;
    }
#ifdef _WIN32
    // Any user may open a reader on Windows; what stands in the way is another program.
    return "Another program may be using it. Close that program, or unplug the reader and plug "
           "it in again.";
#else
    // The rule path comes from UdevRule. The advice says how to reload the rules and apply them to
    // a reader that is already plugged in.
    const std::string rule =
        std::string("the udev rule ") + UdevRule +
        ", which comes with the package, lets the user at the seat open a reader. Once it is "
        "installed, run \"sudo udevadm control --reload-rules\", then unplug the reader and plug "
        "it in again; or run \"sudo udevadm trigger\".";
    // An open that failed for a reason the system did not name may still lack the permission.
    return (status == reader::OpenStatus::PermissionDenied ? "This user may not open it: "
                                                           : "If this user may not open it: ") +
           rule;
#endif
}

} // namespace cli
