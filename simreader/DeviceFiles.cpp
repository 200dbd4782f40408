/*
 * Gives the simulated devices real files to lock. On construction it makes a private folder with
 * mkdtemp(3), placed beside the bus file, under an absolute TMPDIR, or under /tmp. keep() then
 * brings the folder's files in line with the paths it is given: it creates the missing ones empty
 * and unlinks those it made that are no longer wanted. Only the process that built the object
 * deletes the folder.
 */
#include "simreader/DeviceFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace simreader {

namespace {

// Beside the bus file that a test's subprocess is given, so that the test's own folder holds
// it even when the process is killed; else under TMPDIR when it names an absolute folder, as
// mktemp(1) does.
std::string folderTemplate() {
    std::string base = "/tmp";
    if (const char* bus = std::getenv("SIMREADER_BUS"); bus != nullptr && *bus != '\0') {
        // The path is made absolute first, so a bare name such as "bus.toml" run from /work gives
        // the folder /work, not an empty parent.
        base = std::filesystem::absolute(bus).parent_path().string();
    } else if (const char* temporary = std::getenv("TMPDIR");
               temporary != nullptr && temporary[0] == '/') {
        base = temporary;
    }
    // mkdtemp(3) needs the template to end in six X's, and it replaces them in place.
    return base + "/simreader-XXXXXX";
}

} // namespace

DeviceFiles::DeviceFiles()
    : folder_(folderTemplate())
    , owner_(getpid()) {
    // Writes the real name into folder_'s own buffer, so folder_ names the made folder from here
    // on.
    if (mkdtemp(folder_.data()) == nullptr) {
        std::fprintf(stderr, "simreader: cannot make a folder for the devices' files (%s): %s\n",
                     folder_.c_str(), std::strerror(errno));
        std::abort();
    }
}

DeviceFiles::~DeviceFiles() {
    if (getpid() != owner_) {
        return;
    }
    std::error_code ignored;
    // Failures are ignored, so the destructor never throws.
    std::filesystem::remove_all(folder_, ignored);
}

bool DeviceFiles::inFolder(const std::string& path) const {
    // Only a direct child of the folder matches: "<folder>/simhid0" does, "<folder>/a/b" does not,
    // and "<folder>/" is too short.
    return path.size() > folder_.size() + 1 && path.starts_with(folder_ + "/") &&
           path.find('/', folder_.size() + 1) == std::string::npos;
}

void DeviceFiles::keep(const std::set<std::string>& paths) {
    for (auto file = made_.begin(); file != made_.end();) {
        if (paths.contains(*file)) {
            ++file;
        } else {
            unlink(file->c_str());
            // erase returns the next element, so the loop does not advance the iterator a second
            // time.
            file = made_.erase(file);
        }
    }
    for (const std::string& path : paths) {
        if (!inFolder(path) || made_.contains(path)) {
            continue;
        }
        const int fd =
            open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            made_.insert(path);
        } else if (errno != EEXIST) {
            std::fprintf(stderr, "simreader: cannot make %s: %s\n", path.c_str(),
                         std::strerror(errno));
            std::abort();
        }
    }
}

} // namespace simreader
