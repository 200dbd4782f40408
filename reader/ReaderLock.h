#pragma once

// An exclusive lock per reader, held by a program for as long as it talks to that reader, so
// that two programs (the window and veltranectl, or two veltranectl runs) never interleave
// their commands to one reader. It is held on the reader itself (DeviceLock.h): every program
// that can reach the reader meets it, whichever user runs it, under sudo, cron or a service,
// and whatever its environment. Take it before the first command reaches the reader.

#include "reader/DeviceLock.h"

#include <chrono>
#include <functional>
#include <string>
#include <system_error>

namespace reader {

// How long the command-line tool waits for a reader that another program holds.
inline constexpr std::chrono::seconds ReaderLockWait{10};

enum class LockStatus {
    Held,
    Busy,        // another holder had it, for the whole wait if there was one
    Unreachable, // the reader itself could not be opened to lock it: error() says why
    Failed,      // the lock could not be used: error() says why and where() names it
    Released,    // let go, or moved from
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
    ~ReaderLock() = default; // the lock goes with its device lock

    LockStatus status() const { return status_; }
    bool held() const { return status_ == LockStatus::Held; }
    const std::string& readerPath() const { return readerPath_; }
    const std::error_code& error() const { return error_; }
    const std::string& where() const { return where_; }

    // Whether the lock still keeps others from the reader now at its path: false once the
    // reader was unplugged, even if it was plugged back in at the same path since.
    bool covers() const { return held() && device_.covers(readerPath_); }

    void release();

private:
    explicit ReaderLock(std::string readerPath)
        : readerPath_(std::move(readerPath)) {}

    std::string readerPath_;
    LockStatus status_ = LockStatus::Failed;
    std::error_code error_;
    std::string where_;
    DeviceLock device_;
};

} // namespace reader
