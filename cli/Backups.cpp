#include "cli/Backups.h"

#include "cli/AtomicFile.h"
#include "cli/Failure.h"
#include "cli/UtcTime.h"
#include "reader/WideText.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string_view>
#include <system_error>

#ifndef _WIN32
#include <cerrno>
#include <sys/stat.h>
#endif

namespace cli {

namespace {

namespace fs = std::filesystem;

// A name from a serial or a path stays well within a file name's length.
constexpr std::size_t LongestStem = 64;

// An absolute folder that the variable names; none when it is unset, empty or relative, as
// the base directory rules say to ignore a relative one.
std::optional<fs::path> folderFrom(const char* variable) {
    const char* value = std::getenv(variable);
    if (value == nullptr || !fs::path(value).is_absolute()) {
        return std::nullopt;
    }
    return fs::path(value);
}

std::string safeName(std::string_view text) {
    std::string name;
    for (const char c : text.substr(0, LongestStem)) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '-';
        name += plain ? c : '_';
    }
    // Never hidden, never "." or "..": a serial may be anything.
    if (!name.empty() && name.front() == '.') {
        name.front() = '_';
    }
    return name.empty() ? "reader" : name;
}

// Makes folder unless it exists, as 0700 whatever the umask: a backup is what a restore writes
// back, so no one else may put a file there or replace one.
void makeOwnFolder(const fs::path& folder, std::error_code& error) {
#ifdef _WIN32
    fs::create_directory(folder, error);
#else
    if (mkdir(folder.c_str(), 0700) != 0) {
        if (errno != EEXIST) {
            error.assign(errno, std::generic_category());
        }
        return;
    }
    if (chmod(folder.c_str(), 0700) != 0) {
        error.assign(errno, std::generic_category());
    }
#endif
}

} // namespace

fs::path backupFolder() {
    std::optional<fs::path> state = folderFrom("XDG_STATE_HOME");
    if (!state) {
        if (const std::optional<fs::path> home = folderFrom("HOME")) {
            state = *home / ".local" / "state";
        } else {
            state = folderFrom("LOCALAPPDATA");
        }
    }
    if (!state) {
        throw Failure(ExitCode::BadUsage,
                      "no folder for the backups: set XDG_STATE_HOME or HOME to an absolute path");
    }
    const fs::path folder = *state / "veltrane" / "backups";
    std::error_code error;
    fs::create_directories(folder.parent_path(), error);
    if (!error) {
        makeOwnFolder(folder, error);
    }
    if (error || !fs::is_directory(folder)) {
        throw Failure(ExitCode::BadUsage,
                      "cannot make the backup folder " + folder.string() +
                          (error ? ": " + error.message() : ": something else has its name"));
    }
    return folder;
}

std::string backupStem(const reader::ReaderCandidate& reader,
                       std::chrono::system_clock::time_point when) {
    const std::string stamp = "-" + utcTime(when, "%Y%m%dT%H%M%SZ");
    if (!reader.serialNumber.empty()) {
        return safeName(reader::toUtf8(reader.serialNumber)) + stamp;
    }
    // "/dev/hidraw3" as "dev_hidraw3": the leading separators say nothing.
    std::string_view path = reader.path;
    path.remove_prefix(std::min(path.find_first_not_of("/\\"), path.size()));
    return safeName(path) + stamp;
}

fs::path saveBackup(const fs::path& folder, const reader::ReaderCandidate& reader,
                    const config::ConfigParameter& image) {
    const std::string stem = backupStem(reader, std::chrono::system_clock::now());
    // Two readers may report one serial, and be written at once by two programs: each name is
    // claimed in one step, so that neither backup takes the other's place.
    return writeNewFile(
        folder,
        [&](int taken) {
            return taken == 0 ? stem + ".bin" : stem + "-" + std::to_string(taken + 1) + ".bin";
        },
        std::string_view(reinterpret_cast<const char*>(image.data()), image.size()),
        NewFileAccess::OwnerOnly);
}

} // namespace cli
