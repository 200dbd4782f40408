#include "cli/AtomicFile.h"

#include "cli/StopSignals.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace cli {

namespace {

namespace fs = std::filesystem;

// Where a name is claimed one try after another, this many names are tried at most.
constexpr int MostNames = 1000;

[[noreturn]] void fail(std::error_code error, const fs::path& file) {
    throw std::system_error(error, "cannot write " + file.string());
}

void check(std::error_code error, const fs::path& file) {
    if (error) {
        fail(error, file);
    }
}

fs::path folderOf(const fs::path& target) {
    return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

// ".name.1a2b3c4d.tmp" beside the target: hidden, and plainly not the file itself.
std::string temporaryName(const std::string& beside, unsigned number) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", number);
    return "." + beside + suffix;
}

// What a name in a folder is now.
enum class EntryKind {
    None,
    Regular,
    Folder,
    Other, // written as it is: a FIFO, a terminal, a device, a symbolic link
};

// The platform's part: the folder, what its names are, a temporary file in it and a target
// written as it is.
#ifdef _WIN32

std::error_code lastError() {
    return {static_cast<int>(GetLastError()), std::system_category()};
}

class Handle {
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE)
        : handle_(handle) {}
    ~Handle() { static_cast<void>(close()); }
    Handle(const Handle&) = delete;
    Handle& operator=(Handle&& other) noexcept {
        static_cast<void>(close());
        handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
        return *this;
    }

    HANDLE get() const { return handle_; }
    bool isOpen() const { return handle_ != INVALID_HANDLE_VALUE; }

    // Closes it, with the system's answer.
    std::error_code close() {
        const HANDLE handle = std::exchange(handle_, INVALID_HANDLE_VALUE);
        if (handle != INVALID_HANDLE_VALUE && !CloseHandle(handle)) {
            return lastError();
        }
        return {};
    }

private:
    HANDLE handle_;
};

std::error_code writeAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) {
            return lastError();
        }
        bytes.remove_prefix(written);
    }
    return {};
}

