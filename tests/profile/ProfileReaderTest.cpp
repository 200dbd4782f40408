/*
 * Tests readProfile, which turns a profile's TOML text into a Patch of setting values keyed by
 * their position in config::settingFields(), and applyPatch, which writes a Patch over an image.
 * Good files are checked through the single value they yield. Bad ones are checked through the
 * ProfileProblem list that InvalidProfile carries, where each problem names the source, line, key
 * and message, and describe() joins them. Further tests fix that problems come in file order, that
 * a wrong format or version stops the reading, and that reports stop at a hundred.
 */
#include "ProfileImages.h"

#include "profile/Patch.h"
#include "profile/ProfileReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using config::ConfigParameter;
using profile::InvalidProfile;
using profile::Patch;
using profile::ProfileProblem;
using profile::readProfile;

const std::string Header = "format = \"veltrane-profile\"\nversion = 1\n";

// value() throws when the key is unknown, so a misspelt key in a table row fails the test instead
// of looking up a wrong position.
std::size_t position(std::string_view key) {
    return config::findSetting(key).value();
}

// Every problem's source is this name, and the expected describe() prefixes start with it.
Patch read(const std::string& text) {
    return readProfile(text, "test.toml");
}

// An accepted text gives an empty list, so a row that expects one problem fails on the count
// rather than passing.
std::vector<ProfileProblem> problemsOf(const std::string& text) {
    try {
        read(text);
    } catch (const InvalidProfile& invalid) {
        return invalid.problems();
    }
    return {};
}

// --- Patch semantics ------------------------------------------------------------------------

TEST(ProfilePatch, BeepAloneChangesOnlyTheBeepByte) {
    const Patch patch = read(Header + "[output]\nbeep = false\n");
    // The patch holds only the settings the file names, not a full set of settings.
    ASSERT_EQ(patch.values.size(), 1u);

    // Over the default image only the beep byte moves, from 1 to 0, and every other byte must come
    // back exactly as it was.
    const ConfigParameter patched = profile::applyPatch(patch, config::DefaultConfig);
    for (std::size_t at = 0; at < config::ConfigSize; ++at) {
        if (at == config::offset::BeepEnable) {
            EXPECT_EQ(patched[at], 0);
            EXPECT_EQ(config::DefaultConfig[at], 1);
        } else {
            EXPECT_EQ(patched[at], config::DefaultConfig[at]) << "byte " << at;
        }
    }
}

// Over any image: the beep byte changes, and otherwise only what encode always normalises.
TEST(ProfilePatch, BeepAloneOverRandomImagesChangesOnlyWhatEncodeNormalises) {
    const Patch patch = read(Header + "[output]\nbeep = false\n");
    for (unsigned seed = 1; seed <= 100; ++seed) {
        const ConfigParameter image = randomImage(seed);
        // applyPatch is not a plain byte overlay: the expected image is the random one passed
        // through reencoded, with only the beep byte then cleared.
        ConfigParameter expected = config::reencoded(image);
        expected[config::offset::BeepEnable] = 0;
        EXPECT_EQ(profile::applyPatch(patch, image), expected) << "seed " << seed;
    }
}

TEST(ProfilePatch, AnEmptyProfileChangesNothingButTheNormalisedBytes) {
    const ConfigParameter image = randomImage(7);
    const ConfigParameter expected = config::reencoded(image);
    // With only the header the patch is empty, yet the result is still the reencoded image rather
    // than the input.
    EXPECT_EQ(profile::applyPatch(read(Header), image), expected);
}

struct Accepted {
    std::string toml;
    std::string key;
    // As the rows show, this is built from an int for list entries, a bool for flags and
    // keypress.mode, and a string for texts.
    config::SettingValue value;
};

void PrintTo(const Accepted& row, std::ostream* out) {
    *out << row.toml;
}

class AcceptedValue : public testing::TestWithParam<Accepted> {};

