// veltranectl in process on Windows: the same commands as on Linux, through the Windows link and
// the simulated bus behind its tables, loading HID.DLL as the program does.

#include "cli/Run.h"
#include "tests/profile/ProfileImages.h"
#include "tests/reader/windows/BoundBus.h"
#include "tests/support/ReadFile.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What one in-process run leaves behind: the exit code and everything written to the console's two
// streams.
struct RunResult {
    int code;
    std::string out;
    std::string err;
};

// Turns a config image into a byte string so it can be compared with file contents and captured
// stdout, which are both strings.
std::string bytesOf(const config::ConfigParameter& image) {
    return std::string(image.begin(), image.end());
}

class VeltranectlOnWindows : public ::testing::Test {
protected:
    // The empty list given to expectHeldOnly is the whole allowance: any handle still held on the
    // simulated bus after the test's commands fails that test.
    void TearDown() override {
        // Every command lets go of everything it took: the library, the reader, the set, the
        // buffers.
        expectHeldOnly(bus, {});
    }

    // Puts the program name in front as the first argument, as a shell would, and runs against
    // string streams so the test can inspect both outputs.
    RunResult run(std::vector<std::string> args) {
        std::ostringstream out;
        std::ostringstream err;
        cli::Console console{out, err};
        args.insert(args.begin(), "veltranectl");
        const int code = cli::run(args, console);
        return {code, out.str(), err.str()};
    }

    std::string path(const std::string& name) const { return (folder / name).string(); }

    // Counts the frames the bus recorded as sent to the named device that carry the given command
    // letter. In these tests a whole image read shows as 32 'r' frames.
    long commandsTo(const std::string& reader, char command) const {
        return std::ranges::count_if(bus.commands(), [&](const auto& sent) {
            return sent.first == reader && reader::frameCommand(sent.second) == command;
        });
    }

    winsim::SimulatedWindowsBus bus;
    // folder is initialised from scratch's path, so scratch must stay declared above it; members
    // are built in declaration order.
    const TestFolder scratch{"veltranectl-windows-"};
    const fs::path folder = scratch.path();
};

TEST_F(VeltranectlOnWindows, ReadsTheRawImageIntoAFile) {
    bus.add(winsim::keyboard("kbd"));
    winsim::Device reader = winsim::reader("rdr");
    reader.image = randomImage(1);
    bus.add(reader);

    const RunResult result = run({"read", "--raw", "-o", path("saved.bin")});

    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(readFile(path("saved.bin")), bytesOf(randomImage(1)));
    EXPECT_EQ(commandsTo("rdr", 'r'), 32);
    // Equal to the count for rdr alone, so no frame of any kind reached the keyboard.
    EXPECT_EQ(bus.commands().size(), 32u);
}

TEST_F(VeltranectlOnWindows, ReadsTheReaderThatDeviceNames) {
    winsim::Device first = winsim::reader("rdrA");
    first.image = randomImage(2);
    bus.add(first);
    winsim::Device second = winsim::reader("rdrB", 9);
    second.image = randomImage(3);
    bus.add(second);

    const RunResult several = run({"read", "--raw"});
    const RunResult named = run({"--device", second.path(), "read", "--raw"});

    EXPECT_EQ(several.code, 2) << several.err; // two readers and none named
    // The refusal lists the candidates, so the second reader's path appears in the error text.
    EXPECT_NE(several.err.find(second.path()), std::string::npos) << several.err;
    EXPECT_EQ(named.code, 0) << named.err;
    EXPECT_EQ(named.out, bytesOf(randomImage(3)));
    // With the second reader named, the first one receives no read at all.
    EXPECT_EQ(commandsTo("rdrA", 'r'), 0);
}

