#pragma once

#include "profile/Patch.h"

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace profile {

// One thing wrong with a profile, where it was found.
struct ProfileProblem {
    std::string source;              // the file, as the caller named it
    std::optional<std::size_t> line; // from 1; none where no line can be named
    std::string key;                 // the dotted key; empty for a fault of the TOML itself
    std::string message;

    // "source:line: key: message", leaving out what is not known.
    std::string describe() const;

    friend bool operator==(const ProfileProblem&, const ProfileProblem&) = default;
};

// A profile that cannot be used, with every problem found in it, in the order of the file.
class InvalidProfile : public std::runtime_error {
public:
    explicit InvalidProfile(std::vector<ProfileProblem> problems);
    const std::vector<ProfileProblem>& problems() const { return problems_; }

private:
    std::vector<ProfileProblem> problems_;
};

// Reads a profile's text into the patch it describes. Everything is checked, and nothing is
// returned unless everything holds: the TOML syntax; format and version (when either is wrong,
// nothing else is looked at); then every key, which must name a setting (the closest one is
// suggested) and hold a value of its kind: a boolean, one of a list's entries (or false for no
// selection), the keypress mode's "key_map" or "alt_asc", or a text of at most 8 bytes in
// Windows-1252 without U+0000. Throws InvalidProfile otherwise; source names the file in it.
Patch readProfile(std::string_view text, std::string_view source);

} // namespace profile
