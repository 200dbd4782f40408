#pragma once

#include <array>
#include <string_view>

namespace cli {

// What the program's exit status tells a script; ExitCodeMeanings says what each means.
enum class ExitCode : int {
    Success = 0,
    Differ = 1,
    BadUsage = 2,
    NoReader = 3,
    Restored = 4,
    NotRestored = 5,
    Unchanged = 6,
};

// Of two readers' codes, the one the run exits with: 5, then 4, then 6, then 3, then 0.
ExitCode worse(ExitCode a, ExitCode b);

struct ExitCodeMeaning {
    ExitCode code;
    std::string_view meaning;
};

// The codes as --help lists them (the manual page says the same).
// clang-format off
inline constexpr std::array<ExitCodeMeaning, 7> ExitCodeMeanings = {{
    {ExitCode::Success,     "success: every reader written and verified or already up to date; list found a usable reader; diff found no difference"},
    {ExitCode::Differ,      "diff: the two differ; write --check: a reader would change"},
    {ExitCode::BadUsage,    "bad usage or a bad file; no reader was touched"},
    {ExitCode::NoReader,    "no usable reader: none present, or none can be opened"},
    {ExitCode::Restored,    "a write failed, but every reader it failed on was restored, or read back unchanged, and verified"},
    {ExitCode::NotRestored, "a reader was left in a partial or unknown state; the message names its backup and the command that retries"},
    {ExitCode::Unchanged,   "failed before any reader was changed: the reader was busy (lock) or could not be read"},
}};
// clang-format on

} // namespace cli
