#pragma once

// Finding and opening the reader, the same on every platform (over reader/HidLink.h).
//
// Finding is split from opening, so that a reader is locked (ReaderLock.h) before any command
// reaches it. A front end talks to a reader inside a ReaderSession, which locks every reader
// that it opens and keeps the exchange's reconnects on the reader it started with:
//     the window:       ReaderSession session;                 -> commands -> ~ReaderSession
//     the command line: ListReaders() -> choose one -> ReaderSession session(chosen, wait, ...)
//                       -> commands -> ~ReaderSession

#include "reader/HidLink.h"
#include "reader/ReaderLock.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace reader {

// The present readers, in enumeration order, none of them opened.
std::vector<ReaderCandidate> ListReaders();

// Opens the present reader at path, after closing any open one: false, or the reason, when no
// present reader has that path (Gone), it cannot be opened, or it does not confirm its identity
// once open. Inside a session whose lock on the path is refused, Busy; inside one, a reader that
// cannot be opened to be locked fails for that reason without a further open.
bool OpenReader(const std::string& path);
OpenResult TryOpenReader(const std::string& path);

// Opens the first present reader that can be opened and confirms its identity. Called only
// while no reader is open; with none usable, none stays open.
void FindReader();

// Closes the reader if one is open; with nothing open it does nothing.
void CloseReader();

bool ReaderIsOpen();

// How the command exchange connects when it finds no reader open: FindReader, or, while a
// reader is pinned, only that reader.
void ConnectReader();

// Closes the reader and connects again by the same rule.
void ReconnectReader();

// Who a reader is across a reconnect: its serial number when it reports one that no other
// present reader shares, otherwise its path.
struct ReaderIdentity {
    std::string path;          // where it was last found
    std::wstring serialNumber; // empty: known by its path alone

    bool matches(const ReaderCandidate& candidate) const;

    friend bool operator==(const ReaderIdentity&, const ReaderIdentity&) = default;
};

ReaderIdentity IdentifyReader(const ReaderCandidate& reader,
                              const std::vector<ReaderCandidate>& present);

// Pins the exchange to one reader, by its path or by its identity among the present readers,
// or lets it find any reader again; each closes the open reader, so that the next command
// connects by the new rule.
void PinReader(std::string path);
void PinReader(const ReaderCandidate& reader);
void UnpinReader();
// The pinned reader's path: where it was pinned, or where a reconnect found it since.
std::optional<std::string> PinnedReader();
std::optional<ReaderIdentity> PinnedIdentity();

// Pins a reader for as long as it lives; closes the reader when it ends, so that nothing is
// left open once the caller lets go of the reader's lock.
class ReaderPin {
public:
    explicit ReaderPin(std::string path) { PinReader(std::move(path)); }
    explicit ReaderPin(const ReaderCandidate& reader) { PinReader(reader); }
    ~ReaderPin() { UnpinReader(); }
    ReaderPin(const ReaderPin&) = delete;
    ReaderPin& operator=(const ReaderPin&) = delete;
};

// Called by the command exchange once a command was sent to the open reader.
void CommandReachedReader();

// Why a session talks to no reader: the lock that it could not take.
struct LockRefusal {
    LockStatus status; // Busy or Failed
    std::string readerPath;
    std::error_code error; // Failed: why
    std::string where;     // Failed: what the lock is held on (the device node, or its name)
};

// One front end's hold on a reader for the length of one transfer (the window) or one command
// (veltranectl). While it lives:
// - every reader is locked before it is opened, and an open reader is locked when the session
//   begins; a lock that cannot be had refuses the session: it closes the open reader and
//   connects to none, so every command fails as not sent, and none reaches a reader;
// - a reader unplugged under its lock is locked again when a reconnect finds it back, since
//   the lock stayed with the node that went;
// - the exchange's reconnects reach only the reader the session started with: the one it was
//   given, or else the one that its first command reached.
// It lets go of its locks when it ends. One session at a time in each thread: the connection, the
// pin and the open reader are the thread's own, so threads may each hold a session on a reader
// of their own.
class ReaderSession {
public:
    // The window's: tries each lock once. The open reader stays open when the session ends, so
    // that the next transfer uses it without a new search, as before.
    ReaderSession();

    // veltranectl's: locks reader, waiting up to wait (waiting is called once if it must wait),
    // and pins it. Every reader is closed when the session ends.
    ReaderSession(const ReaderCandidate& reader, std::chrono::milliseconds wait,
                  std::function<void()> waiting = {});

    ~ReaderSession();
    ReaderSession(const ReaderSession&) = delete;
    ReaderSession& operator=(const ReaderSession&) = delete;

    std::optional<LockRefusal> refusal() const;
};

} // namespace reader
