/*
 * Checks how the command-line tool treats files it cannot use. Malformed profiles and raw images
 * of the wrong size are run through diff and write, and each run must exit 2 with an exact stderr
 * and leave every reader untouched. Other tests cover how a file of a raw image's size is taken as
 * a profile or an image, with and without --raw, and files that cannot be read or are too large.
 * The rest check JSON output, bad usage, help and version. Every test works on CliTest's simulated
 * readers and files made in its scratch folder.
 */
#include "CliTestSupport.h"

#include <nlohmann/json.hpp>

namespace {

const std::string Header = "format = \"veltrane-profile\"\nversion = 1\n";

// A table header 25,000 levels deep, in 50 KB.
std::string deepHeader() {
    std::string header = "[";
    // 24,999 parts of "a." and the closing "a" give 25,000 keys in about 50,000 bytes. The fourth
    // part, the first one too deep, starts at column 8 of "[a.a.a.a", which the expected message
    // reports.
    for (int level = 1; level < 25000; ++level) {
        header += "a.";
    }
    return header + "a]\n";
}

// One bad file: name becomes the test's suffix, content is written to bad.toml, and message must
// follow "veltranectl: <path>" exactly.
struct BadFile {
    const char* name;
    std::string content;
    std::string message; // the whole of stderr after the file's name
};

// Found by googletest through argument lookup, so a failing row is shown by its name instead of
// its content, which may be 50 KB or binary.
void PrintTo(const BadFile& row, std::ostream* out) {
    *out << row.name;
}

class BadFileCase : public CliTest, public testing::WithParamInterface<BadFile> {};

// A bad file stops the command before any reader is touched: exit 2, the file, line and key
// named, no enumeration, no open, no command, no backup.
TEST_P(BadFileCase, ExitsTwoBeforeAnyReaderIsTouched) {
    // A reader is present so that any enumeration, open or command against it would show in
    // noReaderTouched.
    addReader(config::DefaultConfig);
    const std::string bad = file("bad.toml", GetParam().content);

    // The bad file is tried on either side of diff and in write with and without --all, and each
    // run must fail the same way.
    for (const auto& args : std::vector<std::vector<std::string>>{{"diff", "reader", bad},
                                                                  {"diff", bad, "reader"},
                                                                  {"write", bad},
                                                                  {"write", "--all", bad}}) {
        const RunResult result = run(args);
        EXPECT_EQ(result.code, 2);
        EXPECT_EQ(result.out, "");
        // Exact match: one line only, so a second problem or any extra output fails the row.
        EXPECT_EQ(result.err, "veltranectl: " + bad + GetParam().message + "\n");
    }
    // Checked after all four runs. The absent state folder is what shows that no backup was taken.
    EXPECT_TRUE(noReaderTouched());
    EXPECT_FALSE(std::filesystem::exists(folder / "state"));
}

// The lambda names each instance after its row, as PrintTo does in messages.
INSTANTIATE_TEST_SUITE_P(
    Cli, BadFileCase,
    testing::Values(
        BadFile{"UnknownKey", Header + "[output]\nbeeep = false\n",
                ":4: output.beeep: unknown key; did you mean output.beep?"},
        BadFile{"WrongType", Header + "[card_types]\niso = \"yes\"\n",
                ":4: card_types.iso: expected true or false, found \"yes\""},
        BadFile{"NotAnEntry", Header + "[output]\ntrack_error = \"Send nothing\"\n",
                ":4: output.track_error: \"Send nothing\" is not one of its values: \"Not send any "
                "data\", \"Send Good Track Data only\", \"Send TrackData + ErrorMsg\", \"Send "
                "TrackData+ErrorMsg+EmptyMsg\" or false for no selection"},
        BadFile{"TooLong",
                Header + "[aamva.track3]\nsuffix = \"\u00E9\u00E9\u00E9\u00E9\u00E9"
                         "\u00E9\u00E9\u00E9\u00E9\"\n",
                ":4: aamva.track3.suffix: \"\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9"
                "\u00E9\" takes 9 bytes in Windows-1252; a text holds at most 8"},
        BadFile{"NotInTheCodePage", Header + "[strings]\nempty_msg = \"\u0100\"\n",
                ":4: strings.empty_msg: U+0100 \"\u0100\" cannot be written in Windows-1252"},
        BadFile{"ZeroCharacter", Header + "[strings]\nempty_msg = \"\\u0000\"\n",
                ":4: strings.empty_msg: a text cannot hold U+0000: the reader ends a text at its "
                "first zero byte"},
        BadFile{"MissingVersion", "format = \"veltrane-profile\"\n",
                ":1: version: missing: a profile gives version = 1 after its format"},
        BadFile{"UnknownFormat", "format = \"other\"\nversion = 1\n",
                ":1: format: unknown format \"other\"; a profile begins with format = "
                "\"veltrane-profile\""},
        // Refused before it is parsed, which once overflowed the stack.
        BadFile{"NestedTooDeep", Header + deepHeader(),
                ":3: nested more than 3 levels deep (column 8); a profile's keys have at most "
                "three parts, as iso.track1.prefix has"},
        BadFile{"Empty", "",
                ": not a profile (its first setting is not format = \"veltrane-profile\") and "
                "not a raw image (it has 0 bytes, a raw image exactly 512)"},
        BadFile{"RawTooShort", std::string(511, '\0'),
                ": not a profile (its first setting is "
                "not format = \"veltrane-profile\") and "
                "not a raw image (it has 511 bytes, a raw "
                "image exactly 512)"},
        BadFile{"RawTooLong", std::string(513, '\xFF'),
                ": not a profile (its first setting is "
                "not format = \"veltrane-profile\") and "
                "not a raw image (it has 513 bytes, a "
                "raw image exactly 512)"}),
    [](const testing::TestParamInfo<BadFile>& info) { return info.param.name; });

TEST_F(CliTest, ReportsEveryProblemOfAFile) {
    addReader(config::DefaultConfig);
    const std::string bad =
        file("bad.toml", Header + "[output]\nbeep = 1\n[tracks]\ntrack9 = false\n");

    const RunResult result = run({"diff", "reader", bad});

    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.err, "veltranectl: " + bad +
                              ":4: output.beep: expected true or false, found 1\n" +
                              "veltranectl: " + bad +
                              ":6: tracks.track9: unknown key; did you mean tracks.track1?\n");
    EXPECT_TRUE(noReaderTouched());
}

