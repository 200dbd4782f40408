/*
 * Tests the list command against the simulated bus: which devices it opens, the text and JSON it
 * prints for each reader, its exit code when no reader or only some readers can be opened, and
 * that it ignores reader locks. Each test adds devices to `sim`, runs the command in process, then
 * checks its output streams, its exit code and the simulator's counters. In every test the send
 * counter stays 0, so listing never sends a command to any device.
 */
#include "CliTestSupport.h"

#include "reader/ReaderLock.h"

#include <nlohmann/json.hpp>

#include <cerrno>

namespace {

using ListCommand = CliTest;

// The expected texts share this advice: it follows "This user may not open it:" for EACCES and "If
// this user may not open it:" for any other open failure.
const std::string RuleAdvice =
    "the udev rule /usr/lib/udev/rules.d/70-veltrane-reader.rules, which comes with the package, "
    "lets the user at the seat open a reader. Once it is installed, run \"sudo udevadm control "
    "--reload-rules\", then unplug the reader and plug it in again; or run \"sudo udevadm "
    "trigger\".";

// Every reader with its ids and strings; the devices that are not readers are never opened, and
// no command reaches any device.
TEST_F(ListCommand, ListsEveryReaderAndOpensNothingElse) {
    // Devices are numbered from 0 in the order they are added, and the expected paths rely on
    // that.
    const int keyboard = sim.add_device(0x1209, 1);
    const int first = addReader(config::DefaultConfig, L"SN-0001");
    // This one has the reader vendor but product 4, so it is neither listed nor opened, while
    // product 14 is listed.
    const int notAReader = sim.add_device(reader::ReaderVendorId, 4);
    const int second = sim.add_device(reader::ReaderVendorId, 14);

    const RunResult result = run({"list"});

    EXPECT_EQ(result.code, 0) << result.err;
    // Each line holds the path, the ids as four hex digits (product 14 shows as 000e), the quoted
    // strings and the state. The bare device reports empty strings, which show as "".
    EXPECT_EQ(result.out, devicePath(first) +
                              "  0801:0003  manufacturer \"Maker\"  product \"Card reader\"  "
                              "serial \"SN-0001\"  can be opened\n" +
                              devicePath(second) +
                              "  0801:000e  manufacturer \"\"  product \"\"  serial \"\"  "
                              "can be opened\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(sim.device_opens(keyboard), 0);
    EXPECT_EQ(sim.device_opens(notAReader), 0);
    // Each reader is opened exactly once, to find out whether it can be opened.
    EXPECT_EQ(sim.device_opens(first), 1);
    EXPECT_EQ(sim.device_opens(second), 1);
    EXPECT_EQ(sim.counters().sends, 0);
}

// One parameter row. Its name becomes the test's name through the lambda below and is what PrintTo
// prints.
struct Listing {
    const char* name;
    std::vector<int> openErrors; // one per reader: 0, or the errno its open fails with
    int code;
    std::string out;
    std::string err;
};

void PrintTo(const Listing& row, std::ostream* out) {
    *out << row.name;
}

class ListCase : public CliTest, public testing::WithParamInterface<Listing> {};

// Exit 0 when one reader can be opened, 3 otherwise; each reader that cannot be opened says why
// and what to do.
TEST_P(ListCase, SaysWhyAReaderCannotBeOpened) {
    // The keyboard takes device 0, so the readers are devices 1, 2 and so on, which matches
    // line(1, ...) and line(2, ...).
    sim.add_device(0x1209, 1); // a keyboard first, as on most machines
    int serial = 0;
    for (const int error : GetParam().openErrors) {
        const std::wstring name = L"SN-" + std::to_wstring(++serial);
        const int device = addReader(config::DefaultConfig, name.c_str());
        // A 0 leaves the reader's open succeeding.
        if (error != 0) {
            sim.fail_open_with(device, error);
        }
    }

    const RunResult result = run({"list"});

    EXPECT_EQ(result.code, GetParam().code);
    EXPECT_EQ(result.out, GetParam().out);
    EXPECT_EQ(result.err, GetParam().err);
    EXPECT_EQ(sim.counters().sends, 0);
}

// The expected line for a reader made by addReader with its default strings and ids 0801:0003.
std::string line(int device, const char* serial, const std::string& state) {
    return devicePath(device) +
           "  0801:0003  manufacturer \"Maker\"  product \"Card reader\"  serial \"" + serial +
           "\"  " + state + "\n";
}

// The state for EACCES: the problem, then the open error in parentheses, then the advice on an
// indented second line. line() adds the final newline.
std::string denied(int device) {
    return "cannot be opened: permission denied (Failed to open a device with path '" +
           devicePath(device) +
           "': Permission denied)\n    This user may not open it: " + RuleAdvice;
}

// NonePresent prints nothing on stdout. In OneOfTwoDenied a single openable reader is enough for
// exit 0 and an empty stderr.
INSTANTIATE_TEST_SUITE_P(
    Cli, ListCase,
    testing::Values(
        Listing{"NonePresent", {}, 3, "", "veltranectl: no reader found; is one plugged in?\n"},
        Listing{"PermissionDenied",
                {EACCES},
                3,
                line(1, "SN-1", denied(1)),
                "veltranectl: no reader can be opened\n"},
        Listing{"OneOfTwoDenied",
                {EACCES, 0},
                0,
                line(1, "SN-1", denied(1)) + line(2, "SN-2", "can be opened"),
                ""},
        Listing{"Busy",
                {EBUSY},
                3,
                line(1, "SN-1",
                     "cannot be opened: busy: another program holds it (Failed to open a device "
                     "with path '" +
                         devicePath(1) +
                         "': Device or resource busy)\n    Close the program "
                         "that holds it, then try again."),
                "veltranectl: no reader can be opened\n"},
        Listing{"OtherFailure",
                {EIO},
                3,
                line(1, "SN-1",
                     "cannot be opened: the open failed (Failed to open a device with path "
                     "'" +
                         devicePath(1) +
                         "': Input/output error)\n    If this user may not open it: " + RuleAdvice),
                "veltranectl: no reader can be opened\n"}),
    [](const testing::TestParamInfo<Listing>& info) { return info.param.name; });

TEST_F(ListCommand, JsonSaysWhetherEachCanBeOpenedAndWhy) {
    addReader(config::DefaultConfig, L"SN-A");
    // The third argument gives product id 9, which the JSON reports as the string "0009".
    sim.fail_open_with(addReader(config::DefaultConfig, L"SN-B", 9), EACCES);

    const RunResult result = run({"list", "--json"});

    ASSERT_EQ(result.code, 0) << result.err;
    const auto json = nlohmann::json::parse(result.out);
    ASSERT_EQ(json["readers"].size(), 2u);
    const auto& usable = json["readers"][0];
    // A reader that can be opened has no "problem" key. One that cannot gets a snake_case problem
    // and the advice without the indentation that the text form uses.
    EXPECT_EQ(usable["path"], devicePath(0));
    EXPECT_EQ(usable["serial"], "SN-A");
    EXPECT_EQ(usable["can_be_opened"], true);
    EXPECT_FALSE(usable.contains("problem"));
    const auto& refused = json["readers"][1];
    EXPECT_EQ(refused["product_id"], "0009");
    EXPECT_EQ(refused["serial"], "SN-B");
    EXPECT_EQ(refused["can_be_opened"], false);
    EXPECT_EQ(refused["problem"], "permission_denied");
    EXPECT_EQ(refused["advice"], "This user may not open it: " + RuleAdvice);
}

// A listing takes no reader's lock: it does not wait for a reader that another program holds,
// and it cannot make that program's next transfer find the reader busy.
TEST_F(ListCommand, LeavesTheLocksAlone) {
    addReader(config::DefaultConfig, L"SN-A");
    // Another lock holder, here in this same process, holds the first reader's path; the listing
    // must still report the reader as openable, without waiting or saying it is busy.
    const reader::ReaderLock other = reader::ReaderLock::tryTake(devicePath(0));
    ASSERT_TRUE(other.held());

    const RunResult result = run({"list"});

    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_NE(result.out.find("can be opened"), std::string::npos);
    EXPECT_EQ(sim.counters().sends, 0);
}

} // namespace
