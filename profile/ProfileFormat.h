#pragma once

// What marks a TOML file as a profile of the reader's settings.

#include <cstdint>
#include <string_view>

namespace profile {

// A profile opens with these two settings, in this order.
inline constexpr std::string_view FormatKey = "format";
inline constexpr std::string_view FormatName = "veltrane-profile";
inline constexpr std::string_view VersionKey = "version";
inline constexpr std::int64_t FormatVersion = 1;

// Whether a file's content is a profile rather than a raw image: text (no zero byte) whose first
// line that is neither blank nor a comment sets format. Its value is checked when the profile
// is read, so that a misspelt format name is reported as such, not as a raw image of the wrong
// size.
bool isProfileText(std::string_view content);

// Whether content is TOML: it parses as such, or it is nested deeper than a profile may be before
// any fault of syntax (and so is not parsed at all; see breachedLimit).
bool isToml(std::string_view content);

} // namespace profile
