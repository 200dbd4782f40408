#pragma once

#include "config/ConfigParameter.h"
#include "config/Settings.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cli {

// A setting that two configurations show differently, by its position in settingFields().
struct SettingDifference {
    std::size_t position;
    config::SettingValue a;
    config::SettingValue b;
};

// A byte that no setting owns and that differs.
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

// Decodes both images as the window would and lists the settings (those with a key) that differ;
// with unownedBytes, also the bytes that no setting owns (config::imageByteRoles: carried or
// forced by encode) that differ.
Differences compareImages(const config::ConfigParameter& a, const config::ConfigParameter& b,
                          bool unownedBytes);

} // namespace cli
