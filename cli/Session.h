#pragma once

#include "cli/Console.h"
#include "reader/HidLibrary.h"

#include <optional>
#include <string>

namespace cli {

// The options that every command takes, before or after its name.
struct GlobalOptions {
    std::string device; // --device PATH: the reader meant; empty for the only one present
    bool json = false;  // --json: one JSON object on stdout instead of the text output
};

// What a command runs with: where to speak, the global options, and the HID library, loaded
// only when a command first needs a reader and held until the session ends.
class Session {
public:
    Session(Console& console, std::string hidLibraryFile)
        : console_(console)
        , hidLibraryFile_(std::move(hidLibraryFile)) {}

    Console& console() const { return console_; }
    GlobalOptions& options() { return options_; }
    const GlobalOptions& options() const { return options_; }

    // Loads the HID library unless loaded; throws Failure (NoReader) when it cannot be loaded.
    void loadHidLibrary();

private:
    Console& console_;
    GlobalOptions options_;
    std::string hidLibraryFile_;
    std::optional<reader::ScopedHidLibrary> hidLibrary_;
};

} // namespace cli
