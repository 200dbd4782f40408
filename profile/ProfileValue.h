#pragma once

#include "config/Settings.h"

#include <string>
#include <variant>

namespace profile {

// A setting's value as a profile holds it: a check box or switch as a boolean; a list as the
// text of its entry, or false for no selection; the keypress mode as the name of its choice; a
// text as UTF-8.
using ProfileValue = std::variant<bool, std::string>;

ProfileValue profileValue(const config::SettingField& field, const config::SettingValue& value);

// Whether the field takes its value from its choices (a list, or the keypress mode).
bool hasChoices(const config::SettingField& field);

// Whether the field may be left with no entry selected, written as false.
bool allowsNoSelection(const config::SettingField& field);

} // namespace profile
