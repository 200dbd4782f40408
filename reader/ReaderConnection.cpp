#include "reader/ReaderConnection.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>

namespace reader {

namespace {

// What a live session holds.
struct Hold {
    std::chrono::milliseconds wait{};
    std::function<void()> waiting;
    bool closeAtEnd = true;
    std::vector<ReaderLock> locks;
    std::optional<LockRefusal> refusal;
};

// Each thread has its own connection, as it has its own open reader (HidLink.h): the window
// uses one, veltranectl's write --all one per reader.
thread_local std::optional<Hold> hold;
thread_local std::optional<ReaderIdentity> pinned;
// The window's session pins the reader that its first command reaches.
thread_local bool pinOnFirstCommand = false;
// Who the open reader is, as it was identified when it was opened.
thread_local std::optional<ReaderIdentity> openIdentity;

enum class SessionLock { NotNeeded, AlreadyHeld, Taken, Unreachable, Refused };

// Inside a session, the reader at path must be locked before it is opened. A reader that cannot
// be opened to be locked is Unreachable, and unreachable says why.
SessionLock lockForSession(const std::string& path, std::error_code& unreachable) {
    if (!hold) {
        return SessionLock::NotNeeded;
    }
    if (hold->refusal) {
        return SessionLock::Refused;
    }
    // A second lock of this process would exclude the first: reuse the one held, unless the
    // reader was unplugged under it, when it keeps no one from the reader now at the path.
    const auto held = std::ranges::find(hold->locks, path, &ReaderLock::readerPath);
    if (held != hold->locks.end()) {
        if (held->covers()) {
            return SessionLock::AlreadyHeld;
        }
        hold->locks.erase(held);
    }
    ReaderLock lock = ReaderLock::take(path, hold->wait, hold->waiting);
    if (lock.status() == LockStatus::Unreachable) {
        unreachable = lock.error();
        return SessionLock::Unreachable;
    }
    if (!lock.held()) {
        hold->refusal = LockRefusal{lock.status(), path, lock.error(), lock.where()};
        return SessionLock::Refused;
    }
    hold->locks.push_back(std::move(lock));
    return SessionLock::Taken;
}

// A reader that was locked only to be opened, and did not open, is let go at once.
void dropSessionLock(const std::string& path) {
    std::erase_if(hold->locks, [&](const ReaderLock& lock) { return lock.readerPath() == path; });
}

// A reader that could not be opened to be locked cannot be opened to be used either; why, in
// the words an open's failure has.
OpenResult unreachableReader(const std::string& path, const std::error_code& error) {
    OpenStatus status = OpenStatus::Failed;
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted) {
        status = OpenStatus::PermissionDenied;
    } else if (error == std::errc::device_or_resource_busy) {
        status = OpenStatus::Busy;
    } else if (error == std::errc::no_such_file_or_directory ||
               error == std::errc::no_such_device ||
               error == std::errc::no_such_device_or_address) {
        status = OpenStatus::Gone;
    }
    return {status, "cannot open " + path + " to lock it: " + error.message()};
}

OpenResult openCandidate(const ReaderCandidate& candidate,
                         const std::vector<ReaderCandidate>& present) {
    std::error_code unreachable;
    const SessionLock lock = lockForSession(candidate.path, unreachable);
    if (lock == SessionLock::Refused) {
        return {OpenStatus::Busy, {}};
    }
    if (lock == SessionLock::Unreachable) {
        return unreachableReader(candidate.path, unreachable);
    }
    OpenResult result = link::open(candidate.path);
    if (result.opened()) {
        openIdentity = IdentifyReader(candidate, present);
    } else if (lock == SessionLock::Taken) {
        dropSessionLock(candidate.path);
    }
    return result;
}

// The present reader that the pinned identity names, if exactly one can be told to be it.
const ReaderCandidate* findPinned(const std::vector<ReaderCandidate>& present) {
    std::vector<const ReaderCandidate*> matching;
    for (const ReaderCandidate& candidate : present) {
        if (pinned->matches(candidate)) {
            if (candidate.path == pinned->path) {
                return &candidate;
            }
            matching.push_back(&candidate);
        }
    }
    // Elsewhere than before: only when no other reader could be the one.
    return matching.size() == 1 ? matching.front() : nullptr;
}

void connectPinned() {
    const std::vector<ReaderCandidate> present = ListReaders();
    if (const ReaderCandidate* found = findPinned(present)) {
        if (openCandidate(*found, present).opened()) {
            pinned->path = found->path;
        }
    }
}

} // namespace

