#pragma once

#include "ConfigParameter.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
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

// The settings of one track of a format page, in the order the settings table lists them.
enum class TrackPart { Enabled, StartSentinel, EndSentinel, Lrc, Prefix, Suffix };

// Where a setting of a format page stands: its format, its track (from 1) and which of the
// track's settings it is.
struct TrackSlot {
    int format;
    int track;
    TrackPart part;

    friend bool operator==(const TrackSlot&, const TrackSlot&) = default;
};

// One bound control of the window: what it means, where it lives in the image, and how the
// window finds it.
struct SettingField {
    std::string name; // the control's object name, by which the window finds it
    std::string key;  // the stable profile key, "table.key"; empty for a row that only decodes
    FieldKind kind;
    std::uint16_t offset;
    std::uint8_t bits; // Bit: the mask; TrackCode: the shift of the code; otherwise 0
    // A list's entry texts, by index. A switch that is one of two choices (the keypress mode)
    // names them too: the value when the byte is 0, then when it is not.
    std::vector<std::string> choices;
    // The format page, track and part of a per-format setting; none for the general ones.
    std::optional<TrackSlot> slot = std::nullopt;
};

// Every bound control (91 of them), in the order encode and decode visit them.
const std::vector<SettingField>& settingFields();

// The position in settingFields() of a per-format setting.
std::size_t trackField(const TrackSlot& slot);

// The position in settingFields() (and in Settings::values) of the setting with that profile
// key; none for a key that names no setting.
std::optional<std::size_t> findSetting(std::string_view key);

// The bytes encode sets whatever the settings say: the flags of the fifth format position,
// which has no controls, always written on.
struct ForcedBytes {
    std::size_t offset;
    std::size_t count;
    std::uint8_t value;
};
inline constexpr ForcedBytes EncodeForcedBytes{offset::UnusedTrackFormatFlags, TrackCount, 0x80};

// What encode does with one byte of the image.
enum class ByteRole {
    Carried, // no setting owns it: encode leaves it as it was
    Setting, // encode derives it from the settings (a flags byte is rewritten whole)
    Forced,  // encode always writes the same value (EncodeForcedBytes)
};

// The role of every byte of the image, from the settings table and EncodeForcedBytes.
const std::array<ByteRole, ConfigSize>& imageByteRoles();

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

// Encode: writes the settings over the bytes of the image that they own, and sets
// EncodeForcedBytes; every other byte keeps its value.
void encodeSettings(const Settings& settings, ConfigParameter& image);

// What a Load followed by a Download gives for image: decoded, then encoded over itself.
ConfigParameter reencoded(const ConfigParameter& image);

} // namespace config
