#include "cli/AtomicFile.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace cli {

namespace {

namespace fs = std::filesystem;

// The platform's part: create a file that must not exist yet, fill a file and flush it to the
// disk, and put one file in another's place in one step. Each returns the error, or none.
#ifdef _WIN32

std::error_code lastError() {
    return {static_cast<int>(GetLastError()), std::system_category()};
}

std::error_code createNew(const fs::path& path) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return lastError();
    }
    CloseHandle(file);
    return {};
}

std::error_code writeAndFlush(const fs::path& path, std::string_view bytes) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return lastError();
    }
    std::error_code error;
    while (!bytes.empty() && !error) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) {
            error = lastError();
        }
        bytes.remove_prefix(written);
    }
    if (!error && !FlushFileBuffers(file)) {
        error = lastError();
    }
    if (!CloseHandle(file) && !error) {
        error = lastError();
    }
    return error;
}

std::error_code replace(const fs::path& from, const fs::path& to) {
    if (!MoveFileExW(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return lastError();
    }
    return {};
}

#else

std::error_code lastError() {
    return {errno, std::generic_category()};
}

std::error_code createNew(const fs::path& path) {
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file < 0) {
        return lastError();
    }
    close(file);
    return {};
}

std::error_code writeAndFlush(const fs::path& path, std::string_view bytes) {
    const int file = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (file < 0) {
        return lastError();
    }
    std::error_code error;
    while (!bytes.empty() && !error) {
        const ssize_t written = write(file, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno != EINTR) {
                error = lastError();
            }
        } else {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
    }
    if (!error && fsync(file) != 0) {
        error = lastError();
    }
    if (close(file) != 0 && !error) {
        error = lastError();
    }
    return error;
}

std::error_code replace(const fs::path& from, const fs::path& to) {
    if (rename(from.c_str(), to.c_str()) != 0) {
        return lastError();
    }
    // The new name itself must reach the disk too; a folder that cannot be synced is left be.
    const fs::path folder = to.has_parent_path() ? to.parent_path() : fs::path(".");
    const int directory = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        fsync(directory);
        close(directory);
    }
    return {};
}

#endif

void check(std::error_code error, const fs::path& file) {
    if (error) {
        throw std::system_error(error, "cannot write " + file.string());
    }
}

// ".name.1a2b3c4d.tmp" beside the target: hidden, and plainly not the file itself.
fs::path temporaryBeside(const fs::path& target, unsigned number) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", number);
    return target.parent_path() / ("." + target.filename().string() + suffix);
}

} // namespace

AtomicFile::AtomicFile(fs::path target)
    : target_(std::move(target)) {
    if (!target_.has_filename() || fs::is_directory(target_)) {
        throw std::system_error(std::make_error_code(std::errc::is_a_directory),
                                "cannot write " + target_.string());
    }
    std::random_device seed;
    std::mt19937 random(seed());
    std::error_code error;
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporary_ = temporaryBeside(target_, static_cast<unsigned>(random()));
        error = createNew(temporary_);
        if (error != std::errc::file_exists) {
            break;
        }
    }
    if (error) {
        temporary_.clear();
        check(error, target_);
    }
}

AtomicFile::~AtomicFile() {
    if (!committed_ && !temporary_.empty()) {
        std::error_code ignored;
        fs::remove(temporary_, ignored);
    }
}

void AtomicFile::commit(std::string_view bytes) {
    check(writeAndFlush(temporary_, bytes), target_);
    check(replace(temporary_, target_), target_);
    committed_ = true;
}

void writeFileAtomically(const fs::path& target, std::string_view bytes) {
    AtomicFile(target).commit(bytes);
}

} // namespace cli
