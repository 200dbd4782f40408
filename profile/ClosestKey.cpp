/*
 * Suggests the nearest known setting key or settings table for a misspelt name, by edit distance.
 * Keys come from config::settingFields(), leaving out fields with an empty key. Table names are
 * every dotted prefix of those keys, each kept once, in the order first seen. Both lists are built
 * on first use and kept in function-local statics.
 */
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
    // The first row is the distance from an empty prefix of a: j insertions. As a trace, a = "ab"
    // and b = "b" give [0,1], then [1,1], then [2,1], so the result is 1.
    std::iota(row.begin(), row.end(), std::size_t{0});
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            // The old row[j] becomes the diagonal of the next column, so one row is enough for the
            // whole table.
            diagonal = above;
        }
    }
    return row[b.size()];
}

namespace {

// The candidate nearest to word by edit distance; the first on a tie.
std::string nearest(std::string_view word, const std::vector<std::string>& candidates) {
    std::string best;
    std::size_t bestDistance = 0;
    for (const std::string& candidate : candidates) {
        const std::size_t distance = editDistance(word, candidate);
        // The strict < keeps the earlier candidate on a tie. An empty candidate list returns an
        // empty string.
        if (best.empty() || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

const std::vector<std::string>& settingKeys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> all;
        for (const config::SettingField& field : config::settingFields()) {
            if (!field.key.empty()) {
                all.push_back(field.key);
            }
        }
        return all;
    }();
    return keys;
}

} // namespace

std::string closestKey(std::string_view key) {
    return nearest(key, settingKeys());
}

const std::vector<std::string>& settingTables() {
    static const std::vector<std::string> tables = [] {
        std::vector<std::string> all;
        for (const std::string& key : settingKeys()) {
            // Each dot ends one prefix, so "iso.track1.prefix" adds "iso" and then "iso.track1".
            for (std::size_t dot = key.find('.'); dot != std::string::npos;
                 dot = key.find('.', dot + 1)) {
                if (std::find(all.begin(), all.end(), key.substr(0, dot)) == all.end()) {
                    all.push_back(key.substr(0, dot));
                }
            }
        }
        return all;
    }();
    return tables;
}

bool isSettingTable(std::string_view name) {
    const auto& tables = settingTables();
    return std::find(tables.begin(), tables.end(), name) != tables.end();
}

std::string closestTable(std::string_view name) {
    return nearest(name, settingTables());
}

} // namespace profile
