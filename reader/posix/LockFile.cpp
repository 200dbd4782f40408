// The reader lock on POSIX systems: flock(2) on a file in a per-user folder.

#include "reader/LockFile.h"

#include <cerrno>
#include <cstdlib>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace reader {

namespace {

// errno is read at once, before another call can change it.
std::error_code lastError() {
    return {errno, std::system_category()};
}

// Owns one file descriptor for the length of a function.
class Descriptor {
public:
    // A negative value is held too, and then nothing is closed.
    explicit Descriptor(int fd)
        : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }

private:
    int fd_;
};

// Refuses a folder that is a link, not a folder, owned by another effective user, or writable by
// group or others.
std::error_code checkFolder(const struct stat& status) {
    if (S_ISLNK(status.st_mode)) {
        return LockFolderProblem::IsSymlink;
    }
    if (!S_ISDIR(status.st_mode)) {
        return LockFolderProblem::NotAFolder;
    }
    if (status.st_uid != geteuid()) {
        return LockFolderProblem::NotOwned;
    }
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return LockFolderProblem::OpenToOthers;
    }
    return {};
}

} // namespace

LockFile LockFile::open(const std::string& folder, const std::string& name, std::error_code& error,
                        std::string& where) {
    LockFile file;
    // The folder is checked on the descriptor that the file is then opened through, so that it
    // cannot be swapped between the check and the open.
    where = folder;
    // O_NOFOLLOW makes a link at the folder's path fail with ELOOP, which is reported as
    // IsSymlink, as ENOTDIR is as NotAFolder.
    const Descriptor directory(
        ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (directory.get() < 0) {
        const int cause = errno;
        error = cause == ELOOP     ? make_error_code(LockFolderProblem::IsSymlink)
                : cause == ENOTDIR ? make_error_code(LockFolderProblem::NotAFolder)
                                   : std::error_code(cause, std::system_category());
        return file;
    }
    struct stat status {};
    if (fstat(directory.get(), &status) != 0) {
        error = lastError();
        return file;
    }
    // where stays the folder while the folder is at fault, names the file once the file is opened,
    // and is cleared on success.
    if ((error = checkFolder(status))) {
        return file;
    }
    where = folder + "/" + name;
    // Opened relative to the checked folder descriptor; O_NOFOLLOW refuses a link planted as the
    // file, and the 0600 mode applies only when the file is created.
    const int fd = openat(directory.get(), name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0) {
        error = lastError();
        return file;
    }
    file.handle_ = fd;
    error.clear();
    where.clear();
    return file;
}

LockFile::Take LockFile::tryLock(std::error_code& error) {
    for (;;) {
        // A second descriptor of the same file, even in this process, meets this lock and reads
        // Busy.
        if (flock(static_cast<int>(handle_), LOCK_EX | LOCK_NB) == 0) {
            error.clear();
            return Take::Taken;
        }
        if (errno == EWOULDBLOCK) {
            return Take::Busy;
        }
        // A call cut short by a signal is tried again.
        if (errno != EINTR) {
            error = lastError();
            return Take::Failed;
        }
    }
}

void LockFile::close() {
    if (handle_ >= 0) {
        ::close(static_cast<int>(std::exchange(handle_, -1)));
    }
}

std::error_code prepareLockFolder(const std::string& folder) {
    // An existing folder is allowed but then checked with lstat, so a link at that path is
    // refused, not followed.
    if (mkdir(folder.c_str(), S_IRWXU) != 0 && errno != EEXIST) {
        return lastError();
    }
    struct stat status {};
    if (lstat(folder.c_str(), &status) != 0) {
        return lastError();
    }
    return checkFolder(status);
}

std::string lockFolder(std::error_code& error, std::string& where) {
    // An absolute XDG_RUNTIME_DIR gives "<dir>/veltrane"; otherwise effective user 1000 gets
    // "/tmp/veltrane-1000".
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // A relative XDG_RUNTIME_DIR is invalid and ignored, as the base directory rules say.
    const std::string folder = runtime != nullptr && runtime[0] == '/'
                                   ? std::string(runtime) + "/veltrane"
                                   : "/tmp/veltrane-" + std::to_string(geteuid());
    error = prepareLockFolder(folder);
    where = error ? folder : std::string();
    return folder;
}

} // namespace reader
