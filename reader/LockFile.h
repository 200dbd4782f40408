#pragma once

// The platform's part of the reader lock (ReaderLock.h): where the lock files live, and one
// lock file held by the platform's own means. reader/posix/ implements it with flock(2); a
// Windows build adds its own file (LockFileEx on a file under the user's local application
// data) behind the same declarations.

#include <cstdint>
#include <string>
#include <system_error>

namespace reader {

// Why the folder of the lock files is not used. It must be a folder of this user's that no one
// else may write to: in a shared /tmp anyone could have made the name first.
enum class LockFolderProblem {
    IsSymlink = 1,
    NotAFolder,
    NotOwned,
    OpenToOthers, // others may write to it
};

const std::error_category& lockFolderCategory();
std::error_code make_error_code(LockFolderProblem problem);

// One open lock file; closing it lets go of its lock.
class LockFile {
public:
    enum class Take {
        Taken,
        Busy, // another open lock file holds it
        Failed,
    };

    LockFile() = default;
    ~LockFile();
    LockFile(LockFile&& other) noexcept;
    LockFile& operator=(LockFile&& other) noexcept;
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    // Opens the lock file called name in folder, creating it when absent (never following a
    // symbolic link). On failure error says why and where names the file or folder concerned.
    static LockFile open(const std::string& folder, const std::string& name, std::error_code& error,
                         std::string& where);

    // Takes the file's exclusive lock if no other open lock file has it; never waits. Two
    // opens of one file, even in one process, exclude each other.
    Take tryLock(std::error_code& error);

    bool isOpen() const;
    void close();

private:
    std::intptr_t handle_ = -1;
};

// The folder of the lock files, made if absent and checked: $XDG_RUNTIME_DIR/veltrane when that
// variable names an absolute folder, else a folder of this user's own under /tmp
// (/tmp/veltrane-<uid>). On failure error says why and where names the folder.
std::string lockFolder(std::error_code& error, std::string& where);

// Makes folder (mode 0700) unless it exists, then checks that it is a folder, not a symbolic
// link, owned by this user and not writable by others.
std::error_code prepareLockFolder(const std::string& folder);

} // namespace reader

template <> struct std::is_error_code_enum<reader::LockFolderProblem> : std::true_type {};
