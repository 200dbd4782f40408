#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace profile {

// The number of single-character insertions, deletions and substitutions that turn a into b.
std::size_t editDistance(std::string_view a, std::string_view b);

// The setting key nearest to key by edit distance; the first in the settings' order on a tie.
std::string closestKey(std::string_view key);

} // namespace profile
