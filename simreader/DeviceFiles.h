#pragma once

// The files that stand for the simulated devices' nodes, so that a program locks a simulated
// reader the way it locks a real one: on its node. They live in a folder of the library's own,
// made when the library is loaded and removed, with everything in it, when the library goes.
// A plugged device whose path lies in that folder has a file there, made when the device appears
// and removed when it goes (unplugged, moved to another path, or the bus reset), as the system
// makes and removes a device's node; a reader plugged back in gets a new file. A path elsewhere
// belongs to whoever gave it: the library neither makes nor removes it.

#include <set>
#include <string>

#include <sys/types.h>

namespace simreader {

class DeviceFiles {
public:
    DeviceFiles(); // makes the folder, or stops the process saying why
    ~DeviceFiles();
    DeviceFiles(const DeviceFiles&) = delete;
    DeviceFiles& operator=(const DeviceFiles&) = delete;

    const std::string& folder() const { return folder_; }

    // Makes the files of the paths in the folder that are missing, and removes those it made
    // whose paths are no longer given.
    void keep(const std::set<std::string>& paths);

private:
    bool inFolder(const std::string& path) const;

    std::string folder_;
    std::set<std::string> made_;
    // A child that ends with exit(3) after fork(2) (a death test's) runs this object's destructor
    // too; only the process that made the folder removes it.
    pid_t owner_;
};

} // namespace simreader
