#pragma once

#include "cli/Console.h"
#include "reader/HidLibrary.h"

#include <chrono>
#include <optional>
#include <string>

namespace cli {

// The options that every command takes, before or after its name.
struct GlobalOptions {
    std::string device; // --device PATH|SERIAL: the reader meant; empty for the only one present
    bool json = false;  // --json: one JSON object on stdout instead of the text output
};

// What a command runs with: where to speak, the global options, the HID library, loaded only
// when a command first needs a reader and held until the session ends, and how long to wait
// for a reader that another program holds.
class Session {
public:
    Session(Console& console, std::string hidLibraryFile, std::chrono::milliseconds lockWait)
        : console_(console)
        , hidLibraryFile_(std::move(hidLibraryFile))
        , lockWait_(lockWait) {}

    Console& console() const { return console_; }
    GlobalOptions& options() { return options_; }
    const GlobalOptions& options() const { return options_; }
    std::chrono::milliseconds lockWait() const { return lockWait_; }

    // Whether reading and writing a reader show the progress bar: on a terminal, unless several
    // readers are written at once, whose bars would cross.
    bool showsProgress() const { return console_.errIsTerminal && !progressHidden_; }
    void hideProgress() { progressHidden_ = true; }

    // Loads the HID library unless loaded; throws Failure (NoReader) when it cannot be loaded.
    void loadHidLibrary();

private:
    Console& console_;
    GlobalOptions options_;
    std::string hidLibraryFile_;
    std::chrono::milliseconds lockWait_;
    bool progressHidden_ = false;
    std::optional<reader::ScopedHidLibrary> hidLibrary_;
};

} // namespace cli
