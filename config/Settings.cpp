/*
 * Describes each setting the window edits as a row with its control name, key, kind, offset, bits
 * and choices, and moves values between those rows and the 512-byte image. The rows are built
 * once: 19 fixed ones, then six for each track of each of the four formats, 91 in all. A Settings
 * object keeps one value per row at that row's index, so decodeSettings, encodeSettings and the
 * lookups all rely on the row order staying fixed. imageByteRoles says which image bytes a row
 * owns, which encode forces, and which pass through untouched.
 */
#include "Settings.h"

#include "ControlNames.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace config {

namespace {

// The entry texts of the lists, as the window shows them; a list value is its entry's text.
const std::vector<std::string> TrackChoices = {"Disable", "Enable",
                                               "Enable/Required (Error if blank) "};
const std::vector<std::string> ErrorChoices = {"Not send any data", "Send Good Track Data only",
                                               "Send TrackData + ErrorMsg",
                                               "Send TrackData+ErrorMsg+EmptyMsg"};
// Four entries, so codes 0 to 3 each decode to an index, and only a byte of 4 or more reads as no
// selection.
const std::vector<std::string> EnterChoices = {"none", "for each track [ENTER1]",
                                               "for a swipe date [ENTER2]", ""};
// The two radio buttons are one setting: the mode when the byte is 0, then when it is not.
const std::vector<std::string> KeypressChoices = {"key_map", "alt_asc"};

// For Bit rows, bits is a mask. For TrackCode rows it is a shift: 6, 4 and 2 place each track's
// two-bit code in the one TrackIdModes byte. The two keypress rows share one byte.
std::vector<SettingField> makeSettingFields() {
    using enum FieldKind;
    using namespace offset;
    // clang-format off
    std::vector<SettingField> fields = {
        // name, key, kind, offset, bits, choices
        {"CheckBoxISO",       "card_types.iso",           Bit,       CardTypeFlags,  0x80, {}},
        {"CheckBoxAAMVA",     "card_types.aamva",         Bit,       CardTypeFlags,  0x40, {}},
        {"CheckBoxCADMV",     "card_types.cadmv",         Bit,       CardTypeFlags,  0x20, {}},
        {"CheckBoxJIS",       "card_types.jis",           Bit,       CardTypeFlags,  0x10, {}},
        {"CheckBox7BitTK2",   "card_types.track2_7bit",   Bit,       CardTypeFlags,  0x08, {}},
        {"CheckBoxSSES_DC",   "card_types.sentinels_d_c", Bit,       CardTypeFlags,  0x04, {}},
        {"CheckBoxBA2B",      "card_types.ba_ss_b",       Bit,       CardTypeFlags,  0x02, {}},
        {"ComboBoxTK1",       "tracks.track1",            TrackCode, TrackIdModes,   6,    TrackChoices},
        {"ComboBoxTK2",       "tracks.track2",            TrackCode, TrackIdModes,   4,    TrackChoices},
        {"ComboBoxTK3",       "tracks.track3",            TrackCode, TrackIdModes,   2,    TrackChoices},
        {"RadioButtonALTKEY", "keypress.mode",            Switch,    KeypressMode,   0,    KeypressChoices},
        {"RadioButtonMAPKEY", "",                         SwitchOff, KeypressMode,   0,    {}},
        {"CheckBoxBeep",      "output.beep",              Switch,    BeepEnable,     0,    {}},
        {"ComboBoxError",     "output.track_error",       ListCode,  TrackErrorMode, 0,    ErrorChoices},
        {"ComboBoxEnter",     "output.add_enter",         ListCode,  AddEnterMode,   0,    EnterChoices},
        {"EditPostStr",       "strings.post_card",        Text,      PostCardString, 0,    {}},
        {"EditPreStr",        "strings.pre_card",         Text,      PreCardString,  0,    {}},
        {"EditEmptyStr",      "strings.empty_msg",        Text,      EmptyMsgString, 0,    {}},
        {"EditErrorStr",      "strings.error_msg",        Text,      ErrorMsgString, 0,    {}},
    };
    // clang-format on

    // The four format pages are alike: one group of controls per track.
    for (int format = 0; format < CardFormatCount; ++format) {
        // For AAMVA track 2, the flags byte is 0x20 + 3 + 1 = 0x24, the prefix is at 0x100 + 48 +
        // 16 = 0x140, and the suffix is 8 bytes on, at 0x148.
        for (int track = 1; track <= TrackCount; ++track) {
            const std::string table =
                std::string(CardFormatKeys[format]) + ".track" + std::to_string(track) + ".";
            const auto flags = static_cast<std::uint16_t>(trackFormatFlagsOffset(format, track));
            const auto prefix = static_cast<std::uint16_t>(trackPrefixOffset(format, track));
            const auto suffix = static_cast<std::uint16_t>(trackSuffixOffset(format, track));
            // With ISO and track 3, name("CheckBox", "LRC") gives "CheckBoxISOLRC3".
            const auto name = [&](std::string_view head, std::string_view tail = {}) {
                return formatControlName(head, format, tail, track);
            };
            const auto slot = [&](TrackPart part) {
                return TrackSlot{format, track, part};
            };
            using enum TrackPart;
            // clang-format off
            fields.push_back({name("CheckBox"),        table + "enabled",        Bit,  flags,  0x80, {}, slot(Enabled)});
            // A track's flags take the top four bits of its byte. The low four bits belong to no
            // row, so encode leaves them 0.
            fields.push_back({name("CheckBox", "SS"),  table + "start_sentinel", Bit,  flags,  0x40, {}, slot(StartSentinel)});
            fields.push_back({name("CheckBox", "ES"),  table + "end_sentinel",   Bit,  flags,  0x20, {}, slot(EndSentinel)});
            fields.push_back({name("CheckBox", "LRC"), table + "lrc",            Bit,  flags,  0x10, {}, slot(Lrc)});
            fields.push_back({name("EditPrefix"),      table + "prefix",         Text, prefix, 0,    {}, slot(Prefix)});
            fields.push_back({name("EditSuffix"),      table + "suffix",         Text, suffix, 0,    {}, slot(Suffix)});
            // clang-format on
        }
    }
    return fields;
}

// The bytes a field's value occupies in the image.
std::size_t fieldWidth(const SettingField& field) {
    // A text owns eight bytes and anything else owns one, even where several rows share that byte.
    return field.kind == FieldKind::Text ? TextFieldSize : 1;
}

// Every byte starts Carried and each row's bytes become Setting. The forced range is filled last,
// so where it overlaps a setting the byte reads Forced.
std::array<ByteRole, ConfigSize> makeImageByteRoles() {
    std::array<ByteRole, ConfigSize> roles{};
    roles.fill(ByteRole::Carried);
    for (const SettingField& field : settingFields()) {
        std::fill_n(roles.begin() + field.offset, fieldWidth(field), ByteRole::Setting);
    }
    std::fill_n(roles.begin() + EncodeForcedBytes.offset, EncodeForcedBytes.count,
                ByteRole::Forced);
    return roles;
}

// A list shows only the indexes of its entries; any other code reads as no selection.
int listIndex(int code, std::size_t items) {
    // With four choices, codes 0 to 3 stay as they are and 4 or more give -1. The unsigned cast
    // makes a negative code fail the same test.
    return static_cast<std::size_t>(code) < items ? code : -1;
}

// The inverse of listIndex: an index outside the list writes none. Encode passes 3 for a track
// code, which decodes back as -1 since there are three choices, and 0xFF for a list.
std::uint8_t listCode(int index, std::size_t items, std::uint8_t none) {
    return index >= 0 && static_cast<std::size_t>(index) < items ? static_cast<std::uint8_t>(index)
                                                                 : none;
}

// Searches the rows by control name, one by one; an unknown name throws.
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

// Built on the first call and then kept; a static local is initialised only once, even if threads
// call at the same time.
const std::vector<SettingField>& settingFields() {
    static const std::vector<SettingField> fields = makeSettingFields();
    return fields;
}

// Gives the index of the first row whose slot matches; an unknown format, track or part throws.
std::size_t trackField(const TrackSlot& slot) {
    const auto& fields = settingFields();
    const auto it = std::find_if(fields.begin(), fields.end(),
                                 [&slot](const SettingField& field) { return field.slot == slot; });
    if (it == fields.end()) {
        throw std::out_of_range("no setting at format " + std::to_string(slot.format) + ", track " +
                                std::to_string(slot.track));
    }
    return static_cast<std::size_t>(it - fields.begin());
}

std::optional<std::size_t> findSetting(std::string_view key) {
    if (key.empty()) {
        return std::nullopt; // the rows without a key of their own
    }
    const auto& fields = settingFields();
    const auto it = std::find_if(fields.begin(), fields.end(),
                                 [key](const SettingField& field) { return field.key == key; });
    if (it == fields.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(it - fields.begin());
}

const std::array<ByteRole, ConfigSize>& imageByteRoles() {
    static const std::array<ByteRole, ConfigSize> roles = makeImageByteRoles();
    return roles;
}

// Holds one value per row in table order, of the type its kind reads: false for flags and
// switches, -1 (no selection) for lists, and an empty string for texts.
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

// Each row reads the byte at its own offset, so rows that share a byte each take their own part of
// it.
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
            // A TrackIdModes byte of 0x64 gives track 1 code 1 (Enable), track 2 code 2
            // (Enable/Required) and track 3 code 1.
            value = listIndex((byte >> field.bits) & 3, field.choices.size());
            break;
        case FieldKind::ListCode:
            value = listIndex(byte, field.choices.size());
            break;
        // The two keypress rows read one byte in opposite senses, so exactly one of them is true.
        case FieldKind::Switch:
            value = byte != 0;
            break;
        case FieldKind::SwitchOff:
            value = byte == 0;
            break;
        case FieldKind::Text: {
            const auto begin = image.begin() + field.offset;
            // A text stops at its first NUL, or after eight bytes when none of them is NUL.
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
        // Several rows OR their bits into one byte, so the byte must be cleared first. A card-type
        // byte decoded from 0xE1 comes back as 0xE0.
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
                listCode(std::get<int>(value), field.choices.size(), 3) << field.bits);
            break;
        case FieldKind::ListCode:
            // A list's byte is replaced whole; no selection writes 0xFF.
            image[field.offset] = listCode(std::get<int>(value), field.choices.size(), 0xFF);
            break;
        case FieldKind::Switch:
            // Any nonzero byte that decoded as on is written back as 1.
            image[field.offset] = std::get<bool>(value) ? 1 : 0;
            break;
        case FieldKind::SwitchOff:
            break; // its partner alone says what the byte holds
        case FieldKind::Text: {
            // A text ends at its first NUL, as decode reads it: what follows could never
            // come back from the image.
            const std::string_view whole = std::get<std::string>(value);
            // "AB\0CD" keeps "AB". A text longer than eight is cut at eight with no NUL after it.
            // A shorter one is padded with zeros, so "AB" leaves 'A', 'B' and six zeros.
            const std::string_view text = whole.substr(0, whole.find('\0'));
            const std::size_t length = std::min(text.size(), TextFieldSize);
            const auto begin = image.begin() + field.offset;
            std::fill(std::copy_n(text.begin(), length, begin), begin + TextFieldSize, 0);
            break;
        }
        }
    }

    // The fifth format position has no controls; its tracks are always written on, as shipped.
    std::fill_n(image.begin() + EncodeForcedBytes.offset, EncodeForcedBytes.count,
                EncodeForcedBytes.value);
}

// Encodes over a copy of the image, so carried bytes stay as they were. Only what encode
// normalises changes: unowned flag bits, out-of-range codes, switch bytes other than 0 or 1, bytes
// after a text's NUL, and the forced range.
ConfigParameter reencoded(const ConfigParameter& image) {
    ConfigParameter result = image;
    encodeSettings(decodeSettings(image), result);
    return result;
}

} // namespace config
