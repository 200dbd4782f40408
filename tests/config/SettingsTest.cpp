/*
 * Checks the table that maps named settings onto the configuration image, and the decode and
 * encode that move settings between an image and a Settings value. The first group pins the table
 * itself: counts by kind, disjoint bits, byte roles, profile keys, list choices and the placement
 * of chosen rows. The rest run images through decodeSettings and encodeSettings: the default
 * image, single changed bytes, list indexes outside their lists, text fields and random images.
 * Throughout, encode must keep carried bytes, write the forced bytes, and give an image whose
 * decode equals what was encoded.
 */
#include "config/Settings.h"

#include "config/ControlNames.h"

#include "tests/support/SameImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>

namespace {

using namespace std::string_literals;
using config::ByteRole;
using config::ConfigParameter;
using config::decodeSettings;
using config::DefaultConfig;
using config::encodeSettings;
using config::FieldKind;
using config::SettingField;
using config::Settings;
using config::SettingValue;

using Field = std::array<std::uint8_t, config::TextFieldSize>;
using Shown = std::vector<std::pair<std::string, SettingValue>>;

// Stretches of the image that encode must carry through untouched, as the image's layout gives
// them; checked against the description that config derives from its table.
bool isCarriedByLayout(std::size_t at) {
    // Settings own 0x010-0x015, 0x020-0x02B, 0x060-0x07F and 0x100-0x1BF, and 0x02C-0x02E are
    // forced; every byte outside those ranges is carried.
    return at <= 0x00F || (at >= 0x016 && at <= 0x01F) || (at >= 0x02F && at <= 0x05F) ||
           (at >= 0x080 && at <= 0x0FF) || at >= 0x1C0;
}

// Compares value by value so a failure names the field. The size ASSERTs return from this helper
// only, and the calling test goes on.
void expectSameSettings(const Settings& actual, const Settings& expected) {
    const auto& fields = config::settingFields();
    ASSERT_EQ(actual.values.size(), fields.size());
    ASSERT_EQ(expected.values.size(), fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(actual.values[i], expected.values[i]) << fields[i].name;
    }
}

// Takes the image by value and returns a copy with the field's bytes written at the offset.
ConfigParameter withField(ConfigParameter image, std::size_t at, const Field& field) {
    std::copy(field.begin(), field.end(), image.begin() + at);
    return image;
}

// Copies into a zero-filled field; callers must pass no more bytes than the field holds, since the
// copy is bounded only by the input.
Field fieldOf(std::string_view bytes) {
    Field field{};
    std::copy(bytes.begin(), bytes.end(), field.begin());
    return field;
}

// Format names as they appear inside control names, in the order of the format indexes.
const std::array<std::string, config::CardFormatCount> FormatNames = {"ISO", "AAMVA", "CADMV",
                                                                      "JIS"};

// --- The field table ------------------------------------------------------------------------

TEST(SettingFields, NamesEveryBoundControlOnce) {
    const auto& fields = config::settingFields();
    // 91 rows: 7 card-type bits and 48 track flags (4 formats × 3 tracks × 4 flags), 3 track
    // codes, 2 list codes, 2 switches, 1 off-half, 4 general texts and 24 prefixes and suffixes.
    ASSERT_EQ(fields.size(), 91u);

    std::set<std::string> names;
    std::map<FieldKind, int> kinds;
    for (const SettingField& field : fields) {
        EXPECT_TRUE(names.insert(field.name).second) << "duplicate " << field.name;
        ++kinds[field.kind];
    }
    EXPECT_EQ(kinds[FieldKind::Bit], 7 + 48);
    EXPECT_EQ(kinds[FieldKind::TrackCode], 3);
    EXPECT_EQ(kinds[FieldKind::ListCode], 2);
    EXPECT_EQ(kinds[FieldKind::Switch], 2);
    EXPECT_EQ(kinds[FieldKind::SwitchOff], 1);
    EXPECT_EQ(kinds[FieldKind::Text], 4 + 24);
}

// Fields must not share bits (only the radio pair shares its byte), and together with the
// forced bytes 0x02C-0x02E they must own exactly the bytes that are not carried through.
TEST(SettingFields, OwnDisjointBitsCoveringExactlyTheEncodedBytes) {
    std::array<std::uint8_t, config::ConfigSize> claimed{};
    for (const SettingField& field : config::settingFields()) {
        // Each row claims a mask in every byte it covers: one bit for Bit, a two-bit code for
        // TrackCode, otherwise the whole byte; only Text covers more than one byte.
        std::uint8_t mask = 0xFF;
        std::size_t width = 1;
        switch (field.kind) {
        case FieldKind::Bit:
            mask = field.bits;
            EXPECT_EQ(std::popcount(mask), 1) << field.name;
            break;
        case FieldKind::TrackCode:
            // For a track code, bits holds the shift: with 6 the mask is 0xC0, with 2 it is 0x0C.
            mask = static_cast<std::uint8_t>(3 << field.bits);
            EXPECT_EQ(std::popcount(mask), 2) << field.name;
            break;
        case FieldKind::ListCode:
        case FieldKind::Switch:
            break;
        // A SwitchOff shares its byte with its Switch partner, so it claims nothing of its own;
        // the test only checks that such a partner exists.
        case FieldKind::SwitchOff: {
            const auto& fields = config::settingFields();
            EXPECT_TRUE(std::any_of(fields.begin(), fields.end(),
                                    [&](const SettingField& other) {
                                        return other.kind == FieldKind::Switch &&
                                               other.offset == field.offset;
                                    }))
                << field.name << " has no partner";
            continue;
        }
        case FieldKind::Text:
            width = config::TextFieldSize;
            break;
        }
        ASSERT_LE(field.offset + width, config::ConfigSize) << field.name;
        for (std::size_t at = field.offset; at < field.offset + width; ++at) {
            // A bit that an earlier row already claimed means two fields overlap.
            EXPECT_EQ(claimed[at] & mask, 0) << field.name << " overlaps at " << at;
            claimed[at] |= mask;
        }
    }
    // The forced bytes must be free of every field; they then count as claimed so the final loop
    // treats them like setting bytes.
    for (std::size_t at = 0x02C; at <= 0x02E; ++at) {
        EXPECT_EQ(claimed[at], 0) << at;
        claimed[at] = 0xFF;
    }
    for (std::size_t at = 0; at < config::ConfigSize; ++at) {
        // A byte is claimed exactly when it is not carried, which makes the table and
        // isCarriedByLayout agree byte for byte.
        EXPECT_EQ(claimed[at] != 0, !isCarriedByLayout(at)) << "byte 0x" << std::hex << at;
    }
}

TEST(SettingFields, ByteRolesFollowTheLayout) {
    const auto& roles = config::imageByteRoles();
    for (std::size_t at = 0; at < config::ConfigSize; ++at) {
        const ByteRole expected = isCarriedByLayout(at)          ? ByteRole::Carried
                                  : (at >= 0x02C && at <= 0x02E) ? ByteRole::Forced
                                                                 : ByteRole::Setting;
        EXPECT_EQ(roles[at], expected) << "byte 0x" << std::hex << at;
    }
    // The value that encode writes into each forced byte.
    EXPECT_EQ(config::EncodeForcedBytes.value, 0x80);
}

// --- Profile keys and choices ---------------------------------------------------------------

// The keys as the profile scheme spells them, written out independently of the table.
std::set<std::string> schemeKeys() {
    // The keys are written out by hand, so a key renamed in the table fails here instead of being
    // compared with itself.
    std::set<std::string> keys = {
        "card_types.iso",         "card_types.aamva",
        "card_types.cadmv",       "card_types.jis",
        "card_types.track2_7bit", "card_types.sentinels_d_c",
        "card_types.ba_ss_b",     "tracks.track1",
        "tracks.track2",          "tracks.track3",
        "keypress.mode",          "output.track_error",
        "output.add_enter",       "output.beep",
        "strings.post_card",      "strings.pre_card",
        "strings.empty_msg",      "strings.error_msg",
    };
    // The 72 per-format keys: 4 formats × 3 tracks × 6 parts.
    for (const char* format : {"iso", "aamva", "cadmv", "jis"}) {
        for (const char* track : {"track1", "track2", "track3"}) {
            for (const char* setting :
                 {"enabled", "start_sentinel", "end_sentinel", "lrc", "prefix", "suffix"}) {
                keys.insert(std::string(format) + "." + track + "." + setting);
            }
        }
    }
    return keys;
}

TEST(SettingFields, KeysAreUniqueAndFollowTheScheme) {
    std::set<std::string> keys;
    std::vector<std::string> keyless;
    for (const SettingField& field : config::settingFields()) {
        if (field.key.empty()) {
            keyless.push_back(field.name);
            continue;
        }
        EXPECT_TRUE(keys.insert(field.key).second) << "duplicate " << field.key;
    }
    // 90 keys for 91 rows; the one keyless row is pinned on the next lines.
    EXPECT_EQ(keys.size(), 90u);
    EXPECT_EQ(keys, schemeKeys());
    // The radio pair is one setting, carried by RadioButtonALTKEY's row.
    EXPECT_EQ(keyless, std::vector<std::string>{"RadioButtonMAPKEY"});
}

TEST(SettingFields, EveryListNamesItsChoices) {
    const std::vector<std::string> tracks = {"Disable", "Enable",
                                             "Enable/Required (Error if blank) "};
    // clang-format off
    const std::map<std::string, std::vector<std::string>> expected = {
        {"ComboBoxTK1",       tracks},
        {"ComboBoxTK2",       tracks},
        {"ComboBoxTK3",       tracks},
        {"ComboBoxError",     {"Not send any data", "Send Good Track Data only", "Send TrackData + ErrorMsg", "Send TrackData+ErrorMsg+EmptyMsg"}},
        {"ComboBoxEnter",     {"none", "for each track [ENTER1]", "for a swipe date [ENTER2]", ""}},
        {"RadioButtonALTKEY", {"key_map", "alt_asc"}},
    };
    // clang-format on
    std::map<std::string, std::vector<std::string>> withChoices;
    for (const SettingField& field : config::settingFields()) {
        // Every track or list code must have choices. Other kinds may have them too, as the
        // keypress switch does.
        const bool list = field.kind == FieldKind::TrackCode || field.kind == FieldKind::ListCode;
        if (list) {
            EXPECT_FALSE(field.choices.empty()) << field.name;
        }
        if (!field.choices.empty()) {
            withChoices[field.name] = field.choices;
        }
    }
    // The map must match exactly, so no other row may carry choices and every string must be
    // spelled character for character as listed.
    EXPECT_EQ(withChoices, expected);
}

TEST(FindSetting, GivesTheRowOfAKey) {
    const auto& fields = config::settingFields();
    for (const auto& [key, name] : std::vector<std::pair<std::string, std::string>>{
             {"card_types.iso", "CheckBoxISO"},
             {"card_types.sentinels_d_c", "CheckBoxSSES_DC"},
             {"keypress.mode", "RadioButtonALTKEY"},
             {"output.add_enter", "ComboBoxEnter"},
             {"strings.error_msg", "EditErrorStr"},
             {"iso.track1.prefix", "EditPrefixISO1"},
             {"aamva.track2.start_sentinel", "CheckBoxAAMVASS2"},
             {"jis.track3.lrc", "CheckBoxJISLRC3"},
         }) {
        SCOPED_TRACE(key);
        const std::optional<std::size_t> index = config::findSetting(key);
        ASSERT_TRUE(index.has_value());
        EXPECT_EQ(fields[*index].name, name);
        EXPECT_EQ(fields[*index].key, key);
    }
}

TEST(FindSetting, ReportsAnUnknownKeyWithoutThrowing) {
    // Keys are matched exactly. Each of these gives nullopt: a change of case, a trailing space or
    // dot, a missing or extra part, a control name, a group alone, or an unknown format or track.
    for (const char* key : {"", "ISO.track1.prefix", "iso.track4.lrc", "iso.track1", "keypress",
                            "keypress.mode ", "CheckBoxISO", "card_types", "output.beep.on",
                            "iso.track1.prefix.", "five.track1.enabled"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(config::findSetting(key), std::nullopt);
    }
}

// The slot of a per-format setting says what its key says; trackField finds it by the slot.
TEST(SettingFields, PerFormatSettingsKnowTheirFormatTrackAndPart) {
    const std::map<std::string, config::TrackPart> parts = {
        {"enabled", config::TrackPart::Enabled},
        {"start_sentinel", config::TrackPart::StartSentinel},
        {"end_sentinel", config::TrackPart::EndSentinel},
        {"lrc", config::TrackPart::Lrc},
        {"prefix", config::TrackPart::Prefix},
        {"suffix", config::TrackPart::Suffix}};
    const std::array<std::string, config::CardFormatCount> formatKeys = {"iso", "aamva", "cadmv",
                                                                         "jis"};
    const auto& fields = config::settingFields();
    int perFormat = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const SettingField& field = fields[i];
        SCOPED_TRACE(field.name);
        // Per-format keys have the form format.trackN.part, so after the dot that ends the format,
        // dot + 6 is the track digit and dot + 8 starts the part. For iso.track1.prefix, dot is 3,
        // the digit is at 9 and the part starts at 11.
        const std::size_t dot = field.key.find('.');
        const auto format =
            std::find(formatKeys.begin(), formatKeys.end(), field.key.substr(0, dot));
        if (format == formatKeys.end()) {
            // Rows whose key does not begin with a format name have no slot; the keyless row is
            // among them.
            EXPECT_EQ(field.slot, std::nullopt);
            continue;
        }
        ++perFormat;
        ASSERT_TRUE(field.slot.has_value());
        const config::TrackSlot expected{static_cast<int>(format - formatKeys.begin()),
                                         field.key[dot + 6] - '0',
                                         parts.at(field.key.substr(dot + 8))};
        EXPECT_EQ(*field.slot, expected);
        // trackField must map the slot back to this row's own index.
        EXPECT_EQ(config::trackField(expected), i);
    }
    EXPECT_EQ(perFormat, 72);
    // A slot with track 4 names no row, and trackField throws for it.
    EXPECT_THROW(config::trackField({config::JIS, 4, config::TrackPart::Lrc}), std::out_of_range);
}

// The name is the head, the format name, the tail, then the track number; track 0 leaves the
// number out, as in TabSheetJIS.
TEST(FormatControlName, JoinsHeadFormatTailAndTrack) {
    for (const auto& [head, format, tail, track, name] :
         std::vector<std::tuple<std::string, int, std::string, int, std::string>>{
             {"CheckBox", config::ISO, "SS", 1, "CheckBoxISOSS1"},
             {"CheckBox", config::CADMV, "", 3, "CheckBoxCADMV3"},
             {"EditSuffix", config::AAMVA, "", 2, "EditSuffixAAMVA2"},
             {"GroupBox", config::JIS, "", 1, "GroupBoxJIS1"},
             {"TabSheet", config::JIS, "", 0, "TabSheetJIS"},
         }) {
        EXPECT_EQ(config::formatControlName(head, format, tail, track), name);
    }
}

// One expected row of the table. bits is read by kind: a mask for Bit, a shift for TrackCode, and
// 0 otherwise. choices is only a count.
struct Placement {
    std::string name;
    std::string key;
    FieldKind kind;
    std::uint16_t offset;
    std::uint8_t bits;
    std::size_t choices;
};

// Names a case in failure messages by its control name.
void PrintTo(const Placement& placement, std::ostream* os) {
    *os << placement.name;
}

class FieldPlacement : public testing::TestWithParam<Placement> {};

TEST_P(FieldPlacement, MatchesTheLayout) {
    const Placement& expected = GetParam();
    const auto& fields = config::settingFields();
    const auto it = std::find_if(fields.begin(), fields.end(), [&](const SettingField& field) {
        return field.name == expected.name;
    });
    ASSERT_NE(it, fields.end()) << expected.name;
    EXPECT_EQ(it->key, expected.key);
    EXPECT_EQ(it->kind, expected.kind);
    EXPECT_EQ(it->offset, expected.offset);
    EXPECT_EQ(it->bits, expected.bits);
    EXPECT_EQ(it->choices.size(), expected.choices);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Layout, FieldPlacement,
    testing::Values(Placement{"CheckBoxISO",       "card_types.iso",             FieldKind::Bit,        0x010, 0x80, 0},
                    Placement{"CheckBoxJIS",       "card_types.jis",             FieldKind::Bit,        0x010, 0x10, 0},
                    Placement{"CheckBox7BitTK2",   "card_types.track2_7bit",     FieldKind::Bit,        0x010, 0x08, 0},
                    Placement{"CheckBoxSSES_DC",   "card_types.sentinels_d_c",   FieldKind::Bit,        0x010, 0x04, 0},
                    Placement{"CheckBoxBA2B",      "card_types.ba_ss_b",         FieldKind::Bit,        0x010, 0x02, 0},
                    Placement{"ComboBoxTK1",       "tracks.track1",              FieldKind::TrackCode,  0x011, 6,    3},
                    Placement{"ComboBoxTK3",       "tracks.track3",              FieldKind::TrackCode,  0x011, 2,    3},
                    Placement{"RadioButtonALTKEY", "keypress.mode",              FieldKind::Switch,     0x012, 0,    2},
                    Placement{"RadioButtonMAPKEY", "",                           FieldKind::SwitchOff,  0x012, 0,    0},
                    Placement{"CheckBoxBeep",      "output.beep",                FieldKind::Switch,     0x013, 0,    0},
                    Placement{"ComboBoxError",     "output.track_error",         FieldKind::ListCode,   0x014, 0,    4},
                    Placement{"ComboBoxEnter",     "output.add_enter",           FieldKind::ListCode,   0x015, 0,    4},
                    Placement{"EditPostStr",       "strings.post_card",          FieldKind::Text,       0x060, 0,    0},
                    Placement{"EditErrorStr",      "strings.error_msg",          FieldKind::Text,       0x078, 0,    0},
                    Placement{"CheckBoxISO1",      "iso.track1.enabled",         FieldKind::Bit,        0x020, 0x80, 0},
                    Placement{"CheckBoxISOSS1",    "iso.track1.start_sentinel",  FieldKind::Bit,        0x020, 0x40, 0},
                    Placement{"CheckBoxAAMVAES2",  "aamva.track2.end_sentinel",  FieldKind::Bit,        0x024, 0x20, 0},
                    Placement{"CheckBoxCADMVLRC3", "cadmv.track3.lrc",           FieldKind::Bit,        0x028, 0x10, 0},
                    Placement{"CheckBoxJIS3",      "jis.track3.enabled",         FieldKind::Bit,        0x02B, 0x80, 0},
                    Placement{"EditPrefixISO1",    "iso.track1.prefix",          FieldKind::Text,       0x100, 0,    0},
                    Placement{"EditSuffixAAMVA2",  "aamva.track2.suffix",        FieldKind::Text,       0x148, 0,    0},
                    Placement{"EditPrefixCADMV3",  "cadmv.track3.prefix",        FieldKind::Text,       0x180, 0,    0},
                    Placement{"EditSuffixJIS3",    "jis.track3.suffix",          FieldKind::Text,       0x1B8, 0,    0}),
    [](const auto& info) { return info.param.name; });
// clang-format on

TEST(Settings, UnknownNameThrows) {
    Settings settings;
    const Settings& constSettings = settings;
    // Lookup is by exact control name, so a change of case is unknown; both the const and the
    // non-const lookup throw.
    EXPECT_THROW(settings["CheckBoxIso"], std::out_of_range);
    EXPECT_THROW(constSettings["CheckBox35"], std::out_of_range);
    EXPECT_THROW(constSettings[""], std::out_of_range);
}

// --- The default image ----------------------------------------------------------------------

TEST(DecodeSettings, DefaultImageShowsTheShippedSettings) {
    // Every one of the 91 fields gets a value: the 19 general ones listed, plus 6 for each format
    // and track pair.
    Settings expected;
    const Shown general = {
        {"CheckBoxISO", true},
        {"CheckBoxAAMVA", true},
        {"CheckBoxCADMV", true},
        {"CheckBoxJIS", false},
        {"CheckBox7BitTK2", false},
        {"CheckBoxSSES_DC", false},
        {"CheckBoxBA2B", false},
        {"ComboBoxTK1", 1},
        {"ComboBoxTK2", 1},
        {"ComboBoxTK3", 1},
        {"RadioButtonALTKEY", false},
        {"RadioButtonMAPKEY", true},
        {"CheckBoxBeep", true},
        {"ComboBoxError", 2},
        {"ComboBoxEnter", 2},
        {"EditPostStr", std::string()},
        {"EditPreStr", std::string()},
        {"EditEmptyStr", "N"s},
        {"EditErrorStr", "E"s},
    };
    for (const auto& [name, value] : general) {
        expected[name] = value;
    }
    const std::array<std::string, config::TrackCount> prefixes = {"%", ";", "+"};
    for (const std::string& format : FormatNames) {
        for (int track = 1; track <= config::TrackCount; ++track) {
            const std::string n = std::to_string(track);
            expected["CheckBox" + format + n] = true;
            expected["CheckBox" + format + "SS" + n] = false;
            expected["CheckBox" + format + "ES" + n] = false;
            expected["CheckBox" + format + "LRC" + n] = false;
            expected["EditPrefix" + format + n] = prefixes[track - 1];
            expected["EditSuffix" + format + n] = "?"s;
        }
    }
    expectSameSettings(decodeSettings(DefaultConfig), expected);
}

TEST(EncodeSettings, DefaultImageSurvivesDecodeAndEncode) {
    ConfigParameter image = DefaultConfig;
    // Decoding the default image and encoding it back over itself must change no byte.
    encodeSettings(decodeSettings(image), image);
    EXPECT_TRUE(sameImage(image, DefaultConfig));
}

TEST(EncodeSettings, BlankSettingsWriteNoSelectionCodes) {
    ConfigParameter image;
    // A fill that encode does not need, so every byte encode leaves alone still shows 0x5A
    // afterwards.
    image.fill(0x5A);
    encodeSettings(Settings(), image);

    ConfigParameter expected;
    expected.fill(0x5A);
    expected[0x010] = 0x00;
    // All three track codes as 0b11 with the low spare bits 0; the TrackIdAllThree case decodes
    // this byte as -1 for each track.
    expected[0x011] = 0xFC;
    expected[0x012] = 0x00;
    expected[0x013] = 0x00;
    // 0xFF in each list byte, the byte that the Error and Enter cases decode as -1.
    expected[0x014] = 0xFF;
    expected[0x015] = 0xFF;
    std::fill(expected.begin() + 0x020, expected.begin() + 0x02C, 0x00);
    std::fill(expected.begin() + 0x02C, expected.begin() + 0x02F, 0x80);
    std::fill(expected.begin() + 0x060, expected.begin() + 0x080, 0x00);
    std::fill(expected.begin() + 0x100, expected.begin() + 0x1C0, 0x00);
    EXPECT_TRUE(sameImage(image, expected));
}

// --- One byte of the default image changed --------------------------------------------------

struct ByteCase {
    std::string label;
    std::size_t offset;
    // The byte placed at offset in the default image before decoding.
    std::uint8_t stored;
    Shown shows;            // the controls that differ from the defaults
    std::uint8_t reencoded; // what the next encode leaves in the byte
};

void PrintTo(const ByteCase& c, std::ostream* os) {
    *os << c.label;
}

class OddByte : public testing::TestWithParam<ByteCase> {};

TEST_P(OddByte, DecodesAndReencodesAsListed) {
    const ByteCase& c = GetParam();
    ConfigParameter image = DefaultConfig;
    // Only one byte differs from the default, so the expected settings are the default ones with
    // the listed changes applied.
    image[c.offset] = c.stored;

    const Settings settings = decodeSettings(image);
    Settings expected = decodeSettings(DefaultConfig);
    for (const auto& [name, value] : c.shows) {
        expected[name] = value;
    }
    expectSameSettings(settings, expected);

    // Encoding drops bits that no field owns. 0x7F at 0x025 becomes 0x70 and 0x9A at 0x02B becomes
    // 0x90, since the flag bytes keep only their high four bits. In the card-type byte only bit
    // 0x01 is dropped, so 0x1F becomes 0x1E.
    encodeSettings(settings, image);
    ConfigParameter expectedImage = DefaultConfig;
    // After encode the image must equal the default except for this one byte.
    expectedImage[c.offset] = c.reencoded;
    EXPECT_TRUE(sameImage(image, expectedImage));
}

// Track codes sit in two-bit pairs at shifts 6, 4 and 2 of byte 0x011, with 0b11 meaning no
// selection, and the low two bits are dropped. 0x1B is 00 01 10 11, giving indexes 0, 1 and 2 and
// re-encoding to 0x18. Keypress and beep take any nonzero byte as on and write 0x01. A list byte
// above 3 decodes to -1 and is written as 0xFF.
INSTANTIATE_TEST_SUITE_P(
    Image, OddByte,
    testing::Values(
        ByteCase{"CardTypeLowBits",
                 0x010,
                 0x1F,
                 {{"CheckBoxISO", false},
                  {"CheckBoxAAMVA", false},
                  {"CheckBoxCADMV", false},
                  {"CheckBoxJIS", true},
                  {"CheckBox7BitTK2", true},
                  {"CheckBoxSSES_DC", true},
                  {"CheckBoxBA2B", true}},
                 0x1E},
        ByteCase{"CardTypeSpareBitOnly",
                 0x010,
                 0x01,
                 {{"CheckBoxISO", false}, {"CheckBoxAAMVA", false}, {"CheckBoxCADMV", false}},
                 0x00},
        ByteCase{"TrackIdAllThree",
                 0x011,
                 0xFF,
                 {{"ComboBoxTK1", -1}, {"ComboBoxTK2", -1}, {"ComboBoxTK3", -1}},
                 0xFC},
        ByteCase{"TrackIdSpareBits", 0x011, 0x57, {}, 0x54},
        ByteCase{"TrackIdThirdNone", 0x011, 0x5C, {{"ComboBoxTK3", -1}}, 0x5C},
        ByteCase{"TrackIdEachCode",
                 0x011,
                 0x1B,
                 {{"ComboBoxTK1", 0}, {"ComboBoxTK2", 1}, {"ComboBoxTK3", 2}},
                 0x18},
        ByteCase{"TrackIdFirstNone",
                 0x011,
                 0xE4,
                 {{"ComboBoxTK1", -1}, {"ComboBoxTK2", 2}, {"ComboBoxTK3", 1}},
                 0xE4},
        ByteCase{"KeypressAlt",
                 0x012,
                 0x01,
                 {{"RadioButtonALTKEY", true}, {"RadioButtonMAPKEY", false}},
                 0x01},
        ByteCase{"KeypressSeven",
                 0x012,
                 0x07,
                 {{"RadioButtonALTKEY", true}, {"RadioButtonMAPKEY", false}},
                 0x01},
        ByteCase{"KeypressHighBit",
                 0x012,
                 0x80,
                 {{"RadioButtonALTKEY", true}, {"RadioButtonMAPKEY", false}},
                 0x01},
        ByteCase{"BeepOff", 0x013, 0x00, {{"CheckBoxBeep", false}}, 0x00},
        ByteCase{"BeepFive", 0x013, 0x05, {}, 0x01}, ByteCase{"BeepAllBits", 0x013, 0xFF, {}, 0x01},
        ByteCase{"ErrorFirst", 0x014, 0x00, {{"ComboBoxError", 0}}, 0x00},
        ByteCase{"ErrorLast", 0x014, 0x03, {{"ComboBoxError", 3}}, 0x03},
        ByteCase{"ErrorFour", 0x014, 0x04, {{"ComboBoxError", -1}}, 0xFF},
        ByteCase{"ErrorNine", 0x014, 0x09, {{"ComboBoxError", -1}}, 0xFF},
        ByteCase{"ErrorHighBit", 0x014, 0x80, {{"ComboBoxError", -1}}, 0xFF},
        ByteCase{"ErrorAllBits", 0x014, 0xFF, {{"ComboBoxError", -1}}, 0xFF},
        ByteCase{"EnterEmptyEntry", 0x015, 0x03, {{"ComboBoxEnter", 3}}, 0x03},
        ByteCase{"EnterFour", 0x015, 0x04, {{"ComboBoxEnter", -1}}, 0xFF},
        ByteCase{"EnterHighBit", 0x015, 0xFE, {{"ComboBoxEnter", -1}}, 0xFF},
        ByteCase{"IsoTrack1SpareBits", 0x020, 0x0F, {{"CheckBoxISO1", false}}, 0x00},
        ByteCase{"AamvaTrack3AllButTrack",
                 0x025,
                 0x7F,
                 {{"CheckBoxAAMVA3", false},
                  {"CheckBoxAAMVASS3", true},
                  {"CheckBoxAAMVAES3", true},
                  {"CheckBoxAAMVALRC3", true}},
                 0x70},
        ByteCase{"CadmvTrack2StartSentinel", 0x027, 0xC0, {{"CheckBoxCADMVSS2", true}}, 0xC0},
        ByteCase{"JisTrack3Lrc", 0x02B, 0x9A, {{"CheckBoxJISLRC3", true}}, 0x90},
        ByteCase{"UnusedFlagsCleared", 0x02C, 0x00, {}, 0x80},
        ByteCase{"UnusedFlagsSet", 0x02D, 0xFF, {}, 0x80},
        ByteCase{"UnusedFlagsOdd", 0x02E, 0x7F, {}, 0x80},
        ByteCase{"CarriedAfterUnusedFlags", 0x02F, 0x00, {}, 0x00},
        ByteCase{"CarriedAfterEnterMode", 0x016, 0x77, {}, 0x77},
        ByteCase{"CarriedUnusedPrefix", 0x1C0, 0x41, {}, 0x41}),
    [](const auto& info) { return info.param.label; });

// --- List indexes that name no entry --------------------------------------------------------

struct IndexCase {
    std::string label;
    std::string name;
    int index;
    std::size_t offset;
    // The byte expected at offset after encoding; every other byte must stay at its default.
    std::uint8_t written;
};

void PrintTo(const IndexCase& c, std::ostream* os) {
    *os << c.label;
}

class IndexOutsideList : public testing::TestWithParam<IndexCase> {};

TEST_P(IndexOutsideList, EncodesAsNoSelection) {
    const IndexCase& c = GetParam();
    Settings settings = decodeSettings(DefaultConfig);
    // Sets an index the list does not have; encode must write it as no selection.
    settings[c.name] = c.index;
    ConfigParameter image = DefaultConfig;
    encodeSettings(settings, image);

    ConfigParameter expected = DefaultConfig;
    expected[c.offset] = c.written;
    EXPECT_TRUE(sameImage(image, expected));
}

// An index outside a list encodes as no selection: 0xFF for a list byte, 0b11 for a track code.
// From the default 0x54 (01 01 01 00) at 0x011, track 1 at -1 gives 11 01 01 00 (0xD4), track 2 at
// 5 gives 01 11 01 00 (0x74), and track 3 at 3 gives 0x5C.
INSTANTIATE_TEST_SUITE_P(Model, IndexOutsideList,
                         testing::Values(IndexCase{"ErrorSeven", "ComboBoxError", 7, 0x014, 0xFF},
                                         IndexCase{"ErrorNegative", "ComboBoxError", -5, 0x014,
                                                   0xFF},
                                         IndexCase{"EnterFour", "ComboBoxEnter", 4, 0x015, 0xFF},
                                         IndexCase{"Track1None", "ComboBoxTK1", -1, 0x011, 0xD4},
                                         IndexCase{"Track2Five", "ComboBoxTK2", 5, 0x011, 0x74},
                                         IndexCase{"Track3Three", "ComboBoxTK3", 3, 0x011, 0x5C}),
                         [](const auto& info) { return info.param.label; });

// --- Text fields ----------------------------------------------------------------------------

struct TextPlace {
    std::string name;
    std::size_t offset;
};

// A text written past its field would change the bytes that follow, which the sameImage checks
// against the default would catch at each of these places.
const std::vector<TextPlace> TextPlaces = {
    {"EditPostStr", 0x060},
    {"EditPreStr", 0x068}, // followed directly by the "N" of EditEmptyStr
    {"EditPrefixCADMV2", 0x170},
    {"EditSuffixJIS3", 0x1B8}, // the last bound field, followed by carried bytes
};

struct TextCase {
    std::string label;
    std::string text;
    Field field;
    // What decode shows for the field after the encode.
    std::string decoded;
};

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.label;
}

