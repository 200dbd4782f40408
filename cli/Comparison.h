#pragma once

#include "cli/Json.h"
#include "config/ConfigParameter.h"
#include "config/Settings.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cli {

// A setting that two configurations show differently, by its position in settingFields().
struct SettingDifference {
    std::size_t position;
    config::SettingValue a;
    config::SettingValue b;
};

// A byte that differs and that the settings do not explain.
struct ByteDifference {
    std::size_t offset;
    std::uint8_t a;
    std::uint8_t b;
};

struct Differences {
    std::vector<SettingDifference> settings;
    std::vector<ByteDifference> bytes;

    bool none() const { return settings.empty() && bytes.empty(); }
};

// Compares every byte of two images. Decodes both as the window would and lists the settings
// (those with a key) that differ, then each differing byte that the settings do not explain: one
// that no setting owns (config::imageByteRoles: carried, or forced by encode), or a setting's
// byte that on either side holds more than its settings show, so that encoding them would
// change it (a bit no setting owns, a code no list has, bytes after a text's end). So the
// result is empty exactly when the images are equal.
Differences compareImages(const config::ConfigParameter& a, const config::ConfigParameter& b);

// The differences as diff lists them, a line each: "output.beep: true -> false" for a setting,
// with its values as a profile holds them, then "0x1f0: 0x00 -> 0x5a" for a byte.
std::vector<std::string> differenceLines(const Differences& differences);

// A differing setting for --json: its key, then its two values as a profile holds them under the
// names the output gives the sides: {"key": "output.beep", "a": true, "b": false}.
Json settingDifferenceJson(const SettingDifference& setting, const char* nameA, const char* nameB);

} // namespace cli
