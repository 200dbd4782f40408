/*
 * Checks four helpers of the profile code against literal results. The helpers tell a profile's
 * text by its first meaningful line, count the edits between two strings, suggest the nearest
 * known setting key, and convert between UTF-8 text and code points. Each test calls one function
 * directly, and no state is shared between tests.
 */
#include "profile/ProfileFormat.h"
#include "profile/ClosestKey.h"
#include "profile/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Content {
    std::string text;
    bool profile;
};

void PrintTo(const Content& row, std::ostream* out) {
    *out << testing::PrintToString(row.text);
}

class IsProfileText : public testing::TestWithParam<Content> {};

TEST_P(IsProfileText, TellsAProfileFromARawImage) {
    EXPECT_EQ(profile::isProfileText(GetParam().text), GetParam().profile);
}

// Blank lines, comments, CRLF line ends and a leading UTF-8 byte order mark may come before
// format. Another key or a table header first, a longer key, a key with no value, no key at all,
// or any zero byte means not a profile; the 29-byte row is the 28-byte opening plus one NUL.
INSTANTIATE_TEST_SUITE_P(
    Profile, IsProfileText,
    testing::Values(Content{"format = \"veltrane-profile\"\nversion = 1\n", true},
                    Content{"# saved by hand\n\n  \t\nformat = \"veltrane-profile\"\n", true},
                    Content{"\r\n# a\r\nformat=\"veltrane-profile\"\r\n", true},
                    Content{"\xEF\xBB\xBF"
                            "format = \"veltrane-profile\"",
                            true},
                    // A misspelt name is still a profile, and is reported as one.
                    Content{"  format = \"veltrane-profil\"\n", true},
                    Content{"version = 1\nformat = \"veltrane-profile\"\n", false},
                    Content{"[output]\nformat = \"veltrane-profile\"\n", false},
                    Content{"formats = \"veltrane-profile\"\n", false}, Content{"format\n", false},
                    Content{"", false}, Content{"# only\n\n", false},
                    Content{std::string("format = \"veltrane-profile\"\n\0", 29), false},
                    Content{std::string(512, '\0'), false}));

TEST(EditDistance, CountsSingleCharacterEdits) {
    EXPECT_EQ(profile::editDistance("", ""), 0u);
    EXPECT_EQ(profile::editDistance("beep", ""), 4u);
    EXPECT_EQ(profile::editDistance("", "beep"), 4u);
    EXPECT_EQ(profile::editDistance("beep", "beep"), 0u);
    EXPECT_EQ(profile::editDistance("beeep", "beep"), 1u);
    EXPECT_EQ(profile::editDistance("bep", "beep"), 1u);
    EXPECT_EQ(profile::editDistance("beap", "beep"), 1u);
    // Worked example: kitten to sitting is k to s, e to i and an inserted g, which makes three
    // edits.
    EXPECT_EQ(profile::editDistance("kitten", "sitting"), 3u);
}

TEST(ClosestKey, SuggestsTheNearestSetting) {
    EXPECT_EQ(profile::closestKey("output.beeep"), "output.beep");
    EXPECT_EQ(profile::closestKey("iso.track1.prefx"), "iso.track1.prefix");
    // track1, track2 and track3 are each one edit away, and the expected answer settles the tie at
    // track1.
    EXPECT_EQ(profile::closestKey("tracks.track4"), "tracks.track1");
    EXPECT_EQ(profile::closestKey("keypress.mod"), "keypress.mode");
    EXPECT_EQ(profile::closestKey("jis.track3.lrc"), "jis.track3.lrc");
}

TEST(Utf8, EncodesAndDecodesEveryLength) {
    const std::u32string characters = {U'A',          U'\u00E9',     U'\u20AC',
                                       U'\U0001F600', U'\U0010FFFF', U'\0'};
    std::string text;
    for (const char32_t character : characters) {
        profile::appendUtf8(text, character);
    }
    // The NUL is appended on its own because a string literal would stop at it; it must encode as
    // one zero byte and decode back.
    EXPECT_EQ(text, std::string("A\u00E9\u20AC\U0001F600\U0010FFFF") + '\0');
    EXPECT_EQ(profile::decodeUtf8(text), characters);
}

TEST(Utf8, RejectsMalformedText) {
    // Each string is invalid UTF-8 and must give nullopt rather than partial text; the last one
    // shows that a valid leading character does not save a cut-off sequence.
    for (const char* bad : {"\x80", "\xC0\x80", "\xE0\x80\x80", "\xED\xA0\x80", "\xE2\x82",
                            "\xF4\x90\x80\x80", "\xF8\x88\x80\x80\x80", "a\xC3"}) {
        EXPECT_EQ(profile::decodeUtf8(bad), std::nullopt) << testing::PrintToString(bad);
    }
}

} // namespace
