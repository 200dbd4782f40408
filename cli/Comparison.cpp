/*
 * Compares two configuration images both as decoded settings and as raw bytes, then renders the
 * result as text lines or JSON. compareImages lists setting differences first, then the bytes
 * those settings do not account for. differenceLines and settingDifferenceJson render these
 * entries through the profile formatting, so values read as a profile holds them.
 */
#include "cli/Comparison.h"

#include "cli/Json.h"
#include "profile/ProfileValue.h"
#include "profile/ProfileWriter.h"

namespace cli {

Differences compareImages(const config::ConfigParameter& a, const config::ConfigParameter& b) {
    Differences differences;
    const config::Settings settingsA = config::decodeSettings(a);
    const config::Settings settingsB = config::decodeSettings(b);
    const auto& fields = config::settingFields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // Fields without a key are skipped, so they never appear as a setting difference.
        if (!fields[i].key.empty() && settingsA.values[i] != settingsB.values[i]) {
            differences.settings.push_back({i, settingsA.values[i], settingsB.values[i]});
        }
    }
    // A setting's byte that both sides hold as their settings encode it can differ only because
    // a setting differs: encode writes each such byte from the settings that own it alone.
    config::ConfigParameter encodedA = a;
    // Re-encoding each side's own settings over a copy of itself shows which setting bytes those
    // settings fully account for.
    config::encodeSettings(settingsA, encodedA);
    config::ConfigParameter encodedB = b;
    config::encodeSettings(settingsB, encodedB);
    const auto& roles = config::imageByteRoles();
    for (std::size_t at = 0; at < config::ConfigSize; ++at) {
        // A byte counts as explained only if it is a setting byte and re-encoding left it
        // unchanged on both sides. For example, a differing setting byte with an unowned bit set
        // on side a gets encodedA[at] != a[at], so it is listed.
        const bool explained = roles[at] == config::ByteRole::Setting && encodedA[at] == a[at] &&
                               encodedB[at] == b[at];
        if (a[at] != b[at] && !explained) {
            differences.bytes.push_back({at, a[at], b[at]});
        }
    }
    return differences;
}

std::vector<std::string> differenceLines(const Differences& differences) {
    const auto shown = [](std::size_t position, const config::SettingValue& value) {
        return profile::tomlValue(profile::profileValue(config::settingFields()[position], value));
    };
    std::vector<std::string> lines;
    for (const SettingDifference& setting : differences.settings) {
        lines.push_back(config::settingFields()[setting.position].key + ": " +
                        shown(setting.position, setting.a) + " -> " +
                        shown(setting.position, setting.b));
    }
    for (const ByteDifference& byte : differences.bytes) {
        lines.push_back(hexOffset(byte.offset) + ": 0x" + hexDigits(byte.a, 2) + " -> 0x" +
                        hexDigits(byte.b, 2));
    }
    return lines;
}

Json settingDifferenceJson(const SettingDifference& setting, const char* nameA, const char* nameB) {
    const config::SettingField& field = config::settingFields()[setting.position];
    return {{"key", field.key},
            {nameA, settingJson(field, setting.a)},
            {nameB, settingJson(field, setting.b)}};
}

} // namespace cli