// A write through the Windows link: the image read first is kept, then the erase, the writes and
// the reads that prove them, to the reader only, past a keyboard that is never written to.
TEST_F(VeltranectlOnWindows, WritesAnImageAndProvesItByReadingItBack) {
    bus.add(winsim::keyboard("kbd"));
    winsim::Device reader = winsim::reader("rdr");
    reader.serialNumber = L"SN-7";
    reader.image = randomImage(6);
    const int index = bus.add(reader);
    // The target on disk differs from the image on the reader, so only a real write can make the
    // device match it.
    std::ofstream(path("target.bin"), std::ios::binary) << bytesOf(randomImage(7));
    // Points the state directory into the scratch folder so the backup lands where the test can
    // list it.
    const ScopedVariable state("XDG_STATE_HOME", (folder / "state").string().c_str());

    const RunResult result = run({"write", path("target.bin")});

    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, reader.path() + " (serial \"SN-7\"): written and verified\n");
    EXPECT_EQ(bus.device(index).image, randomImage(7));
    std::string runs;
    for (const auto& [name, frame] : bus.commands()) {
        EXPECT_EQ(name, "rdr");
        runs += reader::frameCommand(frame);
    }
    // One full read for the backup, one erase, 32 writes, then 32 reads that verify what was
    // written.
    EXPECT_EQ(runs, std::string(32, 'r') + "e" + std::string(32, 'w') + std::string(32, 'r'));
    std::vector<fs::path> backups;
    for (const auto& entry : fs::directory_iterator(folder / "state" / "veltrane" / "backups")) {
        backups.push_back(entry.path());
    }
    ASSERT_EQ(backups.size(), 1u);
    // The backup's file name must start with the reader's serial followed by a dash; rfind from
    // position 0 tests exactly that prefix.
    EXPECT_EQ(backups[0].filename().string().rfind("SN-7-", 0), 0u) << backups[0];
    EXPECT_EQ(readFile(backups[0]), bytesOf(randomImage(6)));
}

TEST_F(VeltranectlOnWindows, ADiffOfTheReaderAndItsOwnImageFindsNothing) {
    winsim::Device reader = winsim::reader("rdr");
    reader.image = randomImage(4);
    bus.add(reader);
    std::ofstream(path("same.bin"), std::ios::binary) << bytesOf(randomImage(4));
    std::ofstream(path("other.bin"), std::ios::binary) << bytesOf(randomImage(5));

    EXPECT_EQ(run({"diff", "reader", path("same.bin")}).code, 0);
    const RunResult differs = run({"diff", "reader", path("other.bin")});
    // Exit code 1 means the images differ, with the differences printed on stdout.
    EXPECT_EQ(differs.code, 1) << differs.err;
    EXPECT_FALSE(differs.out.empty());
}

TEST_F(VeltranectlOnWindows, WithoutAReaderNothingIsOpenedForWritingAndItExits3) {
    bus.add(winsim::keyboard("kbd"));
    // The second device is built with a different second argument and, as the exit code shows, is
    // not taken for a reader.
    bus.add(winsim::reader("other", 4));

    const RunResult result = run({"read"});

    EXPECT_EQ(result.code, 3);
    EXPECT_EQ(result.err, "veltranectl: no reader found; is one plugged in?\n");
    // While searching for readers, the keyboard was never opened for reading and writing.
    EXPECT_EQ(std::ranges::count(bus.calls(), "CreateFileA kbd rw"), 0);
    EXPECT_TRUE(bus.commands().empty());
}

// As without hidapi on Linux: the command needs a reader and cannot reach one.
TEST_F(VeltranectlOnWindows, WithoutHidDllItExits3AndSaysSo) {
    bus.hidDllPresent = false;
    bus.add(winsim::reader("rdr"));

    const RunResult result = run({"read"});

    EXPECT_EQ(result.code, 3);
    EXPECT_EQ(result.err, "veltranectl: cannot load HID.DLL, through which readers are reached; "
                          "it is part of Windows, whose HID support seems damaged\n");
    // Loading the library is the only call made; once it fails, nothing else on the bus is
    // touched.
    EXPECT_EQ(bus.calls(), Calls{"LoadLibraryExW HID.DLL 0x800"});
}

TEST_F(VeltranectlOnWindows, DefaultLoadsNoLibraryAndTouchesNoDevice) {
    bus.add(winsim::reader("rdr"));

    const RunResult result = run({"default", "--raw"});

    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, bytesOf(config::DefaultConfig));
    // Printing the default image needs neither the library nor a device, so the bus records no
    // call at all.
    EXPECT_EQ(bus.calls(), Calls{});
}

// "-" is stdout, and a device such as NUL is written to as it is: no file takes its name.
TEST_F(VeltranectlOnWindows, WritesToStdoutOrIntoADevice) {
    const RunResult toStdout = run({"default", "--raw", "-o", "-"});
    const RunResult toDevice = run({"default", "--raw", "-o", "NUL"});

    EXPECT_EQ(toStdout.code, 0) << toStdout.err;
    EXPECT_EQ(toStdout.out, bytesOf(config::DefaultConfig));
    EXPECT_EQ(toDevice.code, 0) << toDevice.err;
    // Output sent to NUL goes to the device, so nothing reaches stdout.
    EXPECT_EQ(toDevice.out, "");
    // Only the current directory is searched for a file whose name contains NUL.
    for (const auto& entry : fs::directory_iterator(fs::current_path())) {
        EXPECT_EQ(entry.path().filename().string().find("NUL"), std::string::npos) << entry.path();
    }
}

} // namespace
