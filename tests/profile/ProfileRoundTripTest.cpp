#include "ProfileImages.h"

#include "profile/Patch.h"
#include "profile/ProfileReader.h"
#include "profile/ProfileWriter.h"

#include "tests/support/SameImage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

namespace {

using config::ConfigParameter;

// The patch that names every setting that has a key, with its value in settings: what a profile
// written from those settings must read back as.
profile::Patch completePatch(const config::Settings& settings) {
    profile::Patch patch;
    const auto& fields = config::settingFields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!fields[i].key.empty()) {
            patch.values.emplace(i, settings.values[i]);
        }
    }
    return patch;
}

// For every image x: the profile written from x, plain or explained (under a heading that holds
// a line end and control characters), read back and written over x, gives encode(decode(x))
// over x, the bytes a Load and a Download in the window give.
void expectRoundTrip(const ConfigParameter& image) {
    const config::Settings settings = config::decodeSettings(image);
    for (const std::string& text : {profile::writeProfile(settings),
                                    profile::writeExplainedProfile(
                                        settings, "Read from \"a\x01\x7F\r\"\nveltrane-profile")}) {
        profile::Patch patch;
        try {
            patch = profile::readProfile(text, "written.toml");
        } catch (const profile::InvalidProfile& invalid) {
            FAIL() << invalid.what() << "\n" << text;
        }
        EXPECT_EQ(patch, completePatch(settings)) << text;
        EXPECT_TRUE(sameImage(profile::applyPatch(patch, image), config::reencoded(image))) << text;
    }
}

TEST(ProfileRoundTrip, DefaultImage) {
    expectRoundTrip(config::DefaultConfig);
}

TEST(ProfileRoundTrip, EveryTextByteFrom0x01To0xFF) {
    const auto images = imagesHoldingEveryTextByte();
    ASSERT_EQ(images.size(), 2u);
    std::set<int> carried;
    for (const ConfigParameter& image : images) {
        SCOPED_TRACE(testing::Message() << "image " << &image - images.data());
        expectRoundTrip(image);
        for (const config::SettingField& field : config::settingFields()) {
            if (field.kind == config::FieldKind::Text) {
                for (std::size_t i = 0; i < config::TextFieldSize; ++i) {
                    carried.insert(image[field.offset + i]);
                }
            }
        }
    }
    carried.erase(0); // the zero fill after the last byte
    EXPECT_EQ(carried.size(), 255u);
}

TEST(ProfileRoundTrip, EdgeImages) {
    for (const int fill : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
        SCOPED_TRACE(testing::Message() << "every byte 0x" << std::hex << fill);
        ConfigParameter image;
        image.fill(static_cast<std::uint8_t>(fill));
        expectRoundTrip(image);
    }
}

TEST(ProfileRoundTrip, RandomImages) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        expectRoundTrip(randomImage(seed));
        if (HasFailure()) {
            break;
        }
    }
}

// The texts' control bytes appear only as escapes: the file holds no control byte but the line
// ends, and every other character as itself in UTF-8.
TEST(ProfileWriter, WritesControlCharactersAsEscapes) {
    const auto images = imagesHoldingEveryTextByte();
    std::string text;
    for (const ConfigParameter& image : images) {
        text += profile::writeProfile(config::decodeSettings(image));
    }
    for (const char byte : text) {
        const auto value = static_cast<unsigned char>(byte);
        EXPECT_TRUE(value >= 0x20 || value == '\n') << "raw byte " << int{value};
        EXPECT_NE(value, 0x7F);
    }
    for (const char* escape : {"\\u0001", "\\u0009", "\\u000A", "\\u001F", "\\u007F", "\\u0081",
                               "\\u008D", "\\u008F", "\\u0090", "\\u009D", "\\\"", "\\\\"}) {
        EXPECT_NE(text.find(escape), std::string::npos) << escape;
    }
    for (const char* itself : {"\u20AC", "\u0178", "\u00A0", "\u00FF", "~"}) {
        EXPECT_NE(text.find(itself), std::string::npos) << itself;
    }
}

TEST(ProfileWriter, EscapesOnlyWhatTomlNeeds) {
    EXPECT_EQ(profile::tomlString(""), "\"\"");
    EXPECT_EQ(profile::tomlString("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(profile::tomlString("\x01\t\x7F"), "\"\\u0001\\u0009\\u007F\"");
    EXPECT_EQ(profile::tomlString("\u0085\u00E9\u20AC"), "\"\\u0085\u00E9\u20AC\"");
}

// The default profile as veltranectl default writes it, and the manual page shows its start:
// fixed order, one table per group, the values of each list named above it.
TEST(ProfileWriter, WritesTheDefaultProfile) {
    std::ifstream file(DEFAULT_PROFILE_FILE, std::ios::binary);
    ASSERT_TRUE(file) << DEFAULT_PROFILE_FILE;
    const std::string expected{std::istreambuf_iterator<char>(file), {}};
    EXPECT_EQ(profile::writeExplainedProfile(config::decodeSettings(config::DefaultConfig),
                                             "The built-in defaults, read from no reader."),
              expected);
}

// Plain, the same profile has no comment at all.
TEST(ProfileWriter, APlainProfileIsTheExplainedOneWithoutComments) {
    const config::Settings settings = config::decodeSettings(randomImage(5));
    std::string uncommented;
    std::istringstream lines(profile::writeExplainedProfile(settings, "Heading"));
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with('#')) {
            uncommented += line + "\n";
        }
    }
    EXPECT_EQ(profile::writeProfile(settings), uncommented);
}

// A heading's control characters cannot end its comment or break the TOML.
TEST(ProfileWriter, TheHeadingStaysComments) {
    const std::string text = profile::writeExplainedProfile(
        config::decodeSettings(config::DefaultConfig), "one\ntwo \x01\r\x7F\u0085end\n");
    EXPECT_EQ(text.substr(0, text.find("format")), "# one\n# two \uFFFD\uFFFD\uFFFD\uFFFDend\n");
}

} // namespace