TEST_F(CliTest, ReportsAFileThatCannotBeRead) {
    // A missing file and a folder both exit 2. Only the first message is compared, its tail being
    // the system's text for the error.
    const RunResult missing = run({"diff", path("nowhere.toml"), "reader"});
    const RunResult folderGiven = run({"diff", folder.string(), "reader"});

    EXPECT_EQ(missing.code, 2);
    EXPECT_EQ(missing.err,
              "veltranectl: cannot read " + path("nowhere.toml") + ": No such file or directory\n");
    EXPECT_EQ(folderGiven.code, 2);
    EXPECT_TRUE(noReaderTouched());
}

// A device that never ends is not read to its end, and a file is read only as far as a profile
// may go.
TEST_F(CliTest, RefusesAFileTooLargeForAConfiguration) {
    // Just over 64 KiB once the header and the '#' that opens a comment are counted, so the size
    // alone is refused, not the content.
    const std::string large = file("large.toml", Header + "#" + std::string(64 * 1024, 'x'));

    // /dev/zero never ends; it must be given up at the same limit as a regular file, with the same
    // message.
    for (const std::string& name : {std::string("/dev/zero"), large}) {
        const RunResult result = run({"diff", name, "reader"});

        EXPECT_EQ(result.code, 2);
        EXPECT_EQ(result.err, "veltranectl: " + name +
                                  ": more than 64 KiB, too large for a profile or a raw image\n");
    }
    EXPECT_TRUE(noReaderTouched());
}

// The size of a raw image, padded out to it with what follows.
std::string padded(std::string text, char fill) {
    // Grows the text to the image size with fill. A longer text would be cut to that size by
    // resize.
    text.resize(config::ConfigSize, fill);
    return text;
}

std::string imageHolding(std::string_view text, std::size_t at) {
    // The default image with text laid over it from at, at the same size. For example, the 16
    // bytes of the format name at 0x080 replace bytes 0x080 to 0x08F.
    std::string image = bytesOf(config::DefaultConfig);
    return image.replace(at, text.size(), text);
}

