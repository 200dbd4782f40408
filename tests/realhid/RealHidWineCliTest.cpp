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
    expectReadRawGivesTheEmulatedImage();
}

// Emulator: one reader, holding the image given with -i.
TEST_F(RealHidWineCli, WriteEndsVerifiedAndReadsTheImageBack) {
    const std::string out = expectWriteEndsVerified();

    // Named by its interface path, which SetupAPI gives.
    const std::string verified = " (serial \"SIM0001\"): written and verified\n";
    EXPECT_EQ(out.rfind("\\\\?\\hid#", 0), 0u) << out;
    ASSERT_GT(out.size(), verified.size()) << out;
    EXPECT_EQ(out.substr(out.size() - verified.size()), verified) << out;
}

} // namespace