Handle openExisting(const fs::path& path) {
    return Handle(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// What is kept of a file replaced: on Windows the folder gives a file its rights.
struct ExistingFile {};

class Folder {
public:
    Folder(fs::path path, const fs::path& target)
        : path_(std::move(path)) {
        std::error_code error;
        if (!fs::is_directory(path_, error)) {
            fail(error ? error : std::make_error_code(std::errc::no_such_file_or_directory),
                 target);
        }
    }

    const fs::path& path() const { return path_; }

    EntryKind entry(const std::string& name, const fs::path&, ExistingFile*) const {
        const fs::path file = path_ / name;
        const DWORD attributes = GetFileAttributesW(file.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            return EntryKind::Folder;
        }
        // A device (NUL, CON) or a pipe, which may have no attributes at all, is told by its
        // handle.
        const Handle existing = openExisting(file);
        if (existing.isOpen()) {
            return GetFileType(existing.get()) == FILE_TYPE_DISK ? EntryKind::Regular
                                                                 : EntryKind::Other;
        }
        return attributes == INVALID_FILE_ATTRIBUTES ? EntryKind::None : EntryKind::Regular;
    }

    // The moves are written through already.
    void sync(const fs::path&) const {}

private:
    fs::path path_;
};

// A new file beside the target, made only where no file of its name is.
class TemporaryFile {
public:
    TemporaryFile(const Folder& folder, const std::string& beside, const fs::path& target,
                  NewFileAccess, const ExistingFile*)
        : folder_(folder.path())
        , target_(target) {
        std::random_device seed;
        std::mt19937 random(seed());
        for (int attempt = 0; attempt < 16 && !file_.isOpen(); ++attempt) {
            path_ = folder_ / temporaryName(beside, static_cast<unsigned>(random()));
            file_ = Handle(
                CreateFileW(path_.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
            if (!file_.isOpen() && GetLastError() != ERROR_FILE_EXISTS) {
                break;
            }
        }
        if (!file_.isOpen()) {
            const std::error_code error = lastError();
            path_.clear();
            fail(error, target_);
        }
    }

    ~TemporaryFile() {
        static_cast<void>(file_.close());
        if (!placed_ && !path_.empty()) {
            DeleteFileW(path_.c_str());
        }
    }

    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Writes bytes through the handle that made the file, flushes them to the disk and closes
    // it.
    void fill(std::string_view bytes) {
        check(writeAll(file_.get(), bytes), target_);
        if (!FlushFileBuffers(file_.get())) {
            fail(lastError(), target_);
        }
        check(file_.close(), target_);
    }

    void replace(const std::string& name) {
        if (!MoveFileExW(path_.c_str(), (folder_ / name).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            fail(lastError(), target_);
        }
        placed_ = true;
    }

    // Gives the file the name (at path) unless something has that name already.
    bool claim(const std::string&, const fs::path& path) {
        if (!MoveFileExW(path_.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH)) {
            const DWORD error = GetLastError();
            if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
                return false;
            }
            fail(lastError(), path);
        }
        placed_ = true;
        return true;
    }

private:
    // First: a stop waits until the file is in place or removed.
    const DeferredStop stop_;
    fs::path folder_;
    fs::path target_;
    fs::path path_;
    Handle file_;
    bool placed_ = false;
};

void writeDirectly(const fs::path& target, std::string_view bytes) {
    Handle file = openExisting(target);
    if (!file.isOpen()) {
        fail(lastError(), target);
    }
    check(writeAll(file.get(), bytes), target);
    check(file.close(), target);
}

void checkWritable(const fs::path& target) {
    std::error_code error;
    if (fs::is_directory(target, error)) {
        fail(std::make_error_code(std::errc::is_a_directory), target);
    }
    static_cast<void>(Folder(folderOf(target), target));
}

#else

std::error_code lastError() {
    return {errno, std::generic_category()};
}

// What is kept of a regular file replaced: its mode and owner.
using ExistingFile = struct stat;

class Descriptor {
public:
    explicit Descriptor(int descriptor = -1)
        : descriptor_(descriptor) {}
    ~Descriptor() { static_cast<void>(close()); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(Descriptor&& other) noexcept {
        static_cast<void>(close());
        descriptor_ = std::exchange(other.descriptor_, -1);
        return *this;
    }

    int get() const { return descriptor_; }
    bool isOpen() const { return descriptor_ >= 0; }

    // Closes it, with the system's answer: some file systems report a failed write only here.
    std::error_code close() {
        const int descriptor = std::exchange(descriptor_, -1);
        if (descriptor >= 0 && ::close(descriptor) != 0) {
            return lastError();
        }
        return {};
    }

private:
    int descriptor_;
};

std::error_code writeAll(int file, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(file, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno != EINTR) {
                return lastError();
            }
        } else {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
    }
    return {};
}

// The folder that holds the target, open, so that every name after is taken in that folder
// even should its path change meanwhile.
class Folder {
public:
    Folder(const fs::path& path, const fs::path& target)
        : descriptor_(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (!descriptor_.isOpen()) {
            fail(lastError(), target);
        }
    }

    int descriptor() const { return descriptor_.get(); }

    EntryKind entry(const std::string& name, const fs::path& target, ExistingFile* found) const {
        if (fstatat(descriptor_.get(), name.c_str(), found, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) {
                fail(lastError(), target);
            }
            return EntryKind::None;
        }
        return S_ISREG(found->st_mode)   ? EntryKind::Regular
               : S_ISDIR(found->st_mode) ? EntryKind::Folder
                                         : EntryKind::Other;
    }

    // The new name must reach the disk too. A file system that cannot flush a folder at all
    // says EINVAL; any other failure means the name may not outlast a crash.
    void sync(const fs::path& target) const {
        if (fsync(descriptor_.get()) != 0 && errno != EINVAL) {
            fail(lastError(), target);
        }
    }

private:
    Descriptor descriptor_;
};

// A new file beside the target, made only where no file and no symbolic link of its name is,
// and never reopened by its name.
class TemporaryFile {
public:
    // The file gets the mode and owner of replaced, or else the rights that access says.
    TemporaryFile(const Folder& folder, const std::string& beside, const fs::path& target,
                  NewFileAccess access, const ExistingFile* replaced)
        : folder_(folder.descriptor())
        , target_(target)
        , access_(access)
        , replaced_(replaced) {
        // A new file as the umask allows; any other, 0600 until its rights are set.
        const mode_t mode = access == NewFileAccess::Umask && !replaced ? 0666 : 0600;
        std::random_device seed;
        std::mt19937 random(seed());
        for (int attempt = 0; attempt < 16 && !file_.isOpen(); ++attempt) {
            name_ = temporaryName(beside, static_cast<unsigned>(random()));
            file_ = Descriptor(openat(folder_, name_.c_str(),
                                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
            if (!file_.isOpen() && errno != EEXIST) {
                break;
            }
        }
        if (!file_.isOpen()) {
            const std::error_code error = lastError();
            name_.clear();
            fail(error, target_);
        }
    }

    ~TemporaryFile() {
        static_cast<void>(file_.close());
        if (!placed_ && !name_.empty()) {
            unlinkat(folder_, name_.c_str(), 0);
        }
    }

    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Gives the file its rights, then writes bytes through the descriptor that made it, flushes
    // them to the disk and closes it.
    void fill(std::string_view bytes) {
        if (replaced_) {
            keepOwner(*replaced_);
            setMode(replaced_->st_mode & 07777);
        } else if (access_ == NewFileAccess::OwnerOnly) {
            setMode(0600); // a umask may have taken some of the owner's rights
        }
        check(writeAll(file_.get(), bytes), target_);
        if (fsync(file_.get()) != 0) {
            fail(lastError(), target_);
        }
        check(file_.close(), target_);
    }

    void replace(const std::string& name) {
        if (renameat(folder_, name_.c_str(), folder_, name.c_str()) != 0) {
            fail(lastError(), target_);
        }
        placed_ = true;
    }

    // Gives the file the name unless something has that name already.
    bool claim(const std::string& name, const fs::path& path) {
        if (renameat2(folder_, name_.c_str(), folder_, name.c_str(), RENAME_NOREPLACE) == 0) {
            placed_ = true;
            return true;
        }
        if (errno == EEXIST) {
            return false;
        }
        if (errno != EINVAL && errno != ENOSYS) {
            fail(lastError(), path);
        }
        // A file system that cannot rename without replacing: a second link is made only where
        // no name is, and the temporary name then goes.
        if (linkat(folder_, name_.c_str(), folder_, name.c_str(), 0) != 0) {
            if (errno == EEXIST) {
                return false;
            }
            fail(lastError(), path);
        }
        unlinkat(folder_, name_.c_str(), 0);
        placed_ = true;
        return true;
    }

private:
    void setMode(mode_t mode) {
        if (fchmod(file_.get(), mode) != 0) {
            fail(lastError(), target_);
        }
    }

    // Only root may give a file to another user, and a user only a group of their own: what
    // this user may not keep is theirs instead, as it is for any file they make. Whether it was
    // kept is not asked: neither answer stops the write.
    void keepOwner(const ExistingFile& existing) {
        if (fchown(file_.get(), existing.st_uid, existing.st_gid) == 0) {
            return;
        }
        [[maybe_unused]] const int group =
            fchown(file_.get(), static_cast<uid_t>(-1), existing.st_gid);
    }

    // First: a stop waits until the file is in place or removed.
    const DeferredStop stop_;
    int folder_;
    fs::path target_;
    NewFileAccess access_;
    const ExistingFile* replaced_;
    std::string name_;
    Descriptor file_;
    bool placed_ = false;
};

// A link is followed only where the system lets this user follow it (in a folder that others
// may write to, only a link of their own, with the usual fs.protected_symlinks).
void writeDirectly(const fs::path& target, std::string_view bytes) {
    Descriptor file(open(target.c_str(), O_WRONLY | O_NOCTTY | O_TRUNC | O_CLOEXEC));
    if (!file.isOpen()) {
        fail(lastError(), target);
    }
    check(writeAll(file.get(), bytes), target);
    // A regular file behind a link is flushed; a FIFO or a terminal has nothing to flush.
    struct stat written {};
    if (fstat(file.get(), &written) == 0 && S_ISREG(written.st_mode) && fsync(file.get()) != 0) {
        fail(lastError(), target);
    }
    check(file.close(), target);
}

void checkWritable(const fs::path& target) {
    struct stat found {};
    if (stat(target.c_str(), &found) == 0 && S_ISDIR(found.st_mode)) {
        fail(std::make_error_code(std::errc::is_a_directory), target);
    }
    if (lstat(target.c_str(), &found) == 0 && !S_ISREG(found.st_mode)) {
        // Written as it is.
        if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
            fail(lastError(), target);
        }
        return;
    }
    const fs::path folder = folderOf(target);
    if (stat(folder.c_str(), &found) != 0) {
        fail(lastError(), target);
    }
    if (!S_ISDIR(found.st_mode)) {
        fail(std::make_error_code(std::errc::not_a_directory), target);
    }
    if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        fail(lastError(), target);
    }
}

#endif

} // namespace

AtomicFile::AtomicFile(fs::path target, NewFileAccess access)
    : target_(std::move(target))
    , access_(access) {
    if (!target_.has_filename()) {
        fail(std::make_error_code(std::errc::is_a_directory), target_);
    }
    checkWritable(target_);
}

void AtomicFile::commit(std::string_view bytes) const {
    const Folder folder(folderOf(target_), target_);
    const std::string name = target_.filename().string();
    ExistingFile found{};
    const EntryKind existing = folder.entry(name, target_, &found);
    switch (existing) {
    case EntryKind::Folder:
        fail(std::make_error_code(std::errc::is_a_directory), target_);
    case EntryKind::Other:
        writeDirectly(target_, bytes);
        return;
    case EntryKind::None:
    case EntryKind::Regular:
        break;
    }
    TemporaryFile temporary(folder, name, target_, access_,
                            existing == EntryKind::Regular ? &found : nullptr);
    temporary.fill(bytes);
    temporary.replace(name);
    folder.sync(target_);
}

void writeFileAtomically(const fs::path& target, std::string_view bytes, NewFileAccess access) {
    AtomicFile(target, access).commit(bytes);
}

fs::path writeNewFile(const fs::path& folderPath, const std::function<std::string(int)>& name,
                      std::string_view bytes, NewFileAccess access) {
    const std::string first = name(0);
    const Folder folder(folderPath, folderPath / first);
    TemporaryFile temporary(folder, first, folderPath / first, access, nullptr);
    temporary.fill(bytes);
    for (int number = 0; number < MostNames; ++number) {
        const std::string candidate = name(number);
        if (temporary.claim(candidate, folderPath / candidate)) {
            folder.sync(folderPath / candidate);
            return folderPath / candidate;
        }
    }
    fail(std::make_error_code(std::errc::file_exists), folderPath / first);
}

} // namespace cli
