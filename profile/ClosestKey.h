#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace profile {

// The number of single-character insertions, deletions and substitutions that turn a into b.
std::size_t editDistance(std::string_view a, std::string_view b);

// The setting key nearest to key by edit distance; the first in the settings' order on a tie.
std::string closestKey(std::string_view key);

// The dotted names of the tables that hold settings, in the settings' order: "card_types",
// "tracks", ..., "iso", "iso.track1", ...
const std::vector<std::string>& settingTables();

// Whether name is one of settingTables().
bool isSettingTable(std::string_view name);

// The table of settings nearest to name by edit distance; the first in their order on a tie.
std::string closestTable(std::string_view name);

} // namespace profile
