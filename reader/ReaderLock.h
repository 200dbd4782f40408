#pragma once

// An exclusive lock per reader, held by a program for as long as it talks to that reader, so
// that two programs (the window and veltranectl, or two veltranectl runs) never interleave
// their commands to one reader. It is keyed by the reader's path: one lock file per path in a
// per-user folder (LockFile.h). Take it before the first command reaches the reader.

#include "reader/LockFile.h"

#include <chrono>
#include <functional>
#include <string>
#include <system_error>

namespace reader {

// How long the command-line tool waits for a reader that another program holds.
inline constexpr std::chrono::seconds ReaderLockWait{10};

enum class LockStatus {
    Held,
    Busy,     // another holder had it, for the whole wait if there was one
    Failed,   // the lock file could not be used: error() and where() say why
    Released, // let go, or moved from
};

class [[nodiscard]] ReaderLock {
public:
    // Takes the lock of the reader at readerPath if it is free; never waits.
    static ReaderLock tryTake(const std::string& readerPath);

    // Waits up to wait for it. waiting is called once, when the lock is found held and the wait
    // begins; the lock itself says nothing.
    static ReaderLock take(const std::string& readerPath, std::chrono::milliseconds wait,
                           const std::function<void()>& waiting = {});

    ReaderLock(ReaderLock&& other) noexcept;
    ReaderLock& operator=(ReaderLock&& other) noexcept;
    ~ReaderLock() = default; // the file closes, and the lock goes with it

    LockStatus status() const { return status_; }
    bool held() const { return status_ == LockStatus::Held; }
    const std::string& readerPath() const { return readerPath_; }
    const std::error_code& error() const { return error_; }
    const std::string& where() const { return where_; }

    void release();

private:
    explicit ReaderLock(std::string readerPath)
        : readerPath_(std::move(readerPath)) {}

    std::string readerPath_;
    LockStatus status_ = LockStatus::Failed;
    std::error_code error_;
    std::string where_;
    LockFile file_;
};

// The lock file's name for a reader path: letters, digits, '.' and '-' stand for themselves,
// every other byte is written as '_' and two lower-case hex digits, so that distinct paths never
// share a file and no path can reach outside the folder. A long path is cut and given a hash of the
// whole, to stay within a file name's length.
std::string readerLockFileName(const std::string& readerPath);

} // namespace reader
