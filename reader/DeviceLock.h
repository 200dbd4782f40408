#pragma once

// The platform's part of the reader lock (ReaderLock.h): an exclusive lock held on the reader
// itself, the same for every process that can reach the reader, whatever its user, session or
// environment. reader/posix/ holds it with flock(2) on the reader's device node; reader/windows/
// on a named mutex in the machine-wide namespace, named after the device path.

#include <cstdint>
#include <string>
#include <system_error>

namespace reader {

class DeviceLock {
public:
    enum class Take {
        Taken,
        Busy, // another holder has it, in this process or another
        Failed,
    };

    DeviceLock() = default;
    ~DeviceLock();
    DeviceLock(DeviceLock&& other) noexcept;
    DeviceLock& operator=(DeviceLock&& other) noexcept;
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

    // How an open ended: on POSIX the lock is the reader's own node, so a reader that is gone or
    // that this user may not open cannot be locked either (Unreachable); Failed is any other
    // failure, such as a mutex that another program made with other rights.
    enum class Opened {
        Yes,
        Unreachable,
        Failed,
    };

    // Opens what the lock of the reader at readerPath is held on, creating nothing on a disk.
    // POSIX: the device node, for reading and writing as the HID link opens it, so that only a
    // user who may use the reader can hold it. Windows: the named mutex, made if no program has
    // it yet. On failure error says why.
    static DeviceLock open(const std::string& readerPath, Opened& opened, std::error_code& error);

    // What the lock is held on, for messages: the device node, or the mutex's name.
    static std::string lockedObject(const std::string& readerPath);

    // Takes the lock if no other holder has it; never waits. Two holders, even in one process,
    // exclude each other. On Windows a lock is let go by the thread that took it.
    Take tryLock(std::error_code& error);

    // Whether this lock is still the one of the reader now at readerPath. False once the node
    // it was opened on is gone, or another node took its place (the reader unplugged and
    // plugged back in): a lock on the old node keeps no one from the new one.
    bool covers(const std::string& readerPath) const;

    bool isOpen() const;
    void close();

private:
    std::intptr_t handle_ = -1; // a descriptor or a handle
    // Windows: the mutex's name, and whether this lock owns the mutex.
    std::string name_;
    bool held_ = false;
};

} // namespace reader
