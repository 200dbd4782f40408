#include "Settings.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace config {

namespace {

std::vector<SettingField> makeSettingFields() {
    using enum FieldKind;
    std::vector<SettingField> fields = {
        {"CheckBoxISO", Bit, offset::CardTypeFlags, 0x80, 0},
        {"CheckBoxAAMVA", Bit, offset::CardTypeFlags, 0x40, 0},
        {"CheckBoxCADMV", Bit, offset::CardTypeFlags, 0x20, 0},
        {"CheckBoxJIS", Bit, offset::CardTypeFlags, 0x10, 0},
        {"CheckBox7BitTK2", Bit, offset::CardTypeFlags, 0x08, 0},
        {"CheckBoxSSES_DC", Bit, offset::CardTypeFlags, 0x04, 0},
        {"CheckBoxBA2B", Bit, offset::CardTypeFlags, 0x02, 0},
        {"ComboBoxTK1", TrackCode, offset::TrackIdModes, 6, 3},
        {"ComboBoxTK2", TrackCode, offset::TrackIdModes, 4, 3},
        {"ComboBoxTK3", TrackCode, offset::TrackIdModes, 2, 3},
        {"RadioButtonALTKEY", Switch, offset::KeypressMode, 0, 0},
        {"RadioButtonMAPKEY", SwitchOff, offset::KeypressMode, 0, 0},
        {"CheckBoxBeep", Switch, offset::BeepEnable, 0, 0},
        {"ComboBoxError", ListCode, offset::TrackErrorMode, 0, 4},
        {"ComboBoxEnter", ListCode, offset::AddEnterMode, 0, 4}, // the fourth entry is empty
        {"EditPostStr", Text, offset::PostCardString, 0, 0},
        {"EditPreStr", Text, offset::PreCardString, 0, 0},
        {"EditEmptyStr", Text, offset::EmptyMsgString, 0, 0},
        {"EditErrorStr", Text, offset::ErrorMsgString, 0, 0},
    };

    // The four format pages are alike: one group of controls per track.
    for (int format = 0; format < CardFormatCount; ++format) {
        const std::string name = CardFormatNames[format];
        for (int track = 1; track <= TrackCount; ++track) {
            const std::string n = std::to_string(track);
            const auto flags = static_cast<std::uint16_t>(trackFormatFlagsOffset(format, track));
            fields.push_back({"CheckBox" + name + n, Bit, flags, 0x80, 0});
            fields.push_back({"CheckBox" + name + "SS" + n, Bit, flags, 0x40, 0});
            fields.push_back({"CheckBox" + name + "ES" + n, Bit, flags, 0x20, 0});
            fields.push_back({"CheckBox" + name + "LRC" + n, Bit, flags, 0x10, 0});
            fields.push_back({"EditPrefix" + name + n, Text,
                              static_cast<std::uint16_t>(trackPrefixOffset(format, track)), 0, 0});
            fields.push_back({"EditSuffix" + name + n, Text,
                              static_cast<std::uint16_t>(trackSuffixOffset(format, track)), 0, 0});
        }
    }
    return fields;
}

// A list shows only the indexes of its entries; any other code reads as no selection.
int listIndex(int code, int items) {
    return code < items ? code : -1;
}

std::uint8_t listCode(int index, int items, std::uint8_t none) {
    return index >= 0 && index < items ? static_cast<std::uint8_t>(index) : none;
}

std::size_t fieldIndex(std::string_view name) {
    const auto& fields = settingFields();
    const auto it = std::find_if(fields.begin(), fields.end(),
                                 [name](const SettingField& field) { return field.name == name; });
    if (it == fields.end()) {
        throw std::out_of_range("no bound control named " + std::string(name));
    }
    return static_cast<std::size_t>(it - fields.begin());
}

} // namespace

const std::vector<SettingField>& settingFields() {
    static const std::vector<SettingField> fields = makeSettingFields();
    return fields;
}

Settings::Settings() {
    for (const SettingField& field : settingFields()) {
        switch (field.kind) {
        case FieldKind::Bit:
        case FieldKind::Switch:
        case FieldKind::SwitchOff:
            values.emplace_back(false);
            break;
        case FieldKind::TrackCode:
        case FieldKind::ListCode:
            values.emplace_back(-1);
            break;
        case FieldKind::Text:
            values.emplace_back(std::string());
            break;
        }
    }
}

SettingValue& Settings::operator[](std::string_view name) {
    return values.at(fieldIndex(name));
}

const SettingValue& Settings::operator[](std::string_view name) const {
    return values.at(fieldIndex(name));
}

Settings decodeSettings(const ConfigParameter& image) {
    Settings settings;
    const auto& fields = settingFields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const SettingField& field = fields[i];
        const std::uint8_t byte = image[field.offset];
        SettingValue& value = settings.values[i];
        switch (field.kind) {
        case FieldKind::Bit:
            value = (byte & field.bits) != 0;
            break;
        case FieldKind::TrackCode:
            value = listIndex((byte >> field.bits) & 3, field.items);
            break;
        case FieldKind::ListCode:
            value = listIndex(byte, field.items);
            break;
        case FieldKind::Switch:
            value = byte != 0;
            break;
        case FieldKind::SwitchOff:
            value = byte == 0;
            break;
        case FieldKind::Text: {
            const auto begin = image.begin() + field.offset;
            value = std::string(begin, std::find(begin, begin + TextFieldSize, 0));
            break;
        }
        }
    }
    return settings;
}

void encodeSettings(const Settings& settings, ConfigParameter& image) {
    const auto& fields = settingFields();

    // Flag and code bytes are rewritten whole, so the bits no control owns come out 0.
    for (const SettingField& field : fields) {
        if (field.kind == FieldKind::Bit || field.kind == FieldKind::TrackCode) {
            image[field.offset] = 0;
        }
    }

    for (std::size_t i = 0; i < fields.size(); ++i) {
        const SettingField& field = fields[i];
        const SettingValue& value = settings.values[i];
        switch (field.kind) {
        case FieldKind::Bit:
            if (std::get<bool>(value)) {
                image[field.offset] |= field.bits;
            }
            break;
        case FieldKind::TrackCode:
            image[field.offset] |= static_cast<std::uint8_t>(
                listCode(std::get<int>(value), field.items, 3) << field.bits);
            break;
        case FieldKind::ListCode:
            image[field.offset] = listCode(std::get<int>(value), field.items, 0xFF);
            break;
        case FieldKind::Switch:
            image[field.offset] = std::get<bool>(value) ? 1 : 0;
            break;
        case FieldKind::SwitchOff:
            break; // its partner alone says what the byte holds
        case FieldKind::Text: {
            const std::string& text = std::get<std::string>(value);
            const std::size_t length = std::min(text.size(), TextFieldSize);
            const auto begin = image.begin() + field.offset;
            std::fill(std::copy_n(text.begin(), length, begin), begin + TextFieldSize, 0);
            break;
        }
        }
    }

    // The fifth format position has no controls; its tracks are always written on, as shipped.
    std::fill_n(image.begin() + offset::UnusedTrackFormatFlags, TrackCount, 0x80);
}

} // namespace config
