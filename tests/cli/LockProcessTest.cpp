// The reader lock between processes: veltranectl against another holder of the lock
// (lock_holder), and against a second veltranectl that a test holds in the middle of its write
// (the simulated reader's pause). Each veltranectl has a simulated bus of its own, from a bus
// file, and leaves its state in a file of its own; the locks meet in the test's runtime folder.

#include "config/ConfigParameter.h"
#include "tests/profile/ProfileImages.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LetterRuns.h"
#include "tests/support/LockHolder.h"
#include "tests/support/PrivateRuntimeDir.h"
#include "tests/support/ReadFile.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>
#include <toml++/toml.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string hex(const config::ConfigParameter& image) {
    std::string text;
    for (const std::uint8_t byte : image) {
        text += "0123456789abcdef"[byte >> 4];
        text += "0123456789abcdef"[byte & 0xF];
    }
    return text;
}

// What a veltranectl run left in its state file: the commands its reader took, as runs of one
// letter ("r32 e1 w32 r32"), its sends and opens, and the reader's image.
struct BusState {
    std::string commands;
    long long sends = 0;
    long long opens = 0;
    std::string image;
};

BusState readState(const fs::path& file) {
    const toml::table state = toml::parse_file(file.string());
    BusState read;
    std::string letters;
    if (const toml::array* commands = state["command"].as_array()) {
        for (const toml::node& command : *commands) {
            letters += command.as_table()->get("command")->value_or(std::string());
        }
    }
    read.commands = letterRuns(letters);
    read.sends = state["counters"]["sends"].value_or(-1LL);
    read.opens = state["counters"]["opens"].value_or(-1LL);
    read.image = state["device"][0]["image"].value_or(std::string());
    return read;
}

class LockProcess : public testing::Test {
protected:
    void SetUp() override {
        std::ofstream(folder / "target.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(target.data()), target.size());
    }

    // A bus of one reader, SN-1 at /dev/simhid0 holding the default image; with a pause, the
    // reader holds the program at that exchange until the FIFO "release" is opened and closed.
    std::string bus(const std::string& name, std::optional<int> pauseAt = std::nullopt) const {
        std::ofstream file(folder / name);
        file << "[[device]]\nvendor_id = 0x0801\nproduct_id = 3\nserial_number = \"SN-1\"\n";
        if (pauseAt) {
            file << "faults = [{ exchange = " << *pauseAt
                 << ", kind = \"pause\", fifo = \"release\" }]\n";
            mkfifo((folder / "release").c_str(), 0600);
        }
        return (folder / name).string();
    }

    // veltranectl with its own bus, state file, stdout file and backup folder: "<run>.toml",
    // "<run>.state", "<run>.out", "<run>-state/".
    std::unique_ptr<ChildProcess> veltranectl(const std::string& run,
                                              const std::vector<std::string>& args,
                                              std::optional<int> pauseAt = std::nullopt) const {
        std::vector<std::string> command{VELTRANECTL};
        command.insert(command.end(), args.begin(), args.end());
        return std::make_unique<ChildProcess>(
            command,
            std::vector<std::string>{"LD_LIBRARY_PATH=" SIMREADER_FOLDER,
                                     "SIMREADER_BUS=" + bus(run + ".toml", pauseAt),
                                     "SIMREADER_STATE=" + (folder / (run + ".state")).string(),
                                     "XDG_STATE_HOME=" + (folder / (run + "-state")).string()},
            (folder / (run + ".out")).string());
    }

    std::string output(const std::string& run) const { return readFile(folder / (run + ".out")); }

    PrivateRuntimeDir runtime;
    const TestFolder scratch{"lock-process-"};
    const fs::path folder = scratch.path();
    const config::ConfigParameter target = randomImage(3);
};

// veltranectl says once that it waits for a reader that another program holds, and writes it
// once that program lets go.
TEST_F(LockProcess, WaitsForTheHolderToLetGoThenWrites) {
    LockHolder holder("/dev/simhid0");
    ASSERT_EQ(holder.nextLine(), "held");

    const auto writer = veltranectl("writer", {"write", (folder / "target.bin").string()});
    EXPECT_EQ(writer->nextErrorLine(), "veltranectl: waiting for /dev/simhid0 (serial \"SN-1\"), "
                                       "which another program is using (up to 10 s)");
    holder.letGo();

    EXPECT_EQ(writer->wait(), 0);
    EXPECT_EQ(writer->restOfErrors(), "");
    EXPECT_EQ(output("writer"), "/dev/simhid0 (serial \"SN-1\"): written and verified\n");
    const BusState state = readState(folder / "writer.state");
    EXPECT_EQ(state.commands, "r32 e1 w32 r32");
    EXPECT_EQ(state.image, hex(target));
}

// A second veltranectl waits the whole 10 s for a reader that the first is writing, then gives
// up with exit 6, having opened nothing and sent nothing; the first is not disturbed.
TEST_F(LockProcess, ASecondRunGivesUpOnAReaderTheFirstIsWriting) {
    // The first is held in the middle of its write: after the erase and block 4.
    const auto first = veltranectl("first", {"write", (folder / "target.bin").string()}, 38);
    PauseRelease paused((folder / "release").string(), *first);
    ASSERT_TRUE(paused.reached()) << first->restOfErrors();

    const auto second = veltranectl("second", {"write", (folder / "target.bin").string()});
    EXPECT_EQ(second->nextErrorLine(), "veltranectl: waiting for /dev/simhid0 (serial \"SN-1\"), "
                                       "which another program is using (up to 10 s)");
    EXPECT_EQ(second->wait(), 6);
    EXPECT_EQ(
        second->restOfErrors(),
        "veltranectl: /dev/simhid0 (serial \"SN-1\") is busy: another program is using it and "
        "did not let go within 10 s; nothing was sent to it\n");
    EXPECT_EQ(output("second"), "");
    const BusState untouched = readState(folder / "second.state");
    EXPECT_EQ(untouched.sends, 0);
    EXPECT_EQ(untouched.opens, 0);
    EXPECT_EQ(untouched.image, hex(config::DefaultConfig));
    EXPECT_TRUE(fs::is_empty(folder / "second-state" / "veltrane" / "backups"));

    paused.release();
    EXPECT_EQ(first->wait(), 0) << first->restOfErrors();
    EXPECT_EQ(output("first"), "/dev/simhid0 (serial \"SN-1\"): written and verified\n");
    EXPECT_EQ(readState(folder / "first.state").image, hex(target));
}

} // namespace
