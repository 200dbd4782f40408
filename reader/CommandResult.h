#pragma once

namespace reader {

// How one command to the reader ended. Every caller has to look at it.
enum class [[nodiscard]] CommandResult{
    Ok,           // sent and its reply read; for erase, write and read, also carried out
    NotSent,      // no reader, or the one retry after a failed send failed too
    ReplyNotRead, // sent, but its reply could not be read in full: it may have been carried out
    Refused,      // the reply's status is not "0" (erase, write and read only)
};

} // namespace reader
