// The profile parser: any text is either refused with problems or read into a patch, never a
// crash; and a profile it accepts writes back to itself. Laid over an image, the patch gives
// settings whose profile, read again, names the same values for every key the text named, and
// the profile of any image, read and laid back over that image, changes nothing more than
// decode then encode does.
#include "FuzzCheck.h"
#include "FuzzedImage.h"

#include "config/ConfigParameter.h"
#include "config/Settings.h"
#include "profile/Patch.h"
#include "profile/ProfileReader.h"
#include "profile/ProfileWriter.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const ConfigParameter image = consumeImage(input);
    const std::string text = input.ConsumeRemainingBytesAsString();

    // The image's own profile, laid over it, is the same as decode then encode.
    FUZZ_CHECK(profile::applyPatch(profileOf(image), image) == config::reencoded(image));

    profile::Patch patch;
    try {
        patch = profile::readProfile(text, "fuzz");
    } catch (const profile::InvalidProfile& refused) {
        FUZZ_CHECK(!refused.problems().empty());
        return 0;
    }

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
