#pragma once

#include "cli/Console.h"
#include "reader/HidLibrary.h"
#include "reader/ReaderLock.h"

#include <chrono>

#include <string>
#include <vector>

namespace cli {

// The whole program: parses the command line (args[0] is the program's name), runs the command
// it names and returns the exit code (cli::ExitCode). Failures are reported on the console's
// stderr, and with --json also as {"exit_code": N, "error": "..."} on its stdout. Readers are
// reached through the HID library in hidLibraryFile, loaded only when a command needs one; a
// reader that another program holds is waited for up to lockWait.
int run(const std::vector<std::string>& args, Console& console,
        const std::string& hidLibraryFile = reader::HidLibraryFile,
        std::chrono::milliseconds lockWait = reader::ReaderLockWait);

} // namespace cli