// The default image with the text encoded at one place.
ConfigParameter defaultsWithText(const TextPlace& place, const std::string& text) {
    // Starts from the decoded defaults so that only this one field differs from the default image.
    Settings settings = decodeSettings(DefaultConfig);
    settings[place.name] = text;
    ConfigParameter image = DefaultConfig;
    encodeSettings(settings, image);
    return image;
}

class TextEncode : public testing::TestWithParam<TextCase> {};

TEST_P(TextEncode, WritesFirstEightBytesWithZeroFill) {
    const TextCase& c = GetParam();
    for (const TextPlace& place : TextPlaces) {
        SCOPED_TRACE(place.name);
        const ConfigParameter image = defaultsWithText(place, c.text);

        // The field holds the text up to its first NUL, at most eight bytes, zero-filled to the
        // end, and no byte outside it changes.
        EXPECT_TRUE(sameImage(image, withField(DefaultConfig, place.offset, c.field)));
        EXPECT_EQ(decodeSettings(image).text(place.name), c.decoded);
    }
}

// What the image shows must encode to the same image: no text may encode into bytes that
// decode differently.
TEST_P(TextEncode, ImageIsStableThroughDecodeAndEncode) {
    const TextCase& c = GetParam();
    for (const TextPlace& place : TextPlaces) {
        SCOPED_TRACE(place.name);
        const ConfigParameter image = defaultsWithText(place, c.text);

        const Settings shown = decodeSettings(image);
        ConfigParameter again = image;
        encodeSettings(shown, again);
        EXPECT_TRUE(sameImage(again, image));
        expectSameSettings(decodeSettings(again), shown);
    }
}

