/*
 * Lays a Patch over an image: it decodes the image, replaces the named settings by position, and
 * encodes the result onto a copy.
 */
#include "profile/Patch.h"

namespace profile {

config::ConfigParameter applyPatch(const Patch& patch, const config::ConfigParameter& image) {
    config::Settings settings = config::decodeSettings(image);
    for (const auto& [position, value] : patch.values) {
        // at() throws std::out_of_range for a position past the decoded settings.
        settings.values.at(position) = value;
    }
    config::ConfigParameter patched = image;
    config::encodeSettings(settings, patched);
    return patched;
}

} // namespace profile
