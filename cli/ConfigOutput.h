#pragma once

#include "cli/AtomicFile.h"
#include "cli/Json.h"
#include "cli/Session.h"
#include "config/ConfigParameter.h"

#include <optional>
#include <string>

namespace cli {

enum class FileForm {
    Profile, // the settings as TOML
    Raw,     // the 512 bytes of the image
};

// The name that -o takes for stdout.
inline constexpr const char* StdoutName = "-";

// Where a command puts a configuration: the file named with -o (as AtomicFile writes it), or
// stdout when none is named or it is "-". Made before any reader is touched, so that a file that
// cannot be written, or a raw image bound for a terminal, stops the command first (Failure,
// BadUsage).
class ConfigOutput {
public:
    ConfigOutput(Session& session, const std::string& path, FileForm form);

    // Writes the image; a profile explained, under heading (where it comes from). With --json,
    // stdout gets result with the configuration (and the file written, if any) added, instead of
    // the file's content.
    void write(const config::ConfigParameter& image, const std::string& heading,
               Json result = Json::object());

private:
    Session& session_;
    FileForm form_;
    std::optional<AtomicFile> file_;
};

} // namespace cli