// Texts longer than the field are cut to eight bytes, and bytes above 0x7F pass through as they
// are.
INSTANTIATE_TEST_SUITE_P(
    Model, TextEncode,
    testing::Values(
        TextCase{"Longer", "ABCDEFGHIJ", fieldOf("ABCDEFGH"), "ABCDEFGH"},
        TextCase{"Empty", "", Field{}, ""},
        TextCase{"ExactlyEight", "12345678", fieldOf("12345678"), "12345678"},
        TextCase{"Single", "%", fieldOf("%"), "%"},
        TextCase{"BytesAsGiven", "\xE9\x80\xFF", fieldOf("\xE9\x80\xFF"), "\xE9\x80\xFF"},
        // A text ends at its first NUL; nothing after it reaches the field.
        TextCase{"EmbeddedNul", "AB\0CD"s, fieldOf("AB"), "AB"},
        TextCase{"LeadingNul", "\0ABCDEFGH"s, Field{}, ""},
        TextCase{"NulAsEighthByte", "1234567\0XY"s, fieldOf("1234567"), "1234567"},
        TextCase{"NulAfterEightBytes", "12345678\0XY"s, fieldOf("12345678"), "12345678"},
        TextCase{"TrailingNul", "%\0"s, fieldOf("%"), "%"}),
    [](const auto& info) { return info.param.label; });

