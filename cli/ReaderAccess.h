#pragma once

// How a command reaches a reader: choose it, open it, keep every command on it, and read it.
//     const auto chosen = chooseReader(session);
//     withReader(session, chosen, [&] { image = readImage(session, chosen); });

#include "cli/Session.h"
#include "config/ConfigParameter.h"
#include "reader/HidLink.h"
#include "transfer/Transfer.h"

#include <functional>
#include <string>
#include <vector>

namespace cli {

// What a command that needs a reader says when none is present.
inline constexpr const char* NoReaderFound = "no reader found; is one plugged in?";

// The readers present, none of them opened; loads the HID library first.
std::vector<reader::ReaderCandidate> presentReaders(Session& session);

// The same, but throws Failure (NoReader) when there is none.
std::vector<reader::ReaderCandidate> requireReaders(Session& session);

// The one reader a command means: the one --device names, by its path or else by its serial
// number, or else the only one present. Throws Failure: NoReader when there is none (or none
// with that path or serial, listing those present), BadUsage when several are present and
// --device names none of them, or when several have the serial it names.
reader::ReaderCandidate chooseReader(Session& session);

// Runs work holding the chosen reader: its lock is taken (waiting up to the session's wait, and
// saying so once on stderr), the exchange is pinned to it, and it is opened; the reader is
// closed and its lock let go when work ends, however it ends. Throws Failure before any command
// is sent: Unchanged when the lock cannot be had, NoReader when the reader cannot be opened.
void withReader(Session& session, const reader::ReaderCandidate& chosen,
                const std::function<void()>& work);

// Inside withReader: the reader's whole image, with the progress bar on a terminal. Throws
// Failure (Unchanged) naming the command that failed.
config::ConfigParameter readImage(Session& session, const reader::ReaderCandidate& chosen);

// The same, paced by pacer, so that commands sent after it keep the reader's gap from its end.
config::ConfigParameter readImage(Session& session, const reader::ReaderCandidate& chosen,
                                  transfer::Pacer& pacer);

// Why a reader could not be opened, in a few words, with what the system said:
// "permission denied (Failed to open ...)".
std::string openProblem(const reader::OpenResult& result);

// What to do about a reader that is present but could not be opened for that reason.
std::string openAdvice(reader::OpenStatus status);

} // namespace cli
