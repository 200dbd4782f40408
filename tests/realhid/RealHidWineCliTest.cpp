// veltranectl.exe through Wine's own HID stack (winebus over hidraw, then HID.DLL and SetupAPI),
// against readers that the hidraw emulator serves in a private mount namespace. Each test is one
// CTest case: realhid-run starts this program under Wine inside the namespace, filtered to the
// test, with the devices and image that the case names. The test runs veltranectl.exe as a
// process of its own and reads what the devices saw from the emulator's output folder.

#include "tests/realhid/CliCase.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace {

using namespace realhid;

using RealHidWineCli = CliCase;

std::string lowered(std::string text) {
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Emulator: a keyboard, then a reader with the serial SN42.
TEST_F(RealHidWineCli, ListShowsTheReaderThatWineReports) {
    const Run json = veltranectl({"list", "--json"});
    const Run text = veltranectl({"list"});

    ASSERT_EQ(json.code, 0) << json.err;
    const auto list = nlohmann::json::parse(json.out);
    ASSERT_EQ(list["readers"].size(), 1u) << json.out;
    const auto& reader = list["readers"][0];
    const std::string path = reader["path"];
    // An interface path of SetupAPI's, which names the device's identity.
    EXPECT_EQ(path.rfind("\\\\?\\", 0), 0u) << path;
    EXPECT_NE(lowered(path).find("vid_0801&pid_0003"), std::string::npos) << path;
    EXPECT_EQ(reader["vendor_id"], "0801");
    EXPECT_EQ(reader["product_id"], "0003");
    // Wine takes the strings from the hidraw node: its HID name, and "hidraw" as the maker.
    EXPECT_EQ(reader["manufacturer"], "hidraw");
    EXPECT_EQ(reader["product"], "Simulated HID Card Reader");
    EXPECT_EQ(reader["serial"], "SN42");
    EXPECT_EQ(reader["can_be_opened"], true);
    EXPECT_EQ(text.code, 0) << text.err;
    EXPECT_EQ(text.out.rfind(path + "  0801:0003  ", 0), 0u) << text.out;
    EXPECT_NE(text.out.find("  serial \"SN42\"  can be opened\n"), std::string::npos) << text.out;
    // Listing sends no command to any device.
    EXPECT_TRUE(commands("hidraw0").empty());
    EXPECT_TRUE(commands("hidraw1").empty());
}

// Emulator: one reader, holding the image given with -i.
TEST_F(RealHidWineCli, ReadRawGivesTheEmulatedImage) {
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
TEST_F(RealHidWineCli, WriteEndsVerifiedAndReadsTheImageBack) {
    const std::string before = image("image_before.bin");
    const std::string target = targetImage();
    std::ofstream(work / "target.bin", std::ios::binary) << target;

    const Run run = veltranectl({"write", (work / "target.bin").string()});

    ASSERT_EQ(run.code, 0) << run.err;
    const std::string verified = " (serial SIM0001): written and verified\n";
    ASSERT_GT(run.out.size(), verified.size()) << run.out;
    EXPECT_EQ(run.out.substr(run.out.size() - verified.size()), verified) << run.out;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(image("image_after.bin"), target);
    // The image read first, then the erase and the writes, then every block read back.
    EXPECT_EQ(commands("hidraw0"), reads() + writesOf(target) + reads());
    const auto kept = backups();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].filename().string().rfind("SIM0001-", 0), 0u) << kept[0];
    EXPECT_EQ(readFile(kept[0]), before);
}

} // namespace
