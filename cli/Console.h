#pragma once

#include <ostream>
#include <string_view>

namespace cli {

// Where the program speaks: results on out (stdout), messages and the progress bar on err
// (stderr). Tests give string streams.
struct Console {
    std::ostream& out;
    std::ostream& err;
    bool outIsTerminal = false;
    bool errIsTerminal = false;

    // Each line of text on err, prefixed "veltranectl: ".
    void message(std::string_view text) const;
};

// Flushes stdout; throws Failure (BadUsage) when what was written there did not all go out
// (a full disk, a closed pipe), so that a lost result is never reported as success.
void finishOutput(const Console& console);

// The process's own stdout and stderr, stdout switched to binary where the platform translates
// line ends, so that a raw image goes out byte for byte. Called first of all: it opens any of
// descriptors 0, 1 and 2 that is closed on /dev/null, so that no file the program opens later
// takes its place and gets what is meant for it; a stdout that was closed then fails as a
// closed one would.
Console processConsole();

} // namespace cli
