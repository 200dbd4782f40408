// The reader lock on POSIX systems: flock(2) on the reader's device node (/dev/hidrawN), which
// every process that can open the reader shares, whoever runs it and whatever its environment.
//
// Opening a hidraw node for the lock adds one more reader of the device's input reports; the
// kernel keeps a short queue of them for it, which no one reads and which goes when the lock is
// let go. When the reader is unplugged while locked, the node goes and the descriptor stays on
// it, holding a lock that no one else can meet; covers() tells the holder, so that a reader
// plugged back in under a node of the same name is locked again before it is used.

#include "reader/DeviceLock.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace reader {

namespace {

std::error_code lastError() {
    return {errno, std::system_category()};
}

} // namespace

DeviceLock DeviceLock::open(const std::string& readerPath, Opened& opened, std::error_code& error) {
    DeviceLock lock;
    // Never created, never made the process's terminal, and opened without waiting: nothing is
    // read or written through it.
    const int fd = ::open(readerPath.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = lastError();
        opened = Opened::Unreachable;
        return lock;
    }
    lock.handle_ = fd;
    opened = Opened::Yes;
    error.clear();
    return lock;
}

std::string DeviceLock::lockedObject(const std::string& readerPath) {
    return readerPath;
}

DeviceLock::Take DeviceLock::tryLock(std::error_code& error) {
    for (;;) {
        if (flock(static_cast<int>(handle_), LOCK_EX | LOCK_NB) == 0) {
            error.clear();
            return Take::Taken;
        }
        if (errno == EWOULDBLOCK) {
            return Take::Busy;
        }
        if (errno != EINTR) {
            error = lastError();
            return Take::Failed;
        }
    }
}

bool DeviceLock::covers(const std::string& readerPath) const {
    struct stat held {};
    struct stat present {};
    return handle_ >= 0 && fstat(static_cast<int>(handle_), &held) == 0 &&
           stat(readerPath.c_str(), &present) == 0 && held.st_dev == present.st_dev &&
           held.st_ino == present.st_ino;
}

void DeviceLock::close() {
    if (handle_ >= 0) {
        ::close(static_cast<int>(std::exchange(handle_, -1)));
    }
}

} // namespace reader
