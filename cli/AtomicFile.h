#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace cli {

// Who may read a file that did not exist before.
enum class NewFileAccess {
    Umask,     // as the umask allows, as for any file the user has a command write
    OwnerOnly, // 0600, whatever the umask
};

// Writes a file so that it is never seen half-written. Once the content is ready, it goes into a
// new temporary file beside the target, made so that nothing can stand in its place (neither a
// file nor a symbolic link of its name), written and flushed to the disk through the descriptor
// that made it, and put in the target's place in one step; the folder is then flushed too. An
// existing regular file keeps its mode and owner (as far as this user may give them). Until
// that step the target stays as it was, and any failure, or a stop, leaves it so and removes the
// temporary file.
//
// A target that exists and is not a regular file (a FIFO, a terminal, a device, a symbolic
// link) is written to as it is instead, and stays what it was: a link is followed, where the
// system lets this user follow it. Errors are std::system_error naming the target.
class AtomicFile {
public:
    // Checks that the target can be written (its folder exists and may be written, or it is
    // there and may be written), so that a hopeless one is found before any other work. Creates
    // nothing.
    explicit AtomicFile(std::filesystem::path target, NewFileAccess access = NewFileAccess::Umask);

    // Writes bytes into the target.
    void commit(std::string_view bytes) const;

    const std::filesystem::path& target() const { return target_; }

private:
    std::filesystem::path target_;
    NewFileAccess access_;
};

// The same in one call.
void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                         NewFileAccess access = NewFileAccess::Umask);

// Writes bytes as a new file in folder, the same way, under the first of name(0), name(1), ...
// that nothing in the folder has: each name is claimed in one step, so that two programs at once
// never both take it and no earlier file is replaced. Returns the path taken.
std::filesystem::path writeNewFile(const std::filesystem::path& folder,
                                   const std::function<std::string(int)>& name,
                                   std::string_view bytes, NewFileAccess access);

} // namespace cli
