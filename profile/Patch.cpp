#include "profile/Patch.h"

namespace profile {

Patch completePatch(const config::Settings& settings) {
    Patch patch;
    const auto& fields = config::settingFields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!fields[i].key.empty()) {
            patch.values.emplace(i, settings.values[i]);
        }
    }
    return patch;
}

config::ConfigParameter applyPatch(const Patch& patch, const config::ConfigParameter& image) {
    config::Settings settings = config::decodeSettings(image);
    for (const auto& [position, value] : patch.values) {
        settings.values.at(position) = value;
    }
    config::ConfigParameter patched = image;
    config::encodeSettings(settings, patched);
    return patched;
}

} // namespace profile
