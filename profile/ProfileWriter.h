#pragma once

#include "config/Settings.h"
#include "profile/ProfileValue.h"

#include <string>
#include <string_view>

namespace profile {

// A TOML basic string: quoted, with the quote and the backslash escaped and every control
// character (C0, DEL and C1) written as \uXXXX, so that the file shows no raw control byte.
std::string tomlString(std::string_view utf8);

// The two lines a profile opens with: format = "veltrane-profile", then version = 1.
std::string formatSetting();
std::string versionSetting();

// A profile value as TOML writes it: true, false or a basic string.
std::string tomlValue(const ProfileValue& value);

// The profile of the settings: format and version, then one table per group of settings in the
// window's order (card types, tracks, keypress, output, strings, then each format's tracks),
// each key in the order of config::settingFields().
std::string writeProfile(const config::Settings& settings);

// The same profile explained for the one who reads it: heading first, as comment lines (a
// control character in it shown as U+FFFD, so that the file stays TOML), and above each setting
// that takes one of a list of values, a comment naming them: # one of "Enable", "Disable", or
// false for none. It reads back to the same settings.
std::string writeExplainedProfile(const config::Settings& settings, std::string_view heading);

} // namespace profile