TEST_P(AcceptedValue, ReadsAsTheSetting) {
    const Patch patch = read(Header + GetParam().toml);
    ASSERT_EQ(patch.values.size(), 1u);
    EXPECT_EQ(patch.values.at(position(GetParam().key)), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Profile, AcceptedValue,
    testing::Values(
        Accepted{"[tracks]\ntrack1 = \"Disable\"\n", "tracks.track1", 0},
        Accepted{"[tracks]\ntrack3 = \"Enable/Required (Error if blank) \"\n", "tracks.track3", 2},
        Accepted{"[tracks]\ntrack2 = false\n", "tracks.track2", -1},
        Accepted{"[output]\ntrack_error = false\n", "output.track_error", -1},
        Accepted{"[output]\nadd_enter = \"\"\n", "output.add_enter", 3},
        Accepted{"[keypress]\nmode = \"alt_asc\"\n", "keypress.mode", true},
        Accepted{"[keypress]\nmode = \"key_map\"\n", "keypress.mode", false},
        Accepted{"[card_types]\njis = true\n", "card_types.jis", true},
        Accepted{"[strings]\npre_card = \"\"\n", "strings.pre_card", std::string()},
        Accepted{"[strings]\npost_card = \"12345678\"\n", "strings.post_card",
                 std::string("12345678")},
        // Eight characters of three UTF-8 bytes each are eight bytes in Windows-1252.
        Accepted{"[jis.track3]\nsuffix = \"\u20AC\u20AC\u20AC\u20AC\u20AC\u20AC\u20AC\u20AC\"\n",
                 "jis.track3.suffix", std::string(8, '\x80')},
        Accepted{"[iso.track1]\nprefix = \"\\u0001\\t\\u0081\\u00FF\"\n", "iso.track1.prefix",
                 std::string("\x01\t\x81\xFF")},
        Accepted{"[iso.track1]\nprefix = '\\'\n", "iso.track1.prefix", std::string("\\")},
        // Dotted keys and inline tables name the same settings.
        Accepted{"output.beep = false\n", "output.beep", false},
        Accepted{"cadmv = { track2 = { lrc = true } }\n", "cadmv.track2.lrc", true},
        Accepted{"[aamva]\ntrack1.enabled = false\n", "aamva.track1.enabled", false}));

// --- Bad files ------------------------------------------------------------------------------

struct Rejected {
    std::string name;
    std::string toml; // the whole file
    // The 1-based line the problem is reported on.
    std::size_t line;
    // The setting's dotted name as written. It is empty for faults of syntax or nesting, which
    // then show no key in describe().
    std::string key;
    std::string message; // a part of the message
};

void PrintTo(const Rejected& row, std::ostream* out) {
    *out << row.name;
}

class RejectedValue : public testing::TestWithParam<Rejected> {};

TEST_P(RejectedValue, NamesTheFileTheLineAndTheKey) {
    const Rejected& row = GetParam();
    const auto problems = problemsOf(row.toml);
    ASSERT_EQ(problems.size(), 1u) << row.toml;
    const ProfileProblem& problem = problems.front();
    EXPECT_EQ(problem.source, "test.toml");
    EXPECT_EQ(problem.line, row.line);
    EXPECT_EQ(problem.key, row.key);
    EXPECT_NE(problem.message.find(row.message), std::string::npos) << problem.message;
    // Worked example: UnknownKey gives "test.toml:4: output.beeep: ", and with an empty key the
    // prefix ends after the line number.
    const std::string prefix =
        "test.toml:" + std::to_string(row.line) + ": " + (row.key.empty() ? "" : row.key + ": ");
    // rfind from position 0 can match only at the start, so this checks that describe() begins
    // with the prefix.
    EXPECT_EQ(problem.describe().rfind(prefix, 0), 0u) << problem.describe();
}

// The track lists' entries in order, as the messages list them after a rejected value.
const std::string Tracks =
    "\"Disable\", \"Enable\", \"Enable/Required (Error if blank) \" or false for no selection";

INSTANTIATE_TEST_SUITE_P(
    Profile, RejectedValue,
    testing::Values(
        Rejected{"UnknownKey", Header + "[output]\nbeeep = false\n", 4, "output.beeep",
                 "unknown key; did you mean output.beep?"},
        // An unknown table is named once, and what it holds is not looked into.
        Rejected{"UnknownTable", Header + "\n[outptu]\nbeep = false\n[outptu.x]\ny = [1]\n", 4,
                 "outptu", "unknown table; did you mean output?"},
        Rejected{"UnknownInlineTable", Header + "[iso]\ntrak1 = { prefix = \"%\" }\n", 4,
                 "iso.trak1", "unknown table; did you mean iso.track1?"},
        // A name TOML quotes is shown quoted, so that no control character reaches a terminal.
        Rejected{"ControlCharacterInAKey", Header + "\"\\u001B]0;x\\u0007\" = 1\n", 3,
                 "\"\\u001B]0;x\\u0007\"", "unknown key"},
        // Nothing deeper than a profile's three levels is parsed.
        Rejected{"DeepTable", Header + "[iso.track1.prefix.x]\n", 3, "",
                 "nested more than 3 levels deep (column 20); a profile's keys have at most "
                 "three parts, as iso.track1.prefix has"},
        Rejected{"DeepKey", Header + "[iso.track1]\nprefix.x = 1\n", 4, "",
                 "nested more than 3 levels deep (column 8)"},
        Rejected{"UnknownEmptyTable", Header + "[iso.track4]\n", 3, "iso.track4",
                 "did you mean iso.track1"},
        Rejected{"QuotedDottedKey", Header + "\"output.beep\" = false\n", 3, "\"output.beep\"",
                 "unknown key"},
        Rejected{"FlagAsNumber", Header + "[output]\nbeep = 1\n", 4, "output.beep",
                 "expected true or false, found 1"},
        Rejected{"FlagAsString", Header + "[card_types]\niso = \"true\"\n", 4, "card_types.iso",
                 "expected true or false, found \"true\""},
        Rejected{"SettingAsTable", Header + "[output.beep]\n", 3, "output.beep",
                 "expected true or false, found a table"},
        Rejected{"TableAsValue", Header + "output = 5\n", 3, "output",
                 "expected a table of settings, found 5"},
        Rejected{"TextAsNumber", Header + "[iso.track1]\nprefix = 5\n", 4, "iso.track1.prefix",
                 "expected a string, found 5"},
        Rejected{"NotAnEntry", Header + "[tracks]\ntrack1 = \"Enabled\"\n", 4, "tracks.track1",
                 "\"Enabled\" is not one of its values: " + Tracks},
        Rejected{"TrueForAList", Header + "[tracks]\ntrack2 = true\n", 4, "tracks.track2",
                 "true is not one of its values: " + Tracks},
        Rejected{"EntryOfAnotherList", Header + "[output]\nadd_enter = \"Enable\"\n", 4,
                 "output.add_enter",
                 "\"none\", \"for each track [ENTER1]\", \"for a swipe date [ENTER2]\", \"\" or "
                 "false for no selection"},
        Rejected{"NoKeypressMode", Header + "[keypress]\nmode = false\n", 4, "keypress.mode",
                 "false is not one of its values: \"key_map\" or \"alt_asc\""},
        Rejected{"NineBytes", Header + "[strings]\nerror_msg = \"123456789\"\n", 4,
                 "strings.error_msg", "takes 9 bytes in Windows-1252; a text holds at most 8"},
        Rejected{"NineEuros",
                 Header + "[strings]\nerror_msg = \"\u20AC\u20AC\u20AC\u20AC\u20AC\u20AC\u20AC"
                          "\u20AC\u20AC\"\n",
                 4, "strings.error_msg", "takes 9 bytes"},
        Rejected{"BeyondTheCodePage", Header + "[iso.track2]\nsuffix = \"a\u20B9\"\n", 4,
                 "iso.track2.suffix", "U+20B9 \"\u20B9\" cannot be written in Windows-1252"},
        Rejected{"C1ControlWithoutAByte", Header + "[iso.track2]\nsuffix = \"\\u0080\"\n", 4,
                 "iso.track2.suffix", "U+0080 \"\\u0080\" cannot be written in Windows-1252"},
        Rejected{"BeyondThePlane", Header + "[iso.track2]\nsuffix = \"\\U0001F600\"\n", 4,
                 "iso.track2.suffix", "U+1F600 \"\U0001F600\" cannot be written"},
        Rejected{"ZeroCharacter", Header + "[strings]\npre_card = \"a\\u0000b\"\n", 4,
                 "strings.pre_card", "cannot hold U+0000"},
        Rejected{"MissingFormat", "version = 1\n[output]\nbeep = true\n", 1, "format",
                 "missing: a profile begins with format = \"veltrane-profile\""},
        Rejected{"UnknownFormat", "format = \"veltrane-profil\"\nversion = 1\n", 1, "format",
                 "unknown format \"veltrane-profil\""},
        Rejected{"FormatAsNumber", "format = 1\nversion = 1\n", 1, "format", "unknown format 1"},
        Rejected{"MissingVersion", "# saved\nformat = \"veltrane-profile\"\n[output]\n", 2,
                 "version", "missing: a profile gives version = 1"},
        Rejected{"NewerVersion", "format = \"veltrane-profile\"\nversion = 2\n", 2, "version",
                 "version 2 is not known; this program reads version = 1"},
        Rejected{"VersionAsString", "format = \"veltrane-profile\"\nversion = \"1\"\n", 2,
                 "version", "version \"1\" is not known"},
        Rejected{"TomlSyntax", Header + "[output]\nbeep = \n", 4, "", "(column"},
        Rejected{"DuplicateKey", Header + "[output]\nbeep = true\nbeep = false\n", 5, "", ""}),
    [](const testing::TestParamInfo<Rejected>& info) { return info.param.name; });

TEST(ProfileReader, ReportsEveryProblemInFileOrder) {
    const auto problems = problemsOf(Header + "[tracks]\n"
                                              "track1 = \"Enabled\"\n"   // 4
                                              "[output]\n"               // 5
                                              "beep = 1\n"               // 6
                                              "add_enter = \"none\"\n"   // 7: fine
                                              "[iso.track1]\n"           // 8
                                              "prefix = \"too long!\"\n" // 9
                                              "zuffix = \"?\"\n");       // 10
    std::vector<std::pair<std::size_t, std::string>> found;
    for (const ProfileProblem& problem : problems) {
        found.emplace_back(problem.line.value_or(0), problem.key);
    }
    const std::vector<std::pair<std::size_t, std::string>> expected = {{4, "tracks.track1"},
                                                                       {6, "output.beep"},
                                                                       {9, "iso.track1.prefix"},
                                                                       {10, "iso.track1.zuffix"}};
    // The problems come in file order, each with its line and its full dotted key.
    EXPECT_EQ(found, expected);
}

// With the format or version wrong, the keys mean nothing yet and are not looked at.
TEST(ProfileReader, StopsAtAWrongHeader) {
    const auto problems = problemsOf("format = \"veltrane-profile\"\nversion = 3\nbeeep = 1\n");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems.front().key, "version");
}