struct ProfileOrImage {
    const char* name;
    std::string content;
    // An empty why expects the file to be written byte for byte. A problemLine expects refusal at
    // that line.
    std::string why; // why a file of 512 bytes is read as a profile; empty: it is an image
    std::optional<std::size_t> problemLine; // none: it is written
};

void PrintTo(const ProfileOrImage& row, std::ostream* out) {
    *out << row.name;
}

class ProfileOrImageCase : public CliTest, public testing::WithParamInterface<ProfileOrImage> {};

// A file of a raw image's size is written into the reader as it is only when it is neither TOML
// nor holds the profile's format name: otherwise it is a profile, written when valid and refused
// with why it was read as one when not.
TEST_P(ProfileOrImageCase, TextIsNeverWrittenAsAnImage) {
    const ProfileOrImage& row = GetParam();
    // Every row must have exactly an image's size, or it would not test the choice between profile
    // and image.
    ASSERT_EQ(row.content.size(), config::ConfigSize);
    const int device = addReader(config::DefaultConfig);
    const std::string name = file("file", row.content);

    const RunResult result = run({"write", name});

    if (!row.problemLine) {
        EXPECT_EQ(result.code, 0) << result.err;
        const auto written = sim.image(device);
        // The valid profiles among the rows all set beep = false, so the reader must then hold the
        // default with only BeepEnable cleared.
        if (row.why.empty()) {
            EXPECT_EQ(bytesOf(written), row.content);
        } else {
            config::ConfigParameter expected = config::DefaultConfig;
            expected[config::offset::BeepEnable] = 0;
            EXPECT_EQ(written, expected);
        }
        return;
    }
    EXPECT_EQ(result.code, 2);
    const std::string lead =
        "veltranectl: " + name + ": read as a profile, not as a raw image, as " + row.why +
        "\nveltranectl: " + name + ":" + std::to_string(*row.problemLine) + ": ";
    EXPECT_EQ(result.err.rfind(lead, 0), 0u) << result.err;
    EXPECT_TRUE(noReaderTouched());
}

// With --raw every such file is an image: written as it is, and then the same as the reader.
TEST_P(ProfileOrImageCase, RawTakesItAsAnImageWhateverItHolds) {
    const std::string& content = GetParam().content;
    const int device = addReader(config::DefaultConfig);
    const std::string name = file("file", content);

    // With --raw even the rows that hold text or TOML are written unchanged.
    const RunResult written = run({"write", "--raw", name});

    EXPECT_EQ(written.code, 0) << written.err;
    EXPECT_EQ(bytesOf(sim.image(device)), content);
    // A diff of the reader against the same file must then find nothing, with no output.
    const RunResult compared = run({"diff", "--raw", "reader", name});
    EXPECT_EQ(compared.code, 0) << compared.out << compared.err;
    EXPECT_EQ(compared.out, "");
}

// A valid profile that changes one setting, beep off, from the default.
const std::string Quiet = Header + "[output]\nbeep = false\n";
// The reason given when a 512-byte file is taken as a profile only because the format name appears
// in it.
const std::string HoldsTheName = "it holds \"veltrane-profile\"";

// Rows run from a true image, through valid profiles padded with blanks or hashes, to text padded
// with zeros, an image holding the name, and TOML or blanks without a format line.
INSTANTIATE_TEST_SUITE_P(
    Cli, ProfileOrImageCase,
    testing::Values(
        ProfileOrImage{"Image", bytesOf(config::DefaultConfig), "", std::nullopt},
        ProfileOrImage{"PaddedWithBlanks", padded(Quiet, ' '),
                       "its first setting is format = \"veltrane-profile\"", std::nullopt},
        ProfileOrImage{"FormatNotFirst",
                       padded("version = 1\nformat = \"veltrane-profile\"\n[output]\n"
                              "beep = false\n#",
                              '#'),
                       HoldsTheName, std::nullopt},
        ProfileOrImage{"PaddedWithZeros", padded(Quiet, '\0'), HoldsTheName, 5},
        ProfileOrImage{"NameInAnImage", imageHolding("veltrane-profile", 0x080), HoldsTheName, 1},
        ProfileOrImage{"TomlWithoutFormat", padded("[output]\nbeep = false\n", '\n'), "it is TOML",
                       1},
        ProfileOrImage{"Blanks", std::string(config::ConfigSize, ' '), "it is TOML", 1}),
    [](const testing::TestParamInfo<ProfileOrImage>& info) { return info.param.name; });

