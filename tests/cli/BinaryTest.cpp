// The installed program itself, run as a separate process against the simulated reader's
// default bus (one reader holding the default image): its exit codes and its output files.

#include "config/ConfigParameter.h"
#include "tests/support/ReadFile.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

// Each test gets its own scratch folder. Every run sends the program's stdout and stderr to the
// files "out" and "err" in it, replacing what the previous run wrote, so read them before the next
// run.
class Binary : public testing::Test {
protected:
    // Runs veltranectl with the simulated reader first in the loader's path; its exit status.
    int veltranectl(const std::string& args) const {
        // The paths are wrapped in single quotes for the shell. Stdin comes from /dev/null so that
        // the program cannot wait for input.
        const std::string command = "LD_LIBRARY_PATH='" SIMREADER_FOLDER "' '" VELTRANECTL "' " +
                                    args + " >'" + (folder / "out").string() + "' 2>'" +
                                    (folder / "err").string() + "' </dev/null";
        const int status = std::system(command.c_str());
        // std::system gives a wait status. If the program was ended by a signal, WEXITSTATUS has
        // no meaning, so the failure is recorded here with the command that was run.
        EXPECT_TRUE(WIFEXITED(status)) << command;
        return WEXITSTATUS(status);
    }

    std::string read(const char* name) const { return readFile(folder / name); }

    // Unlike read, which takes a bare name, this gives the path already quoted for the command
    // line.
    std::string path(const char* name) const { return "'" + (folder / name).string() + "'"; }

    // scratch is declared before folder and so is built first, which lets folder take its path;
    // swapping the two would read a TestFolder that does not exist yet.
    const TestFolder scratch{"binary-"};
    const fs::path folder = scratch.path();
};

TEST_F(Binary, ReadsTheReaderIntoAFile) {
    // The default bus holds one reader with the default image, so --raw must copy exactly those
    // bytes.
    EXPECT_EQ(veltranectl("read --raw -o " + path("reader.bin")), 0) << read("err");
    EXPECT_EQ(read("reader.bin"),
              std::string(config::DefaultConfig.begin(), config::DefaultConfig.end()));
    EXPECT_EQ(read("err"), "");
}

TEST_F(Binary, ExitCodesOfDiff) {
    // ASSERT because the first diff below needs default.toml to exist.
    ASSERT_EQ(veltranectl("default -o " + path("default.toml")), 0) << read("err");
    std::ofstream(folder / "quiet.toml") << "format = \"veltrane-profile\"\nversion = 1\n"
                                            "[output]\nbeep = false\n";
    std::ofstream(folder / "bad.toml") << "format = \"veltrane-profile\"\nversion = 1\n"
                                          "[output]\nbeep = \"no\"\n";

    // The exit codes are 0 for no difference, 1 when settings differ, 2 for a bad file, and 3
    // below for a device that cannot be found.
    EXPECT_EQ(veltranectl("diff reader " + path("default.toml")), 0) << read("err");
    EXPECT_EQ(read("out"), "");
    EXPECT_EQ(veltranectl("diff reader " + path("quiet.toml")), 1) << read("err");
    EXPECT_EQ(read("out"), "output.beep: true -> false\n");
    EXPECT_EQ(veltranectl("diff reader " + path("bad.toml")), 2);
    EXPECT_NE(read("err").find("bad.toml:4: output.beep: expected true or false"),
              std::string::npos)
        << read("err");
    // No file named "nothing" is ever created in the folder.
    EXPECT_EQ(veltranectl("--device " + path("nothing") + " read"), 3) << read("err");
    EXPECT_EQ(veltranectl("--version"), 0);
}

} // namespace
