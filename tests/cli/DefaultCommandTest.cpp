/*
 * Runs the default command in process and checks what it emits: the profile text, or with --raw
 * the default image bytes, on stdout or into the file named by -o, plus a JSON summary with
 * --json. A file that is already there is replaced in full, and a folder given as the file is
 * refused with exit code 2. Most of the cases also check that no reader on the bus was sent a
 * command, opened or enumerated.
 */
#include "CliTestSupport.h"

#include <nlohmann/json.hpp>

namespace {

using DefaultCommand = CliTest;

TEST_F(DefaultCommand, WritesTheDefaultProfile) {
    const RunResult result = run({"default"});

    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, readFile(DEFAULT_PROFILE_FILE));
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(noReaderTouched());
}

TEST_F(DefaultCommand, WritesTheRawDefaultImage) {
    const RunResult toStdout = run({"default", "--raw"});
    // With -o the bytes go only to the file, so this run's stdout must stay empty.
    const RunResult toFile = run({"default", "--raw", "-o", path("default.bin")});

    EXPECT_EQ(toStdout.code, 0);
    EXPECT_EQ(toStdout.out, bytesOf(config::DefaultConfig));
    EXPECT_EQ(toFile.code, 0);
    EXPECT_EQ(toFile.out, "");
    EXPECT_EQ(readFile(path("default.bin")), bytesOf(config::DefaultConfig));
    EXPECT_TRUE(noReaderTouched());
}

TEST_F(DefaultCommand, ReplacesAnExistingFileWhole) {
    // The old content is 10000 bytes, longer than the profile, so any of it left after the end of
    // the new text would fail the comparison. The folder listing then shows that no other file was
    // left beside it.
    const std::string output = file("default.toml", std::string(10000, 'x'));

    const RunResult result = run({"default", "-o", output});

    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(readFile(output), readFile(DEFAULT_PROFILE_FILE));
    EXPECT_EQ(folderContents(), std::vector<std::string>{"default.toml"});
}

TEST_F(DefaultCommand, RefusesAFolderAsItsFile) {
    // The test's own folder is given as the output file; it must still be a folder afterwards.
    const RunResult result = run({"default", "-o", folder.string()});

    EXPECT_EQ(result.code, 2);
    EXPECT_NE(result.err.find("cannot write " + folder.string()), std::string::npos) << result.err;
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST_F(DefaultCommand, JsonCarriesTheSettingsAndTheFileWritten) {
    const RunResult result = run({"default", "--raw", "-o", path("d.bin"), "--json"});

    ASSERT_EQ(result.code, 0) << result.err;
    const auto json = nlohmann::json::parse(result.out);
    EXPECT_EQ(json["format"], "raw");
    EXPECT_EQ(json["output"], path("d.bin"));
    EXPECT_EQ(json["settings"]["tracks.track1"], "Enable");
    // A text setting that is empty in the default image appears as an empty string, not as a
    // missing key.
    EXPECT_EQ(json["settings"]["strings.post_card"], "");
    EXPECT_EQ(json["settings"]["keypress.mode"], "key_map");
    EXPECT_EQ(json["image"].get<std::string>().substr(0, 8), "55aa3031");
    EXPECT_EQ(readFile(path("d.bin")), bytesOf(config::DefaultConfig));
}

} // namespace
