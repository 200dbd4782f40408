// The image codec: for any image, and for any settings the window or a profile could hand it,
// encode keeps the bytes no setting owns, forces the bytes it forces, and decode then encode
// changes nothing more once it has been applied.
#include "FuzzCheck.h"
#include "FuzzedImage.h"

#include "config/ConfigParameter.h"
#include "config/Settings.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

using config::ByteRole;
using config::ConfigParameter;
using config::FieldKind;

// Encode's promise about every byte it does not derive from the settings.
void checkUnownedBytes(const ConfigParameter& before, const ConfigParameter& after) {
    const auto& roles = config::imageByteRoles();
    for (std::size_t at = 0; at < config::ConfigSize; ++at) {
        if (roles[at] == ByteRole::Carried)
            FUZZ_CHECK(after[at] == before[at]);
        if (roles[at] == ByteRole::Forced)
            FUZZ_CHECK(after[at] == config::EncodeForcedBytes.value);
    }
}

// Any value of the right type: lists may be given indexes that are no entry's, texts any bytes
// of any length, NULs included.
config::Settings anySettings(FuzzedDataProvider& input) {
    config::Settings settings;
    const auto& fields = config::settingFields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        switch (fields[i].kind) {
        case FieldKind::Bit:
        case FieldKind::Switch:
        case FieldKind::SwitchOff:
            settings.values[i] = input.ConsumeBool();
            break;
        case FieldKind::TrackCode:
        case FieldKind::ListCode:
            settings.values[i] = input.ConsumeIntegral<int>();
            break;
        case FieldKind::Text:
            settings.values[i] = input.ConsumeRandomLengthString(2 * config::TextFieldSize);
            break;
        }
    }
    return settings;
}

// What a setting must read back as once encoded: a text up to its first NUL and at most one
// field long, a list index only when it names an entry.
bool readsBackAs(const config::SettingField& field, const config::SettingValue& given,
                 const config::SettingValue& read) {
    switch (field.kind) {
    case FieldKind::Bit:
    case FieldKind::Switch:
        return read == given;
    case FieldKind::SwitchOff:
        return true; // never encoded: its partner says what the byte holds
    case FieldKind::TrackCode:
    case FieldKind::ListCode: {
        const int index = std::get<int>(given);
        const bool entry = index >= 0 && static_cast<std::size_t>(index) < field.choices.size();
        return std::get<int>(read) == (entry ? index : -1);
    }
    case FieldKind::Text: {
        const std::string& text = std::get<std::string>(given);
        const std::string kept =
            text.substr(0, std::min(text.find('\0'), std::size_t{config::TextFieldSize}));
        return std::get<std::string>(read) == kept;
    }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const ConfigParameter image = consumeImage(input);

    // Decode then encode over the image that was decoded: the settings keep their meaning, and
    // a second round changes nothing.
    const ConfigParameter once = config::reencoded(image);
    checkUnownedBytes(image, once);
    FUZZ_CHECK(config::reencoded(once) == once);
    FUZZ_CHECK(config::decodeSettings(once) == config::decodeSettings(image));

    // Any settings over that image.
    const config::Settings settings = anySettings(input);
    ConfigParameter encoded = image;
    config::encodeSettings(settings, encoded);
    checkUnownedBytes(image, encoded);
    FUZZ_CHECK(config::reencoded(encoded) == encoded);
    const config::Settings read = config::decodeSettings(encoded);
    const auto& fields = config::settingFields();
    for (std::size_t i = 0; i < fields.size(); ++i)
        FUZZ_CHECK(readsBackAs(fields[i], settings.values[i], read.values[i]));
    return 0;
}