struct StoredTextCase {
    std::string label;
    Field stored;
    std::string shows;
    Field reencoded;
};

void PrintTo(const StoredTextCase& c, std::ostream* os) {
    *os << c.label;
}

class TextDecode : public testing::TestWithParam<StoredTextCase> {};

// Decode stops at the first zero byte or after eight bytes. The next encode writes zeros over
// anything after that zero, as JunkAfterZero shows.
TEST_P(TextDecode, ReadsUpToFirstZeroOrEightBytes) {
    const StoredTextCase& c = GetParam();
    for (const TextPlace& place : TextPlaces) {
        SCOPED_TRACE(place.name);
        ConfigParameter image = withField(DefaultConfig, place.offset, c.stored);
        const Settings settings = decodeSettings(image);
        EXPECT_EQ(settings.text(place.name), c.shows);

        encodeSettings(settings, image);
        EXPECT_TRUE(sameImage(image, withField(DefaultConfig, place.offset, c.reencoded)));
    }
}

// HighBytes has no zero byte, so all eight bytes are shown and written back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Image, TextDecode,
    testing::Values(
        StoredTextCase{
            "JunkAfterZero", {'%', 0, 'X', 'Y', 'Z', 0x80, 0xFF, '1'}, "%", fieldOf("%")},
        StoredTextCase{"NoZero", fieldOf("ABCDEFGH"), "ABCDEFGH", fieldOf("ABCDEFGH")},
        StoredTextCase{"LeadingZero", {0, 'A', 'B', 'C', 'D', 'E', 'F', 'G'}, "", Field{}},
        StoredTextCase{"HighBytes",
                       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x81},
                       std::string(7, '\xFF') + '\x81',
                       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x81}}),
    [](const auto& info) { return info.param.label; });

