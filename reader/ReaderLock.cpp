#include "reader/ReaderLock.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <utility>

namespace reader {

namespace {

// How often a waiting lock looks again.
constexpr std::chrono::milliseconds RetryInterval{50};

// Well below the 255 bytes that file systems allow for a name.
constexpr std::size_t LongestName = 200;

class LockFolderCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "veltrane lock folder"; }
    std::string message(int value) const override {
        switch (static_cast<LockFolderProblem>(value)) {
        case LockFolderProblem::IsSymlink:
            return "it is a symbolic link";
        case LockFolderProblem::NotAFolder:
            return "it is not a folder";
        case LockFolderProblem::NotOwned:
            return "it belongs to another user";
        case LockFolderProblem::OpenToOthers:
            return "other users may write to it";
        }
        return "unknown problem " + std::to_string(value);
    }
};

bool standsForItself(unsigned char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
           (byte >= '0' && byte <= '9') || byte == '.' || byte == '-';
}

std::uint64_t fnv1a(const std::string& text) {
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

} // namespace

// A lock file's ownership is the same on every platform; only opening, locking and closing
// differ.
LockFile::~LockFile() {
    close();
}

LockFile::LockFile(LockFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)) {}

// The handle is -1 or an open descriptor or handle, never anything else.
bool LockFile::isOpen() const {
    return handle_ != -1;
}

LockFile& LockFile::operator=(LockFile&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

const std::error_category& lockFolderCategory() {
    static const LockFolderCategory category;
    return category;
}

std::error_code make_error_code(LockFolderProblem problem) {
    return {static_cast<int>(problem), lockFolderCategory()};
}

std::string readerLockFileName(const std::string& readerPath) {
    std::string escaped;
    for (const unsigned char byte : readerPath) {
        if (standsForItself(byte)) {
            escaped += static_cast<char>(byte);
        } else {
            escaped += '_';
            escaped += hex(byte, 2);
        }
    }
    if (escaped.size() > LongestName) {
        escaped.resize(LongestName);
        escaped += '-' + hex(fnv1a(readerPath), 16);
    }
    return "reader-" + escaped + ".lock";
}

ReaderLock ReaderLock::tryTake(const std::string& readerPath) {
    return take(readerPath, std::chrono::milliseconds::zero());
}

ReaderLock ReaderLock::take(const std::string& readerPath, std::chrono::milliseconds wait,
                            const std::function<void()>& waiting) {
    ReaderLock lock(readerPath);
    const std::string folder = lockFolder(lock.error_, lock.where_);
    if (lock.error_) {
        return lock;
    }
    lock.file_ = LockFile::open(folder, readerLockFileName(readerPath), lock.error_, lock.where_);
    if (lock.error_) {
        return lock;
    }

    const auto deadline = std::chrono::steady_clock::now() + wait;
    bool told = false;
    for (;;) {
        switch (lock.file_.tryLock(lock.error_)) {
        case LockFile::Take::Taken:
            lock.status_ = LockStatus::Held;
            return lock;
        case LockFile::Take::Failed:
            lock.file_.close();
            return lock;
        case LockFile::Take::Busy:
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            lock.file_.close();
            lock.status_ = LockStatus::Busy;
            return lock;
        }
        if (!told && waiting) {
            waiting();
        }
        told = true;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(RetryInterval, deadline - now));
    }
}

ReaderLock::ReaderLock(ReaderLock&& other) noexcept
    : readerPath_(std::move(other.readerPath_))
    , status_(std::exchange(other.status_, LockStatus::Released))
    , error_(other.error_)
    , where_(std::move(other.where_))
    , file_(std::move(other.file_)) {}

ReaderLock& ReaderLock::operator=(ReaderLock&& other) noexcept {
    if (this != &other) {
        readerPath_ = std::move(other.readerPath_);
        status_ = std::exchange(other.status_, LockStatus::Released);
        error_ = other.error_;
        where_ = std::move(other.where_);
        file_ = std::move(other.file_);
    }
    return *this;
}

void ReaderLock::release() {
    file_.close();
    if (status_ == LockStatus::Held) {
        status_ = LockStatus::Released;
    }
}

} // namespace reader
