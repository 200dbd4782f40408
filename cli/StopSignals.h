#pragma once

// What veltranectl does when it is asked to stop: SIGINT, SIGTERM and SIGHUP (a dropped ssh
// session), and on Windows Ctrl+C, Ctrl+Break and the console being closed.
//
// Outside the two kinds of section below, it stops at once, as any program does: nothing it
// holds then needs more than the system's own clean-up.
// - While a file is being put in place (DeferredStop), the stop waits until the file is in
//   place or removed, and then happens as it would have: no temporary file is left behind.
// - While a reader is being written (HeldStop), the stop is only noted: the write goes on until
//   it is verified, or the restore is verified or has failed, and the program then finishes as
//   usual and says how the reader was left. A second SIGINT (Ctrl+C) ends it at once, with
//   exit 5, after saying the reader is not restored and what puts it back.
//       HeldStop hold(notRestoredLine, notRestoredJson);
//       ... erase, write, read back, restore ...
//       if (const auto stop = hold.release()) { ... say how it ended, go no further ... }

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace cli {

// Installs the handlers, and ignores SIGPIPE so that a closed pipe shows as a failed write
// instead of ending the program. Called once, at start.
void installStopHandlers();

// While one lives, a stop waits; when the last one ends, a stop asked meanwhile happens then.
// Any thread may hold one.
class DeferredStop {
public:
    DeferredStop();
    ~DeferredStop();
    DeferredStop(const DeferredStop&) = delete;
    DeferredStop& operator=(const DeferredStop&) = delete;
};

// Until released, a stop is only noted, for the holder to act on. Several may live at once, in
// threads of their own, one for each reader being written: a stop noted while any lives is
// noted for every one of them, and happens for none until the last is released.
class HeldStop {
public:
    // abortMessage is said on stderr (as one "veltranectl: " line), and abortOutput printed on
    // stdout, if a second SIGINT ends the program meanwhile: every live hold's message in turn,
    // and one hold's output, so that stdout holds one document (--json's) however many live.
    HeldStop(std::string_view abortMessage, std::string_view abortOutput);
    // Releases the hold, should release() not have been called.
    ~HeldStop();
    HeldStop(const HeldStop&) = delete;
    HeldStop& operator=(const HeldStop&) = delete;

    // Ends the hold: from now on a stop happens at once. Returns the stop asked while it lasted,
    // by its name ("SIGTERM", "Ctrl+C"), or none.
    std::optional<std::string> release();

private:
    std::optional<std::size_t> slot_; // where its texts are kept
    bool holding_ = true;
    std::optional<int> asked_;
};

// Whether a stop was noted and has not happened yet: a writer that has not begun to change its
// reader then leaves it alone.
bool stopNoted();

} // namespace cli
