/*
 * Takes and lets go of a program's exclusive lock on one reader, built on a platform DeviceLock.
 * take opens the device lock and tries it without blocking, looking again every RetryInterval
 * until it is taken, a hard failure ends the loop, or the deadline passes; tryTake is take with
 * zero wait. A taken lock is kept only if it still covers the reader now at the path. The
 * ReaderLock it returns carries the status, error and lock object's name, and closing its device
 * lock lets the reader go.
 */
#include "reader/ReaderLock.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace reader {

namespace {

// How often a waiting lock looks again.
constexpr std::chrono::milliseconds RetryInterval{50};

} // namespace

// A device lock's ownership is the same on every platform; only opening, locking and closing
// differ.
DeviceLock::~DeviceLock() {
    // A moved-from lock holds -1, so closing it does nothing.
    close();
}

// The source is left at -1 and not held, so its destructor cannot let go of what this one now
// owns.
DeviceLock::DeviceLock(DeviceLock&& other) noexcept
    : handle_(std::exchange(other.handle_, -1))
    , name_(std::move(other.name_))
    , held_(std::exchange(other.held_, false)) {}

DeviceLock& DeviceLock::operator=(DeviceLock&& other) noexcept {
    if (this != &other) {
        // Whatever this lock held is let go before it takes over the other's handle.
        close();
        handle_ = std::exchange(other.handle_, -1);
        name_ = std::move(other.name_);
        held_ = std::exchange(other.held_, false);
    }
    return *this;
}

// The handle is -1 or an open descriptor or handle, never anything else.
bool DeviceLock::isOpen() const {
    return handle_ != -1;
}

ReaderLock ReaderLock::tryTake(const std::string& readerPath) {
    return take(readerPath, std::chrono::milliseconds::zero());
}

ReaderLock ReaderLock::take(const std::string& readerPath, std::chrono::milliseconds wait,
                            const std::function<void()>& waiting) {
    // status_ starts as Failed, so the Take::Failed branch returns without setting it.
    ReaderLock lock(readerPath);
    // With zero wait the deadline is the start time, so the first Busy look returns without
    // sleeping.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    bool told = false;
    for (;;) {
        // The device lock is opened on the first pass, and again after one that no longer covered
        // the path was closed.
        if (!lock.device_.isOpen()) {
            DeviceLock::Opened opened = DeviceLock::Opened::Yes;
            lock.device_ = DeviceLock::open(readerPath, opened, lock.error_);
            if (opened != DeviceLock::Opened::Yes) {
                lock.status_ = opened == DeviceLock::Opened::Unreachable ? LockStatus::Unreachable
                                                                         : LockStatus::Failed;
                // where names the lock object even when the reader could not be opened.
                lock.where_ = DeviceLock::lockedObject(readerPath);
                return lock;
            }
        }
        switch (lock.device_.tryLock(lock.error_)) {
        case DeviceLock::Take::Taken:
            // On POSIX covers compares device and inode of the open node with the node now at the
            // path.
            if (lock.device_.covers(readerPath)) {
                lock.status_ = LockStatus::Held;
                return lock;
            }
            // The reader went while this waited, and may be back under a new node: the next
            // look locks that one, or finds it gone.
            lock.device_.close();
            break;
        case DeviceLock::Take::Failed:
            lock.device_.close();
            lock.where_ = DeviceLock::lockedObject(readerPath);
            return lock;
        case DeviceLock::Take::Busy:
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            lock.device_.close();
            lock.status_ = LockStatus::Busy;
            return lock;
        }
        // waiting runs at most once, before the first sleep, and only if given; told is set either
        // way.
        if (!told && waiting) {
            waiting();
        }
        told = true;
        // Sleeps at most RetryInterval and never past the deadline: with a 120 ms wait the looks
        // come at about 0, 50, 100 and 120 ms, and the last returns Busy.
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(RetryInterval, deadline - now));
    }
}

// The source reads Released afterwards; its error is copied and its device lock moved.
ReaderLock::ReaderLock(ReaderLock&& other) noexcept
    : readerPath_(std::move(other.readerPath_))
    , status_(std::exchange(other.status_, LockStatus::Released))
    , error_(other.error_)
    , where_(std::move(other.where_))
    , device_(std::move(other.device_)) {}

ReaderLock& ReaderLock::operator=(ReaderLock&& other) noexcept {
    if (this != &other) {
        readerPath_ = std::move(other.readerPath_);
        status_ = std::exchange(other.status_, LockStatus::Released);
        error_ = other.error_;
        where_ = std::move(other.where_);
        device_ = std::move(other.device_);
    }
    return *this;
}

void ReaderLock::release() {
    device_.close();
    // Busy, Unreachable and Failed are kept so their reason stays readable; only Held becomes
    // Released.
    if (status_ == LockStatus::Held) {
        status_ = LockStatus::Released;
    }
}

} // namespace reader
