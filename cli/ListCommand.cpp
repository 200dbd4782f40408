// veltranectl list: every reader present, and whether it can be opened; when not, why and what
// to do. Readers are opened and closed at once, without their lock and without a command, so a
// program that is writing to one is not disturbed; other devices are never opened.

#include "cli/CommandLine.h"
#include "cli/Descriptions.h"
#include "cli/Json.h"
#include "cli/ReaderAccess.h"
#include "reader/ReaderConnection.h"

#include <vector>

namespace cli {

namespace {

// One reader as found, with how opening it went.
struct ListedReader {
    reader::ReaderCandidate candidate;
    reader::OpenResult opened;
};

// The JSON "problem" name for why a reader could not be opened; Failed, and any value outside the
// listed cases, give "failed".
const char* statusKey(reader::OpenStatus status) {
    switch (status) {
    case reader::OpenStatus::Opened:
        return "opened";
    case reader::OpenStatus::PermissionDenied:
        return "permission_denied";
    case reader::OpenStatus::Busy:
        return "busy";
    case reader::OpenStatus::Gone:
        return "gone";
    case reader::OpenStatus::NotConfirmed:
        return "not_confirmed";
    case reader::OpenStatus::Failed:
        break;
    }
    return "failed";
}

void printText(const Console& console, const std::vector<ListedReader>& readers) {
    for (const ListedReader& listed : readers) {
        const reader::ReaderCandidate& candidate = listed.candidate;
        console.out << candidate.path << "  " << hexDigits(candidate.vendorId, 4) << ':'
                    << hexDigits(candidate.productId, 4) << "  manufacturer "
                    << quotedDeviceText(candidate.manufacturer) << "  product "
                    << quotedDeviceText(candidate.product) << "  serial "
                    << quotedDeviceText(candidate.serialNumber) << "  ";
        // A reader that can be opened gets one line. One that cannot gets its problem on that line
        // and the advice on an indented second line.
        if (listed.opened.opened()) {
            console.out << "can be opened\n";
        } else {
            console.out << "cannot be opened: " << openProblem(listed.opened) << "\n    "
                        << openAdvice(listed.opened.status) << '\n';
        }
    }
    finishOutput(console);
}

Json listJson(const std::vector<ListedReader>& readers) {
    Json list = Json::array();
    for (const ListedReader& listed : readers) {
        Json entry = readerJson(listed.candidate);
        entry["can_be_opened"] = listed.opened.opened();
        // The problem fields appear only for readers that cannot be opened, so an entry whose
        // "can_be_opened" is true carries only the reader's identity.
        if (!listed.opened.opened()) {
            entry["problem"] = statusKey(listed.opened.status);
            entry["message"] = openProblem(listed.opened);
            entry["advice"] = openAdvice(listed.opened.status);
        }
        list.push_back(entry);
    }
    return Json{{"readers", list}};
}

ExitCode list(Session& session) {
    std::vector<ListedReader> readers;
    for (reader::ReaderCandidate& candidate : presentReaders(session)) {
        // Each reader is closed again right after the attempt, before the next is tried; only the
        // OpenResult is kept.
        const reader::OpenResult opened = reader::TryOpenReader(candidate.path);
        reader::CloseReader();
        // The candidate is moved out of the list presentReaders returned, which is not used again.
        readers.push_back({std::move(candidate), opened});
    }

    // The list is printed even when empty, so JSON output always holds a "readers" array; the
    // message below goes to stderr.
    if (session.options().json) {
        printJson(session.console(), listJson(readers));
    } else {
        printText(session.console(), readers);
    }
    // Two cases give NoReader: no reader present, or readers present of which none can be opened.
    // A single reader that can be opened, among any number, makes the run succeed.
    if (readers.empty()) {
        session.console().message(NoReaderFound);
        return ExitCode::NoReader;
    }
    if (std::ranges::none_of(readers, [](const ListedReader& r) { return r.opened.opened(); })) {
        session.console().message("no reader can be opened");
        return ExitCode::NoReader;
    }
    return ExitCode::Success;
}

} // namespace

// The command takes no options of its own.
void addListCommand(CommandLine& commands) {
    commands.add("list", "List the readers present and whether each can be opened",
                 [](Session& session) { return list(session); });
}

} // namespace cli
