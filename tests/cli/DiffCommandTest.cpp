#include "CliTestSupport.h"

#include "profile/ProfileWriter.h"
#include "tests/profile/ProfileImages.h"

#include <nlohmann/json.hpp>

namespace {

using DiffCommand = CliTest;
using config::ConfigParameter;

const std::string Header = "format = \"veltrane-profile\"\nversion = 1\n";

std::string profileOf(const ConfigParameter& image) {
    return profile::writeProfile(config::decodeSettings(image));
}

TEST_F(DiffCommand, SameFilesExitZeroAndPrintNothing) {
    // As the window leaves an image: its own profile, laid over it, changes nothing.
    const auto image = config::reencoded(randomImage(21));
    const std::string raw = file("a.bin", bytesOf(image));
    const std::string copy = file("b.bin", bytesOf(image));
    const std::string saved = file("a.toml", profileOf(image));

    for (const auto& [a, b] : std::vector<std::pair<std::string, std::string>>{
             {raw, copy}, {saved, saved}, {raw, saved}, {saved, raw}}) {
        const RunResult result = run({"diff", a, b});
        EXPECT_EQ(result.code, 0) << a << " " << b << ": " << result.err;
        EXPECT_EQ(result.out, "");
    }
    EXPECT_TRUE(noReaderTouched());
}

// Raw images: the settings by key, then by offset each byte the settings do not explain: one no
// setting owns, or a setting's byte holding more than its settings show.
TEST_F(DiffCommand, ListsSettingsAndUnexplainedBytesOfRawImages) {
    ConfigParameter a = config::DefaultConfig;
    ConfigParameter b = config::DefaultConfig;
    b[config::offset::BeepEnable] = 0;
    b[config::trackPrefixOffset(config::ISO, 2)] = 'x';
    b[config::offset::TrackErrorMode] = 0x07; // no entry: no selection
    b[0x040] = 0x12;                          // carried
    b[0x02C] = 0x00;                          // forced by encode
    a[0x1FF] = 0xAB;
    b[config::offset::CardTypeFlags] |= 0x01; // a bit no setting owns: no setting differs

    const RunResult result = run({"diff", file("a.bin", bytesOf(a)), file("b.bin", bytesOf(b))});

    EXPECT_EQ(result.code, 1) << result.err;
    EXPECT_EQ(result.out, "output.beep: true -> false\n"
                          "output.track_error: \"Send TrackData + ErrorMsg\" -> false\n"
                          "iso.track2.prefix: \";\" -> \"x\"\n"
                          "0x010: 0xe0 -> 0xe1\n"
                          "0x014: 0x02 -> 0x07\n"
                          "0x02c: 0x80 -> 0x00\n"
                          "0x040: 0x00 -> 0x12\n"
                          "0x1ff: 0xab -> 0x00\n");
    EXPECT_EQ(result.err, "");
}

// A profile is laid over the other side's image: over an image as the window leaves one, only
// the settings it names can differ.
TEST_F(DiffCommand, LaysAProfileOverTheOtherImage) {
    ConfigParameter image = config::reencoded(randomImage(22));
    image[config::offset::BeepEnable] = 1;
    const std::string raw = file("image.bin", bytesOf(image));
    const std::string quiet = file("quiet.toml", Header + "[output]\nbeep = false\n");
    const std::string loud = file("loud.toml", Header + "[output]\nbeep = true\n");

    const RunResult differ = run({"diff", raw, quiet});
    const RunResult same = run({"diff", loud, raw});

    EXPECT_EQ(differ.code, 1);
    EXPECT_EQ(differ.out, "output.beep: true -> false\n");
    EXPECT_EQ(same.code, 0) << same.out;
}

// Two profiles are each laid over the default image.
TEST_F(DiffCommand, LaysTwoProfilesOverTheDefaults) {
    const std::string quiet = file("quiet.toml", Header + "[output]\nbeep = false\n");
    const std::string jis = file("jis.toml", Header + "[card_types]\njis = true\n");
    const std::string defaults = file("defaults.toml", Header + "[output]\nbeep = true\n");

    const RunResult differ = run({"diff", quiet, jis});
    const RunResult same = run({"diff", defaults, file("empty.toml", Header)});

    EXPECT_EQ(differ.code, 1);
    EXPECT_EQ(differ.out, "card_types.jis: false -> true\noutput.beep: false -> true\n");
    EXPECT_EQ(same.code, 0) << same.out;
}

// The bytes a write normalises differ too: a profile is not the same as an image that writing it
// would change, even where it names none of the settings that differ.
TEST_F(DiffCommand, ShowsTheBytesAWriteOfAProfileWouldNormalise) {
    ConfigParameter image = config::DefaultConfig;
    image[config::offset::CardTypeFlags] = 0xE1;                // a bit no setting owns
    image[config::offset::UnusedTrackFormatFlags] = 0x00;       // forced to 0x80 by every write
    image[config::trackPrefixOffset(config::JIS, 3) + 2] = 'z'; // after the text's end
    const std::string raw = file("image.bin", bytesOf(image));
    const std::string quiet = file("quiet.toml", Header + "[output]\nbeep = false\n");
    const std::string empty = file("empty.toml", Header);

    const RunResult changed = run({"diff", raw, quiet});
    const RunResult normalised = run({"diff", empty, raw});

    EXPECT_EQ(changed.code, 1);
    EXPECT_EQ(changed.out, "output.beep: true -> false\n"
                           "0x010: 0xe1 -> 0xe0\n"
                           "0x02c: 0x00 -> 0x80\n"
                           "0x1b2: 0x7a -> 0x00\n");
    EXPECT_EQ(normalised.code, 1);
    EXPECT_EQ(normalised.out, "0x010: 0xe0 -> 0xe1\n"
                              "0x02c: 0x80 -> 0x00\n"
                              "0x1b2: 0x00 -> 0x7a\n");
}

// The recipe for a script: a reader checked against the profile it was saved to, then changed.
TEST_F(DiffCommand, ChecksAReaderAgainstItsSavedProfile) {
    const auto image = config::reencoded(randomImage(23));
    const int device = addReader(image);
    ASSERT_EQ(run({"read", "-o", path("saved.toml")}).code, 0);
    ASSERT_EQ(run({"read", "--raw", "-o", path("saved.bin")}).code, 0);

    EXPECT_EQ(run({"diff", "reader", path("saved.toml")}).code, 0);
    EXPECT_EQ(run({"diff", path("saved.bin"), "reader"}).code, 0);

    ConfigParameter changed = image;
    changed[config::offset::KeypressMode] = image[config::offset::KeypressMode] == 0 ? 1 : 0;
    changed[0x0F0] = static_cast<std::uint8_t>(image[0x0F0] + 1);
    sim.set_image(device, changed.data());
    const std::string before = image[config::offset::KeypressMode] == 0 ? "key_map" : "alt_asc";
    const std::string after = before == "key_map" ? "alt_asc" : "key_map";

    const RunResult profile = run({"diff", "reader", path("saved.toml")});
    const RunResult raw = run({"diff", "reader", path("saved.bin")});

    EXPECT_EQ(profile.code, 1);
    EXPECT_EQ(profile.out, "keypress.mode: \"" + after + "\" -> \"" + before + "\"\n");
    EXPECT_EQ(raw.code, 1);
    EXPECT_EQ(
        raw.out, "keypress.mode: \"" + after + "\" -> \"" + before + "\"\n0x0f0: " + [&] {
            char bytes[16];
            std::snprintf(bytes, sizeof bytes, "0x%02x -> 0x%02x", changed[0x0F0], image[0x0F0]);
            return std::string(bytes);
        }() + "\n");
}

// The reader is read once, after both files are checked.
TEST_F(DiffCommand, ReadsTheReaderOnce) {
    addReader(randomImage(24));

    const RunResult result = run({"diff", "reader", "reader"});

    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(sim.command_count(), 32);
}

TEST_F(DiffCommand, JsonListsTheDifferences) {
    ConfigParameter b = config::DefaultConfig;
    b[config::offset::BeepEnable] = 0;
    b[0x040] = 0x12;
    addReader(b);

    const RunResult result =
        run({"--json", "diff", file("a.bin", bytesOf(config::DefaultConfig)), "reader"});

    EXPECT_EQ(result.code, 1) << result.err;
    const auto json = nlohmann::json::parse(result.out);
    EXPECT_EQ(json["a"], path("a.bin"));
    EXPECT_EQ(json["b"], "reader");
    EXPECT_EQ(json["reader"]["path"], devicePath(0));
    EXPECT_EQ(json["same"], false);
    EXPECT_EQ(json["settings"],
              nlohmann::json::parse(R"([{"key":"output.beep","a":true,"b":false}])"));
    EXPECT_EQ(json["bytes"], nlohmann::json::parse(R"([{"offset":"0x040","a":0,"b":18}])"));
}

TEST_F(DiffCommand, NeedsTwoSides) {
    const RunResult result = run({"diff", file("a.bin", bytesOf(config::DefaultConfig))});

    EXPECT_EQ(result.code, 2);
    EXPECT_NE(result.err.find("B is required"), std::string::npos) << result.err;
    EXPECT_TRUE(noReaderTouched());
}

} // namespace
