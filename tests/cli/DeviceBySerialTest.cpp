/*
 * Checks that --device also takes a serial number. The bus has four readers in the order they are
 * added: device 0 with serial SN-A, device 1 with SN-B holding a random image, and devices 2 and 3
 * both with SN-D. Each parameter row runs one command with --device SN-B and expects every command
 * on the bus to go to device 1, with device 0 left at the default image. The same command is then
 * run with the shared serial, which must end with exit code 2 and a list of both readers. An
 * unknown serial must end with exit code 3 and a list of all four. Neither of those last two runs
 * may send a command.
 */
#include "CliTestSupport.h"

#include "tests/profile/ProfileImages.h"

namespace {

const std::string QuietProfile = "format = \"veltrane-profile\"\nversion = 1\n\n"
                                 "[output]\nbeep = false\n";

struct DeviceCommand {
    const char* name;
    // runWith swaps these placeholders for the test folder's quiet.toml and image.bin.
    std::vector<std::string> args; // with the profile's place as "PROFILE", the image's "IMAGE"
    int code;                      // with the reader named by its serial
};

// Makes gtest show a row by its name in failure output.
void PrintTo(const DeviceCommand& row, std::ostream* out) {
    *out << row.name;
}

class DeviceBySerial : public CliTest, public testing::WithParamInterface<DeviceCommand> {
protected:
    RunResult runWith(const std::string& device) {
        std::vector<std::string> args{"--device", device};
        for (const std::string& arg : GetParam().args) {
            args.push_back(arg == "PROFILE" ? path("quiet.toml")
                           : arg == "IMAGE" ? path("image.bin")
                                            : arg);
        }
        return run(args);
    }
};

// Every command that takes --device finds the reader by its serial when no reader has it for a
// path; a serial that two readers share, or that none has, touches no reader.
TEST_P(DeviceBySerial, NamesTheReaderBySerialAlone) {
    // image.bin is written from this same image, so comparing or checking it against device 1
    // finds no difference.
    const config::ConfigParameter image = randomImage(60);
    addReader(config::DefaultConfig, L"SN-A");
    addReader(image, L"SN-B");
    addReader(config::DefaultConfig, L"SN-D");
    addReader(config::DefaultConfig, L"SN-D");
    file("quiet.toml", QuietProfile);
    file("image.bin", bytesOf(image));

    const RunResult result = runWith("SN-B");

    EXPECT_EQ(result.code, GetParam().code) << result.err;
    // There must be at least one command, and all of them must have gone to device 1, the reader
    // with SN-B.
    ASSERT_GT(sim.command_count(), 0);
    for (int i = 0; i < sim.command_count(); ++i) {
        ASSERT_EQ(sim.command(i).device, 1);
    }
    EXPECT_EQ(sim.image(0), config::DefaultConfig);
    // Lines and JSON keep naming the path and the serial.
    if (GetParam().args[0] == "write") {
        // rfind with position 0 succeeds only for a match at the start, so this is a prefix test
        // on the first line of output.
        EXPECT_EQ(result.out.rfind(devicePath(1) + " (serial \"SN-B\"): ", 0), 0u) << result.out;
    }

    // The command count is kept so that the check at the end shows that the shared and unknown
    // serial runs sent nothing.
    const int sent = sim.command_count();
    const RunResult shared = runWith("SN-D");
    EXPECT_EQ(shared.code, 2);
    EXPECT_EQ(shared.err, "veltranectl: 2 readers have the serial SN-D; name one by its path "
                          "with --device PATH:\nveltranectl:   " +
                              devicePath(2) + " (serial \"SN-D\")\nveltranectl:   " +
                              devicePath(3) + " (serial \"SN-D\")\n");

    const RunResult none = runWith("SN-X");
    EXPECT_EQ(none.code, 3);
    std::string present;
    for (int device = 0; device < 4; ++device) {
        // The serials are listed in the order the readers were added, so each index matches its
        // device number.
        const char* serials[] = {"SN-A", "SN-B", "SN-D", "SN-D"};
        present +=
            "\nveltranectl:   " + devicePath(device) + " (serial \"" + serials[device] + "\")";
    }
    EXPECT_EQ(none.err, "veltranectl: no reader at SN-X nor with that serial; the readers "
                        "present:" +
                            present + "\n");
    EXPECT_EQ(sim.command_count(), sent);
}

INSTANTIATE_TEST_SUITE_P(Cli, DeviceBySerial,
                         testing::Values(DeviceCommand{"Read", {"read"}, 0},
                                         DeviceCommand{"Diff", {"diff", "reader", "IMAGE"}, 0},
                                         DeviceCommand{"Write", {"write", "PROFILE"}, 0},
                                         DeviceCommand{"Check", {"write", "--check", "IMAGE"}, 0}),
                         [](const testing::TestParamInfo<DeviceCommand>& info) {
                             // The row name becomes the test's suffix, for example
                             // Cli/DeviceBySerial.NamesTheReaderBySerialAlone/Read.
                             return info.param.name;
                         });

} // namespace
