// What a reader reports about itself (manufacturer, product, serial number) may hold control
// characters and escape sequences; no command prints them to the terminal as they are.

#include "CliTestSupport.h"

#include "reader/ReaderLock.h"
#include "reader/WideText.h"
#include "tests/profile/ProfileImages.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

namespace {

using namespace std::chrono_literals;

const wchar_t* const Manufacturer = L"\x1B]0;owned\x07\x1B[2J";
const wchar_t* const Product = L"Card\r\nreader\u009B31m\x7F";
const wchar_t* const Serial = L"SN\x1B[8m-1\"\\";
// The serial as every line shows it.
const std::string QuotedSerial = "\"SN\\u001B[8m-1\\\"\\\\\"";

// The first control character in text other than a line end, C1 ones included; none if none.
std::optional<std::size_t> controlCharacterIn(std::string_view text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto c = static_cast<unsigned char>(text[at]);
        const bool c1 = c == 0xC2 && at + 1 < text.size() &&
                        static_cast<unsigned char>(text[at + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[at + 1]) <= 0x9F;
        if ((c < 0x20 && c != '\n') || c == 0x7F || c1) {
            return at;
        }
    }
    return std::nullopt;
}

class DeviceStrings;

struct Scene {
    const char* name;
    // Sets the bus up around the hostile reader, device 0; gives what to run.
    std::function<std::vector<std::string>(DeviceStrings&)> setUp;
    int code;
};

void PrintTo(const Scene& row, std::ostream* out) {
    *out << row.name;
}

class DeviceStrings : public CliTest, public testing::WithParamInterface<Scene> {
public:
    using CliTest::file;
    using CliTest::lockWait;
    using CliTest::sim;

    std::vector<std::string> writeTarget(const config::ConfigParameter& target) {
        return {"write", file("target.bin", bytesOf(target))};
    }

    std::optional<reader::ReaderLock> otherProgram; // a lock held by this test
};

TEST_P(DeviceStrings, ReachTheTerminalQuoted) {
    const int device = sim.add_device(reader::ReaderVendorId, 3);
    sim.set_image(device, config::DefaultConfig.data());
    sim.set_strings(device, Manufacturer, Product, Serial);
    const std::vector<std::string> args = GetParam().setUp(*this);

    const RunResult result = run(args);

    EXPECT_EQ(result.code, GetParam().code) << result.err;
    const std::string shown = result.out + result.err;
    const auto control = controlCharacterIn(shown);
    EXPECT_EQ(control, std::nullopt) << testing::PrintToString(shown);
    EXPECT_NE(shown.find(QuotedSerial), std::string::npos) << shown;
}

// The place where the target differs from the default image, for a byte that keeps its value.
std::size_t firstDifference(const config::ConfigParameter& target) {
    std::size_t at = 0x40;
    while (target[at] == config::DefaultConfig[at]) {
        ++at;
    }
    return at;
}

INSTANTIATE_TEST_SUITE_P(
    Cli, DeviceStrings,
    testing::Values(
        Scene{"List", [](DeviceStrings&) { return std::vector<std::string>{"list"}; }, 0},
        Scene{"Written", [](DeviceStrings& test) { return test.writeTarget(randomImage(41)); }, 0},
        Scene{"UpToDate",
              [](DeviceStrings& test) { return test.writeTarget(config::DefaultConfig); }, 0},
        Scene{"Restored",
              [](DeviceStrings& test) {
                  const auto target = randomImage(42);
                  const std::size_t at = firstDifference(target);
                  test.sim.stick_byte(0, static_cast<unsigned short>(at),
                                      config::DefaultConfig[at]);
                  return test.writeTarget(target);
              },
              4},
        Scene{"NotRead",
              [](DeviceStrings& test) {
                  test.sim.refuse(0, 'r', 0x50, '1', nullptr);
                  return std::vector<std::string>{"read"};
              },
              6},
        Scene{"WhichReader",
              [](DeviceStrings& test) {
                  test.sim.add_device(reader::ReaderVendorId, 3);
                  return std::vector<std::string>{"read"};
              },
              2},
        Scene{"Busy",
              [](DeviceStrings& test) {
                  test.lockWait = 100ms;
                  test.otherProgram.emplace(reader::ReaderLock::tryTake(devicePath(0)));
                  return std::vector<std::string>{"diff", "reader", "reader"};
              },
              6}),
    [](const testing::TestParamInfo<Scene>& info) { return info.param.name; });

// In JSON the strings are JSON's, escaped by it and read back as they were.
TEST_F(CliTest, DeviceStringsStayWhatTheyAreInJson) {
    const int device = addReader(config::DefaultConfig);
    sim.set_strings(device, Manufacturer, Product, Serial);

    const RunResult result =
        run({"--json", "write", file("same.bin", bytesOf(config::DefaultConfig))});

    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(controlCharacterIn(result.out), std::nullopt);
    const auto json = nlohmann::json::parse(result.out);
    const auto& reader = json["readers"][0]["reader"];
    EXPECT_EQ(reader["manufacturer"], reader::toUtf8(Manufacturer));
    EXPECT_EQ(reader["product"], reader::toUtf8(Product));
    EXPECT_EQ(reader["serial"], reader::toUtf8(Serial));
    EXPECT_EQ(json["readers"][0]["message"],
              devicePath(0) + " (serial " + QuotedSerial + "): already up to date");
}

} // namespace
