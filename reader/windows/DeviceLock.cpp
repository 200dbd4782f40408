// The reader lock on Windows: a mutex in the machine-wide namespace ("Global\"), named after the
// reader's device path, which every program on the machine meets whatever its user, session or
// environment.
//
// Why a named mutex and not a lock file: a machine-wide folder for lock files can be made
// first, or its files swapped between two opens, by any user, and then two programs would each
// lock a different file and both talk to the reader. A named mutex is one object for as long as
// anyone holds it open, so another user who makes the name first can keep the lock from others
// (which any user who may open the reader can do anyway, by opening it without sharing) but can
// never let two holders in at once. A mutex whose holder died is handed to the next taker, as
// flock does on POSIX. The mutex is made with an access list that lets every user wait on it
// and let go of what they took, and nothing else; only its maker may change that list.

#include "reader/DeviceLock.h"

#include "reader/windows/Win32.h"

#include <sddl.h>

#include <cstdint>
#include <mutex>
#include <set>
#include <string_view>
#include <utility>

namespace reader {

namespace {

// SYNCHRONIZE and MUTEX_MODIFY_STATE for everyone: take it, wait for it, let it go.
constexpr const wchar_t* EveryoneMayTakeIt = L"D:(A;;0x00100001;;;WD)";
constexpr DWORD Access = SYNCHRONIZE | MUTEX_MODIFY_STATE;

// Well below the MAX_PATH characters that a named object's name may have.
constexpr std::size_t LongestName = 200;

// The system lets a thread take a mutex that it owns again; the names held in this process keep
// two holders in one process apart, as two locks of one file are on POSIX.
std::mutex heldGuard;
std::set<std::string> heldNames;

std::error_code lastError() {
    return {static_cast<int>(GetLastError()), std::system_category()};
}

bool standsForItself(unsigned char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '.' ||
           byte == '-';
}

std::uint64_t fnv1a(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const unsigned char byte : text) {
        hash = (hash ^ byte) * 0x100000001b3u;
    }
    return hash;
}

std::string hex(std::uint64_t value, int digits) {
    std::string text(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4) {
        text[static_cast<std::size_t>(i)] = "0123456789abcdef"[value & 0xF];
    }
    return text;
}

std::wstring wide(const std::string& ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

// Owns the security descriptor that SDDL gives.
class SecurityDescriptor {
public:
    SecurityDescriptor() {
        ConvertStringSecurityDescriptorToSecurityDescriptorW(EveryoneMayTakeIt, SDDL_REVISION_1,
                                                             &descriptor_, nullptr);
    }
    ~SecurityDescriptor() { LocalFree(descriptor_); }
    SecurityDescriptor(const SecurityDescriptor&) = delete;
    SecurityDescriptor& operator=(const SecurityDescriptor&) = delete;

    PSECURITY_DESCRIPTOR get() const { return descriptor_; }

private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
};

} // namespace

// Device paths are the same whatever their letters' case. Lower-case letters, digits, '.' and
// '-' stand for themselves, every other byte is written as '_' and two hex digits (a name may
// hold no backslash), so that distinct paths never share a name; a long path is cut and given a
// hash of the whole.
std::string DeviceLock::lockedObject(const std::string& readerPath) {
    std::string folded = readerPath;
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    std::string escaped;
    for (const unsigned char byte : folded) {
        if (standsForItself(byte)) {
            escaped += static_cast<char>(byte);
        } else {
            escaped += '_';
            escaped += hex(byte, 2);
        }
    }
    if (escaped.size() > LongestName) {
        escaped.resize(LongestName);
        escaped += '-' + hex(fnv1a(folded), 16);
    }
    return "Global\\veltrane-reader-" + escaped;
}

DeviceLock DeviceLock::open(const std::string& readerPath, Opened& opened, std::error_code& error) {
    DeviceLock lock;
    opened = Opened::Failed;
    const SecurityDescriptor descriptor;
    if (descriptor.get() == nullptr) {
        error = lastError();
        return lock;
    }
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.get(), FALSE};
    lock.name_ = lockedObject(readerPath);
    // Only the rights to take and let go are asked for, so that a mutex that another user made
    // opens too; one made with another access list, or another object of that name, fails.
    const HANDLE mutex = CreateMutexExW(&attributes, wide(lock.name_).c_str(), 0, Access);
    if (mutex == nullptr) {
        error = lastError();
        return lock;
    }
    lock.handle_ = reinterpret_cast<std::intptr_t>(mutex);
    opened = Opened::Yes;
    error.clear();
    return lock;
}

DeviceLock::Take DeviceLock::tryLock(std::error_code& error) {
    const std::lock_guard guard(heldGuard);
    if (heldNames.contains(name_)) {
        return Take::Busy;
    }
    switch (WaitForSingleObject(reinterpret_cast<HANDLE>(handle_), 0)) {
    case WAIT_OBJECT_0:
    case WAIT_ABANDONED: // its holder ended without letting go; the reader is this one's now
        heldNames.insert(name_);
        held_ = true;
        error.clear();
        return Take::Taken;
    case WAIT_TIMEOUT:
        return Take::Busy;
    default:
        error = lastError();
        return Take::Failed;
    }
}

bool DeviceLock::covers(const std::string&) const {
    // The name is the path's: a reader plugged back in at the same path has the same lock.
    return isOpen();
}

void DeviceLock::close() {
    if (handle_ == -1) {
        return;
    }
    const HANDLE mutex = reinterpret_cast<HANDLE>(std::exchange(handle_, -1));
    if (std::exchange(held_, false)) {
        const std::lock_guard guard(heldGuard);
        ReleaseMutex(mutex);
        heldNames.erase(name_);
    }
    CloseHandle(mutex);
}

} // namespace reader