// --raw takes no profile, and no file of another size than an image's.
TEST_F(CliTest, RawRefusesAFileOfAnotherSize) {
    addReader(config::DefaultConfig);
    const std::string quiet = file("quiet.toml", Quiet);

    // Quiet is far short of an image, so both commands refuse it and the message gives its actual
    // size.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"write", "--raw", quiet}, {"diff", "--raw", "reader", quiet}}) {
        const RunResult result = run(args);
        EXPECT_EQ(result.code, 2);
        EXPECT_EQ(result.err, "veltranectl: " + quiet + ": not a raw image (it has " +
                                  std::to_string(Quiet.size()) +
                                  " bytes, a raw image exactly 512)\n");
    }
    EXPECT_TRUE(noReaderTouched());
}

TEST_F(CliTest, JsonShowsANameThatIsNotUtf8) {
    // Byte 0xE9 on its own is not valid UTF-8, so the name cannot go into JSON as it is.
    const std::string name = file("caf\xE9.bin", bytesOf(config::DefaultConfig));

    const RunResult result = run({"--json", "diff", name, name});

    EXPECT_EQ(result.code, 0) << result.err;
    const auto json = nlohmann::json::parse(result.out);
    // The bad byte shows as U+FFFD, and comparing a file with itself gives same = true.
    EXPECT_EQ(json["a"], path("caf\uFFFD.bin"));
    EXPECT_EQ(json["same"], true);
}

TEST_F(CliTest, JsonReportsTheErrorToo) {
    const std::string bad = file("bad.toml", Header + "[output]\nbeep = 1\n");

    // --json is accepted after the command's arguments.
    const RunResult result = run({"diff", bad, "reader", "--json"});

    EXPECT_EQ(result.code, 2);
    const auto json = nlohmann::json::parse(result.out);
    EXPECT_EQ(json["exit_code"], 2);
    // The JSON error carries the same text as stderr without the "veltranectl: " prefix, next to
    // the exit code.
    EXPECT_EQ(json["error"], bad + ":4: output.beep: expected true or false, found 1");
}

TEST_F(CliTest, BadUsageExitsTwo) {
    // No arguments, an unknown command, an unknown option, an extra argument, and --device with no
    // value all exit 2 and point to --help.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {}, {"frobnicate"}, {"read", "--bogus"}, {"read", "extra"}, {"--device"}}) {
        const RunResult result = run(args);
        EXPECT_EQ(result.code, 2) << testing::PrintToString(args);
        EXPECT_EQ(result.err.rfind("veltranectl: ", 0), 0u) << result.err;
        EXPECT_NE(result.err.find("(see veltranectl --help)"), std::string::npos);
    }
    EXPECT_TRUE(noReaderTouched());
}

TEST_F(CliTest, HelpListsTheCommandsAndTheExitCodes) {
    const RunResult result = run({"--help"});

    EXPECT_EQ(result.code, 0);
    for (const char* text : {"list", "read", "write", "diff", "default", "--device PATH", "--json",
                             "Exit codes:", "  5  a reader was left in a partial or unknown state",
                             "5, 4, 6, 3, then 0"}) {
        EXPECT_NE(result.out.find(text), std::string::npos) << text;
    }
    // Every code in ExitCodeMeanings must appear in the help's list with two spaces on each side.
    for (const auto& row : cli::ExitCodeMeanings) {
        EXPECT_NE(result.out.find("  " + std::to_string(static_cast<int>(row.code)) + "  "),
                  std::string::npos);
    }
}

TEST_F(CliTest, VersionWorksBeforeOrAfterTheCommand) {
    // --version is honoured on its own or after a command, and no reader is opened either way.
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"--version"}, {"read", "--version"}}) {
        const RunResult result = run(args);
        EXPECT_EQ(result.code, 0);
        EXPECT_EQ(result.out, std::string("veltranectl ") + VELTRANE_VERSION + "\n");
    }
    EXPECT_TRUE(noReaderTouched());
}

} // namespace
