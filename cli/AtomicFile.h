#pragma once

#include <filesystem>
#include <string_view>

namespace cli {

// Writes a file so that it is never seen half-written: the bytes go to a new file in the same
// folder, are flushed to the disk, and the new file then takes the target's name in one step.
// Until that step an existing file of the target's name stays as it was, and any failure leaves
// it so. Errors are std::system_error naming the file.
class AtomicFile {
public:
    // Creates the temporary file beside target at once, so that a folder that cannot be written
    // is found before any other work.
    explicit AtomicFile(std::filesystem::path target);
    // Removes the temporary file unless commit() put it in place.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Writes bytes to the temporary file, flushes it to the disk and renames it over the target.
    void commit(std::string_view bytes);

    const std::filesystem::path& target() const { return target_; }

private:
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    bool committed_ = false;
};

// The same in one call.
void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);

} // namespace cli
