// veltranectl through the system's own hidapi (libhidapi-hidraw.so.0 over libudev and hidraw),
// against readers that the hidraw emulator serves in a private mount namespace. Each test is one
// CTest case: realhid-run starts this binary inside the namespace, filtered to the test, with
// the devices, image and reader behaviour that the case names. The test runs veltranectl as a
// process of its own and reads what the devices saw from the emulator's output folder.

#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <linux/magic.h>
#include <sys/vfs.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string hex4(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", value);
    return text;
}

std::string hexBytes(const std::string& bytes) {
    std::string text;
    for (const char byte : bytes) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(byte));
        text += digits;
    }
    return text;
}

// The reader commands as the emulator logs them: "CMD r addr=0000".
std::vector<std::string> reads() {
    std::vector<std::string> commands;
    for (int block = 0; block < 32; ++block) {
        commands.push_back("CMD r addr=" + hex4(16 * block));
    }
    return commands;
}

std::vector<std::string> writesOf(const std::string& image) {
    std::vector<std::string> commands{"CMD e addr=0000"};
    for (int block = 0; block < 32; ++block) {
        commands.push_back("CMD w addr=" + hex4(16 * block) +
                           " data=" + hexBytes(image.substr(16 * block, 16)));
    }
    return commands;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class RealHidCli : public testing::Test {
protected:
    void SetUp() override {
        // Outside the namespace these tests would write to whatever reader is plugged in.
        const char* out = std::getenv("REALHID_OUTDIR");
        ASSERT_TRUE(out != nullptr && *out != '\0')
            << "start these tests through realhid-run (ctest -L realhid)";
        struct statfs sys {};
        ASSERT_EQ(statfs("/sys", &sys), 0);
        ASSERT_NE(sys.f_type, SYSFS_MAGIC) << "/sys is the system's own: not inside the emulator";
        outdir = out;
        work = outdir / "veltranectl";
        fs::create_directories(work);
    }

    struct Run {
        int code;
        std::string out;
        std::string err;
    };

    // veltranectl with the loader's normal search path, which the emulator leaves clean, so that
    // the system's libhidapi-hidraw.so.0 is the one it loads.
    Run veltranectl(const std::vector<std::string>& args) {
        std::vector<std::string> command{VELTRANECTL};
        command.insert(command.end(), args.begin(), args.end());
        const fs::path out = work / ("out-" + std::to_string(++runs));
        ChildProcess program(command, {"XDG_STATE_HOME=" + (work / "state").string()},
                             out.string());
        std::string err = program.restOfErrors();
        const int code = program.wait();
        return {code, readFile(out), err};
    }

    // The events of a node in device.log ("<time> <node> <event>"), without time and node.
    std::vector<std::string> events(const std::string& node, const std::string& prefix = "") const {
        std::vector<std::string> found;
        std::istringstream log(readFile(outdir / "device.log"));
        for (std::string line; std::getline(log, line);) {
            std::istringstream fields(line);
            std::string time;
            std::string at;
            fields >> time >> at;
            std::string event;
            std::getline(fields >> std::ws, event);
            if (at == node && event.rfind(prefix, 0) == 0) {
                found.push_back(event);
            }
        }
        return found;
    }

    std::vector<std::string> commands(const std::string& node) const {
        return events(node, "CMD ");
    }

    std::string image(const char* name) const { return readFile(outdir / name); }

    std::vector<fs::path> backups() const {
        std::vector<fs::path> files;
        const fs::path folder = work / "state" / "veltrane" / "backups";
        if (fs::exists(folder)) {
            for (const auto& entry : fs::directory_iterator(folder)) {
                files.push_back(entry.path());
            }
        }
        return files;
    }

    fs::path outdir;
    fs::path work;
    int runs = 0;
};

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
    const std::string emulated = image("image_before.bin");
    ASSERT_EQ(emulated.size(), 512u);
    ASSERT_NE(emulated, std::string(512, '\xFF')) << "the emulator was not given the test image";

    const Run run = veltranectl({"read", "--raw", "-o", (work / "read.bin").string()});

    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(readFile(work / "read.bin"), emulated);
    EXPECT_EQ(commands("hidraw0"), reads());
}

// Emulator: one reader, holding the image given with -i.
TEST_F(RealHidCli, WriteEndsVerifiedAndReadsTheImageBack) {
    const std::string before = image("image_before.bin");
    std::string target(512, '\0');
    for (std::size_t i = 0; i < target.size(); ++i) {
        target[i] = static_cast<char>(255 - i * 5);
    }
    std::ofstream(work / "target.bin", std::ios::binary) << target;

    const Run run = veltranectl({"write", (work / "target.bin").string()});

    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "/dev/hidraw0 (serial SIM0001): written and verified\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(image("image_after.bin"), target);
    // The image read first, then the erase and the writes, then every block read back.
    EXPECT_EQ(commands("hidraw0"), reads() + writesOf(target) + reads());
    const auto kept = backups();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].filename().string().rfind("SIM0001-", 0), 0u) << kept[0];
    EXPECT_EQ(readFile(kept[0]), before);
}

// Emulator: one reader in refuse mode (every reply's status is 0x00; nothing is erased or
// written). Nothing can be read, so nothing is written: exit 6; the reader can still be opened.
TEST_F(RealHidCli, ARefusingReaderGivesTheExitCodes) {
    const std::string refused = "veltranectl: cannot read /dev/hidraw0 (serial SIM0001): the read "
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

} // namespace
