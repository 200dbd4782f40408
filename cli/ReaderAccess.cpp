#include "cli/ReaderAccess.h"

#include "cli/Descriptions.h"
#include "cli/Failure.h"
#include "cli/ProgressBar.h"
#include "cli/ReaderPacer.h"
#include "reader/ReaderBlockCommands.h"
#include "reader/ReaderConnection.h"
#include "transfer/Transfer.h"

#include <algorithm>

namespace cli {

std::vector<reader::ReaderCandidate> presentReaders(Session& session) {
    session.loadHidLibrary();
    return reader::ListReaders();
}

reader::ReaderCandidate chooseReader(Session& session) {
    const auto readers = presentReaders(session);
    const std::string& device = session.options().device;
    if (!device.empty()) {
        const auto it = std::ranges::find(readers, device, &reader::ReaderCandidate::path);
        if (it == readers.end()) {
            throw Failure(ExitCode::NoReader, "no reader at " + device);
        }
        return *it;
    }
    if (readers.empty()) {
        throw Failure(ExitCode::NoReader, "no reader found; is one plugged in?");
    }
    if (readers.size() > 1) {
        std::string paths;
        for (const reader::ReaderCandidate& candidate : readers) {
            paths += "\n  " + describeReader(candidate);
        }
        throw Failure(ExitCode::BadUsage,
                      std::to_string(readers.size()) +
                          " readers are present; name one with --device PATH:" + paths);
    }
    return readers.front();
}

void withReader(Session&, const reader::ReaderCandidate& chosen,
                const std::function<void()>& work) {
    // The reader's lock belongs here, taken before the pin so that no command reaches a reader
    // that another program is talking to.
    const reader::ReaderPin pin(chosen.path);
    if (!reader::OpenReader(chosen.path)) {
        throw Failure(ExitCode::NoReader,
                      "cannot open the reader at " + chosen.path + "\n" + openAdvice());
    }
    work();
}

config::ConfigParameter readImage(Session& session, const reader::ReaderCandidate& chosen) {
    reader::ReaderBlockCommands commands;
    ReaderPacer pacer;
    ProgressBar bar(session.console().err, session.console().errIsTerminal);
    config::ConfigParameter image{};
    const transfer::TransferOutcome outcome = transfer::loadImage(image, commands, pacer, bar);
    if (!outcome.succeeded()) {
        throw Failure(ExitCode::Unchanged, "cannot read " + describeReader(chosen) + ": " +
                                               describeFailure(*outcome.failure));
    }
    return image;
}

std::string openAdvice() {
#ifdef _WIN32
    // Any user may open a reader on Windows; what stands in the way is another program.
    return "Another program may be using it. Close that program, or unplug the reader and plug "
           "it in again.";
#else
    return "The user may not be allowed to open it. The udev rule 70-veltrane-reader.rules "
           "(installed with the package) lets the user at the seat open a reader; once it is "
           "installed, unplug the reader and plug it in again, or run: "
           "sudo udevadm control --reload-rules && sudo udevadm trigger";
#endif
}

} // namespace cli
