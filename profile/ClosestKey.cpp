#include "profile/ClosestKey.h"

#include "config/Settings.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace profile {

std::size_t editDistance(std::string_view a, std::string_view b) {
    // One row of the distance table at a time: row[j] is the distance from a's prefix to b's
    // first j characters.
    std::vector<std::size_t> row(b.size() + 1);
    std::iota(row.begin(), row.end(), std::size_t{0});
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string closestKey(std::string_view key) {
    std::string best;
    std::size_t bestDistance = 0;
    for (const config::SettingField& field : config::settingFields()) {
        if (field.key.empty()) {
            continue;
        }
        const std::size_t distance = editDistance(key, field.key);
        if (best.empty() || distance < bestDistance) {
            best = field.key;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace profile
