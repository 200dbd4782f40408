#pragma once

#include "cli/ExitCode.h"

#include <stdexcept>
#include <string>

namespace cli {

// A command that cannot go on: what to tell the user (one or more lines) and the code to exit
// with. Thrown by the commands and the helpers under them; run() reports it.
class Failure : public std::runtime_error {
public:
    Failure(ExitCode code, const std::string& message)
        : std::runtime_error(message)
        , code_(code) {}

    ExitCode code() const { return code_; }

private:
    ExitCode code_;
};

} // namespace cli
