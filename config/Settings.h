#pragma once

#include "ConfigParameter.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace config {

// How a bound control's value sits in the image.
enum class FieldKind {
    Bit,       // check box: one bit of a flags byte that encode rewrites whole
    TrackCode, // list: a 2-bit code of TrackIdModes; no selection encodes as 3
    ListCode,  // list: a whole byte holding the index; no selection encodes as 0xFF
    Switch,    // check box or radio button: a whole byte, written 0 or 1, read as on when not 0
    SwitchOff, // the other radio button of a pair: checked when the byte is 0; never encoded
    Text,      // edit: an 8-byte text field of single-byte characters
};

// One bound control of the window: its object name, its kind and where it lives in the image.
struct SettingField {
    std::string name;
    FieldKind kind;
    std::uint16_t offset;
    std::uint8_t bits;  // Bit: the mask; TrackCode: the shift of the code; otherwise 0
    std::uint8_t items; // TrackCode and ListCode: the number of list entries; otherwise 0
};

// Every bound control (91 of them), in the order encode and decode visit them.
const std::vector<SettingField>& settingFields();

// A check box or radio button holds a bool, a list the selected index (-1 for none),
// an edit its text as single-byte (Windows-1252) bytes.
using SettingValue = std::variant<bool, int, std::string>;

// The settings: one value per bound control, parallel to settingFields().
class Settings {
public:
    Settings(); // false, -1 and empty text everywhere

    // Access by control name; throws std::out_of_range for a name that is not a bound control.
    SettingValue& operator[](std::string_view name);
    const SettingValue& operator[](std::string_view name) const;

    bool flag(std::string_view name) const { return std::get<bool>((*this)[name]); }
    int index(std::string_view name) const { return std::get<int>((*this)[name]); }
    const std::string& text(std::string_view name) const {
        return std::get<std::string>((*this)[name]);
    }

    std::vector<SettingValue> values; // values[i] belongs to settingFields()[i]

    friend bool operator==(const Settings&, const Settings&) = default;
};

// Decode: the settings an image shows. Reads the image only.
Settings decodeSettings(const ConfigParameter& image);

// Encode: writes the settings over the bytes of the image that they own, and forces
// 0x02C-0x02E to 0x80; every other byte keeps its value.
void encodeSettings(const Settings& settings, ConfigParameter& image);

} // namespace config
