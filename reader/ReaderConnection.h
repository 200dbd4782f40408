#pragma once

// Finding and opening the reader, the same on every platform (over reader/HidLink.h).
//
// Finding is split from opening, so that a caller can choose one reader and take a lock on
// its path before any command reaches it:
//     ListReaders() -> choose a path -> lock it -> ReaderPin pin(path) -> commands -> ~ReaderPin
// The window pins nothing: its commands reach the first reader that can be opened.

#include "reader/HidLink.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace reader {

// The present readers, in enumeration order, none of them opened.
std::vector<ReaderCandidate> ListReaders();

// Opens the present reader at path, after closing any open one; false when no present reader
// has that path, or it cannot be opened, or it does not confirm its identity once open.
bool OpenReader(const std::string& path);

// Opens the first present reader that can be opened and confirms its identity. Called only
// while no reader is open; with none usable, none stays open.
void FindReader();

// Closes the reader if one is open; with nothing open it does nothing.
void CloseReader();

bool ReaderIsOpen();

// How the command exchange connects when it finds no reader open: FindReader, or, while a path
// is pinned, OpenReader of that path only, so that it never reaches another reader.
void ConnectReader();

// Pins the exchange to one path, or lets it find any reader again; either closes the open
// reader, so that the next command connects by the new rule.
void PinReader(std::string path);
void UnpinReader();
std::optional<std::string> PinnedReader();

// Pins a path for as long as it lives; closes the reader when it ends, so that nothing is left
// open once the caller lets go of the path's lock.
class ReaderPin {
public:
    explicit ReaderPin(std::string path) { PinReader(std::move(path)); }
    ~ReaderPin() { UnpinReader(); }
    ReaderPin(const ReaderPin&) = delete;
    ReaderPin& operator=(const ReaderPin&) = delete;
};

} // namespace reader