// --- Images of arbitrary content ------------------------------------------------------------

TEST(EncodeSettings, RandomImagesKeepCarriedBytesAndDecodeTheSame) {
    // Fixed seeds keep the 20 random images the same on every run, so a failure can be reproduced
    // by its seed.
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        ConfigParameter image;
        std::generate(image.begin(), image.end(),
                      [&random] { return static_cast<std::uint8_t>(random()); });

        const Settings settings = decodeSettings(image);
        ConfigParameter encoded = image;
        encodeSettings(settings, encoded);

        for (std::size_t at = 0; at < config::ConfigSize; ++at) {
            // Each byte is checked by its role: carried bytes must keep their value, forced bytes
            // must hold EncodeForcedBytes.value, and setting bytes are left to the decode
            // comparison below.
            switch (config::imageByteRoles()[at]) {
            case ByteRole::Carried:
                EXPECT_EQ(encoded[at], image[at]) << "carried byte 0x" << std::hex << at;
                break;
            case ByteRole::Forced:
                EXPECT_EQ(encoded[at], config::EncodeForcedBytes.value) << at;
                break;
            case ByteRole::Setting:
                break;
            }
        }
        // Decoding the encoded image gives back exactly the settings it was encoded from.
        expectSameSettings(decodeSettings(encoded), settings);

        ConfigParameter again = encoded;
        // A second encode of what the encoded image decodes to changes nothing, so one pass of
        // encode already reaches a stable image.
        encodeSettings(decodeSettings(encoded), again);
        EXPECT_TRUE(sameImage(again, encoded));
    }
}

} // namespace