std::vector<ReaderCandidate> ListReaders() {
    return link::listCandidates();
}

OpenResult TryOpenReader(const std::string& path) {
    CloseReader();
    // Only a path listed with a reader identity is opened, whatever the caller was given.
    const std::vector<ReaderCandidate> present = ListReaders();
    const auto found = std::ranges::find(present, path, &ReaderCandidate::path);
    if (found == present.end()) {
        return {OpenStatus::Gone, {}};
    }
    return openCandidate(*found, present);
}

bool OpenReader(const std::string& path) {
    return TryOpenReader(path).opened();
}

void FindReader() {
    // Outside a session nothing is locked or pinned: the platform's own search, which on Windows
    // goes once through every interface, opening each in turn. Its reader is not identified, so
    // a session that finds it open closes it and searches again under its locks.
    if (!hold) {
        CloseReader();
        link::openFirst();
        return;
    }
    const std::vector<ReaderCandidate> present = ListReaders();
    for (const ReaderCandidate& candidate : present) {
        const OpenResult result = openCandidate(candidate, present);
        if (result.opened() || hold->refusal) {
            return;
        }
    }
}

void CloseReader() {
    link::close();
    openIdentity.reset();
}

bool ReaderIsOpen() {
    return link::isOpen();
}

void ConnectReader() {
    if (hold && hold->refusal) {
        return;
    }
    if (pinned) {
        connectPinned();
    } else {
        FindReader();
    }
}

void ReconnectReader() {
    CloseReader();
    ConnectReader();
}

bool ReaderIdentity::matches(const ReaderCandidate& candidate) const {
    return serialNumber.empty() ? candidate.path == path : candidate.serialNumber == serialNumber;
}

ReaderIdentity IdentifyReader(const ReaderCandidate& reader,
                              const std::vector<ReaderCandidate>& present) {
    // A serial number that two present readers report tells neither apart.
    const bool shared = std::ranges::any_of(present, [&](const ReaderCandidate& other) {
        return other.path != reader.path && other.serialNumber == reader.serialNumber;
    });
    if (reader.serialNumber.empty() || shared) {
        return {reader.path, {}};
    }
    return {reader.path, reader.serialNumber};
}

void PinReader(std::string path) {
    CloseReader();
    pinned = ReaderIdentity{std::move(path), {}};
}

void PinReader(const ReaderCandidate& reader) {
    CloseReader();
    pinned = IdentifyReader(reader, ListReaders());
}

void UnpinReader() {
    CloseReader();
    pinned.reset();
}

std::optional<std::string> PinnedReader() {
    return pinned ? std::optional(pinned->path) : std::nullopt;
}

std::optional<ReaderIdentity> PinnedIdentity() {
    return pinned;
}

void CommandReachedReader() {
    if (pinOnFirstCommand && !pinned && openIdentity && ReaderIsOpen()) {
        pinned = openIdentity;
    }
}

ReaderSession::ReaderSession() {
    if (hold) {
        throw std::logic_error("a reader session is open already");
    }
    hold = Hold{std::chrono::milliseconds::zero(), {}, false, {}, {}};
    pinned.reset();
    pinOnFirstCommand = true;
    if (ReaderIsOpen()) {
        // Kept open since an earlier session: locked before this session's first command.
        std::error_code unreachable;
        const SessionLock lock =
            openIdentity ? lockForSession(openIdentity->path, unreachable) : SessionLock::Refused;
        if (lock == SessionLock::Refused || lock == SessionLock::Unreachable) {
            CloseReader();
        }
    }
}

ReaderSession::ReaderSession(const ReaderCandidate& reader, std::chrono::milliseconds wait,
                             std::function<void()> waiting) {
    if (hold) {
        throw std::logic_error("a reader session is open already");
    }
    hold = Hold{wait, std::move(waiting), true, {}, {}};
    PinReader(reader);
    pinOnFirstCommand = false;
    // A reader that cannot be reached is left to the open, which says why.
    std::error_code unreachable;
    static_cast<void>(lockForSession(reader.path, unreachable));
}

ReaderSession::~ReaderSession() {
    if (hold->closeAtEnd) {
        CloseReader();
    }
    pinned.reset();
    pinOnFirstCommand = false;
    hold.reset(); // lets go of the locks, after the reader is closed
}

std::optional<LockRefusal> ReaderSession::refusal() const {
    return hold->refusal;
}

} // namespace reader
