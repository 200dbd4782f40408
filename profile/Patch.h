#pragma once

#include "config/ConfigParameter.h"
#include "config/Settings.h"

#include <cstddef>
#include <map>

namespace profile {

// A partial set of settings: the value of each setting that a profile names, by the setting's
// position in config::settingFields(). The settings it leaves out keep whatever they hold.
struct Patch {
    std::map<std::size_t, config::SettingValue> values;

    friend bool operator==(const Patch&, const Patch&) = default;
};

// The image that writing the patch over image gives: image decoded as the window would, the
// patch's values put in place of the settings they name, and the result encoded over image as
// the window's encode does (the bytes no setting owns are kept, the forced ones forced).
config::ConfigParameter applyPatch(const Patch& patch, const config::ConfigParameter& image);

} // namespace profile
