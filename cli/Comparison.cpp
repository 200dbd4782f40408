#include "cli/Comparison.h"

namespace cli {

Differences compareImages(const config::ConfigParameter& a, const config::ConfigParameter& b,
                          bool unownedBytes) {
    Differences differences;
    const config::Settings settingsA = config::decodeSettings(a);
    const config::Settings settingsB = config::decodeSettings(b);
    const auto& fields = config::settingFields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!fields[i].key.empty() && settingsA.values[i] != settingsB.values[i]) {
            differences.settings.push_back({i, settingsA.values[i], settingsB.values[i]});
        }
    }
    if (unownedBytes) {
        const auto& roles = config::imageByteRoles();
        for (std::size_t at = 0; at < config::ConfigSize; ++at) {
            if (roles[at] != config::ByteRole::Setting && a[at] != b[at]) {
                differences.bytes.push_back({at, a[at], b[at]});
            }
        }
    }
    return differences;
}

} // namespace cli