TEST(ProfileReader, WhatListsEveryProblem) {
    try {
        read(Header + "a = 1\nb = 2\n");
        FAIL() << "accepted";
    } catch (const InvalidProfile& invalid) {
        // what() is the describe() lines joined by newlines, with none after the last.
        EXPECT_EQ(std::string(invalid.what()),
                  invalid.problems()[0].describe() + "\n" + invalid.problems()[1].describe());
    }
}

// A file of many problems is not one being edited: the first hundred in the file's order are
// named, with how many more there are.
TEST(ProfileReader, NamesTheFirstHundredProblemsAndCountsTheRest) {
    std::string text = Header;
    for (int n = 0; n < 250; ++n) {
        text += "unknown" + std::to_string(n) + " = 1\n";
    }

    const auto problems = problemsOf(text);

    ASSERT_EQ(problems.size(), 101u);
    for (std::size_t n = 0; n < 100; ++n) {
        EXPECT_EQ(problems[n].line, n + 3);
        EXPECT_EQ(problems[n].key, "unknown" + std::to_string(n));
    }
    // The hundred-and-first entry counts the remaining 250 - 100 = 150 problems, and its
    // describe() shows only the source, with no line.
    EXPECT_EQ(problems.back().describe(), "test.toml: and 150 more problems");
}

} // namespace
