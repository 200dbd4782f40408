#include "cli/Comparison.h"

namespace cli {

Differences compareImages(const config::ConfigParameter& a, const config::ConfigParameter& b) {
    Differences differences;
    const config::Settings settingsA = config::decodeSettings(a);
    const config::Settings settingsB = config::decodeSettings(b);
    const auto& fields = config::settingFields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!fields[i].key.empty() && settingsA.values[i] != settingsB.values[i]) {
            differences.settings.push_back({i, settingsA.values[i], settingsB.values[i]});
        }
    }
    // A setting's byte that both sides hold as their settings encode it can differ only because
    // a setting differs: encode writes each such byte from the settings that own it alone.
    config::ConfigParameter encodedA = a;
    config::encodeSettings(settingsA, encodedA);
    config::ConfigParameter encodedB = b;
    config::encodeSettings(settingsB, encodedB);
    const auto& roles = config::imageByteRoles();
    for (std::size_t at = 0; at < config::ConfigSize; ++at) {
        const bool explained = roles[at] == config::ByteRole::Setting && encodedA[at] == a[at] &&
                               encodedB[at] == b[at];
        if (a[at] != b[at] && !explained) {
            differences.bytes.push_back({at, a[at], b[at]});
        }
    }
    return differences;
}

} // namespace cli
