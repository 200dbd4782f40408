// veltranectl through the system's own hidapi (libhidapi-hidraw.so.0 over libudev and hidraw),
// against readers that the hidraw emulator serves in a private mount namespace. Each test is one
// CTest case: realhid-run starts this binary inside the namespace, filtered to the test, with
// the devices, image and reader behaviour that the case names. The test runs veltranectl as a
// process of its own and reads what the devices saw from the emulator's output folder.

#include "tests/realhid/CliCase.h"

#include <nlohmann/json.hpp>

#include <sys/file.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace realhid;

using RealHidCli = CliCase;

// Emulator: a keyboard, then a reader with the serial SN42.
TEST_F(RealHidCli, ListShowsTheSerialThatTheLibraryReports) {
    const Run json = veltranectl({"list", "--json"});
    const Run text = veltranectl({"list"});

    ASSERT_EQ(json.code, 0) << json.err;
    const auto list = nlohmann::json::parse(json.out);
    ASSERT_EQ(list["readers"].size(), 1u) << json.out;
    const auto& reader = list["readers"][0];
    EXPECT_EQ(reader["path"], "/dev/hidraw1");
    EXPECT_EQ(reader["vendor_id"], "0801");
    EXPECT_EQ(reader["product_id"], "0003");
    EXPECT_EQ(reader["manufacturer"], "Simulated");
    EXPECT_EQ(reader["product"], "HID Card Reader");
    EXPECT_EQ(reader["serial"], "SN42");
    EXPECT_EQ(reader["can_be_opened"], true);
    EXPECT_EQ(text.code, 0) << text.err;
    EXPECT_EQ(text.out, "/dev/hidraw1  0801:0003  manufacturer \"Simulated\"  product \"HID Card "
                        "Reader\"  serial \"SN42\"  can be opened\n");
    // The keyboard is never opened; the reader is opened by each listing and sent nothing.
    EXPECT_EQ(events("hidraw0").size(), 1u); // its DEVICE line
    EXPECT_EQ(events("hidraw1", "OPEN").size(), 2u);
    EXPECT_TRUE(commands("hidraw1").empty());
}

// Emulator: one reader, holding the image given with -i.
TEST_F(RealHidCli, ReadRawGivesTheEmulatedImage) {
    expectReadRawGivesTheEmulatedImage();
}

// Emulator: one reader, holding the image given with -i.
TEST_F(RealHidCli, WriteEndsVerifiedAndReadsTheImageBack) {
    EXPECT_EQ(expectWriteEndsVerified(),
              "/dev/hidraw0 (serial \"SIM0001\"): written and verified\n");
}

// Emulator: one reader in refuse mode (every reply's status is 0x00; nothing is erased or
// written). Nothing can be read, so nothing is written: exit 6; the reader can still be opened.
TEST_F(RealHidCli, ARefusingReaderGivesTheExitCodes) {
    const std::string refused =
        "veltranectl: cannot read /dev/hidraw0 (serial \"SIM0001\"): the read "
        "of block 0 was refused by the reader\n";
    std::ofstream(work / "target.bin", std::ios::binary) << std::string(512, '\x11');

    const Run list = veltranectl({"list"});
    const Run read = veltranectl({"read", "--raw", "-o", (work / "read.bin").string()});
    const Run write = veltranectl({"write", (work / "target.bin").string()});
    const Run diff = veltranectl({"diff", "reader", (work / "target.bin").string()});

    EXPECT_EQ(list.code, 0) << list.err;
    EXPECT_EQ(read.code, 6);
    EXPECT_EQ(read.err, refused);
    EXPECT_FALSE(fs::exists(work / "read.bin"));
    EXPECT_EQ(write.code, 6);
    EXPECT_EQ(write.err, refused);
    EXPECT_EQ(diff.code, 6);
    EXPECT_EQ(diff.err, refused);
    // Each stopped at its first refused read: no erase, no write, no backup.
    EXPECT_EQ(commands("hidraw0"), std::vector<std::string>(3, "CMD r addr=0000"));
    EXPECT_TRUE(backups().empty());
    EXPECT_EQ(image("image_after.bin"), image("image_before.bin"));
}

// Emulator: one reader, holding the image given with -i. Another program holds the lock on the
// reader's node, taken with flock(2) as flock(1) would take it; veltranectl, run as cron or sudo
// runs it (no runtime folder, another home), meets that lock: it says once that it waits, sends
// nothing while it waits, and writes once the other lets go.
TEST_F(RealHidCli, AWriteWaitsForTheLockOnTheNodeWhoeverHoldsIt) {
    const std::string target = targetImage();
    std::ofstream(work / "target.bin", std::ios::binary) << target;
    const int node = open("/dev/hidraw0", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(node, 0);
    ASSERT_EQ(flock(node, LOCK_EX | LOCK_NB), 0);

    const fs::path out = work / "out";
    ChildProcess program(
        {VELTRANECTL, "write", (work / "target.bin").string()},
        {"XDG_STATE_HOME=" + (work / "state").string(), "XDG_RUNTIME_DIR", "HOME=/nonexistent"},
        out.string());
    EXPECT_EQ(program.nextErrorLine(),
              "veltranectl: waiting for /dev/hidraw0 (serial \"SIM0001\"), "
              "which another program is using (up to 10 s)");
    EXPECT_TRUE(commands("hidraw0").empty());
    close(node);

    EXPECT_EQ(program.wait(), 0);
    EXPECT_EQ(program.restOfErrors(), "");
    EXPECT_EQ(readFile(out), "/dev/hidraw0 (serial \"SIM0001\"): written and verified\n");
    EXPECT_EQ(commands("hidraw0"), reads() + writesOf(target) + reads());
}

} // namespace
