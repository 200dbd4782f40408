// The profile parser: any text is either refused with problems or read into a patch, never a
// crash; and a profile it accepts writes back to itself. Laid over an image, the patch gives
// settings whose profile, read again, names the same values for every key the text named, and
// the profile of any image, read and laid back over that image, changes nothing more than
// decode then encode does. A text over 64 KiB is refused, and one that the look before parsing
// lets through nests no deeper, once parsed, than a profile's three levels: the look misses
// nothing the parser would build. scripts/fuzz gives this target inputs past 64 KiB.
#include "FuzzCheck.h"
#include "FuzzedImage.h"

#include "config/ConfigParameter.h"
#include "config/Settings.h"
#include "profile/Patch.h"
#include "profile/ProfileLimits.h"
#include "profile/ProfileReader.h"
#include "profile/ProfileWriter.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <toml++/toml.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using config::ConfigParameter;

// The profile that reading the image would write, read back: the parser must take it.
profile::Patch profileOf(const ConfigParameter& image) {
    try {
        return profile::readProfile(profile::writeProfile(config::decodeSettings(image)), "fuzz");
    } catch (const profile::InvalidProfile&) {
        FUZZ_CHECK(!"a written profile is refused by the reader");
    }
    return {};
}

// How deep a parsed document nests, counted as the limits count it: a key one level below its
// table, an array's tables at the array's own level, an array in an array one level below it.
// Walked without recursion, so that a document deeper than any stack is measured too.
std::size_t depthOf(const toml::table& root) {
    struct Pending {
        const toml::node* node;
        std::size_t level;
    };
    std::vector<Pending> pending{{&root, 0}};
    std::size_t deepest = 0;
    while (!pending.empty()) {
        const Pending next = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, next.level);
        if (const auto* table = next.node->as_table()) {
            for (const auto& entry : *table) {
                pending.push_back({&entry.second, next.level + 1});
            }
        } else if (const auto* array = next.node->as_array()) {
            for (const toml::node& element : *array) {
                if (element.is_array()) {
                    pending.push_back({&element, next.level + 1});
                } else if (element.is_table()) {
                    pending.push_back({&element, next.level});
                }
            }
        }
    }
    return deepest;
}

// What the look before parsing lets through, the parser builds no deeper than allowed.
void checkLimits(const std::string& text) {
    const auto breach = profile::breachedLimit(text);
    FUZZ_CHECK(text.size() <= profile::LargestProfile || (breach && !breach->line));
    if (breach) {
        return;
    }
    try {
        FUZZ_CHECK(depthOf(toml::parse(text)) <= profile::DeepestLevel);
    } catch (const toml::parse_error&) {
        // A fault of syntax: nothing is built.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const ConfigParameter image = consumeImage(input);
    const std::string text = input.ConsumeRemainingBytesAsString();

    // The image's own profile, laid over it, is the same as decode then encode.
    FUZZ_CHECK(profile::applyPatch(profileOf(image), image) == config::reencoded(image));

    checkLimits(text);

    profile::Patch patch;
    try {
        patch = profile::readProfile(text, "fuzz");
    } catch (const profile::InvalidProfile& refused) {
        FUZZ_CHECK(!refused.problems().empty());
        return 0;
    }
    FUZZ_CHECK(!profile::breachedLimit(text));

    // Accepted: what it gives, written out and read again, holds the same values it named.
    const ConfigParameter written = profile::applyPatch(patch, image);
    const profile::Patch again = profileOf(written);
    for (const auto& [field, value] : patch.values) {
        const auto found = again.values.find(field);
        FUZZ_CHECK(found != again.values.end());
        FUZZ_CHECK(found->second == value);
    }
    // And laying it over once more changes nothing.
    FUZZ_CHECK(profile::applyPatch(patch, written) == written);
    return 0;
}
