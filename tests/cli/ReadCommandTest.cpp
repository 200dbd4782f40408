/*
 * Tests of the read command, run through the CliTest fixture: each test adds simulated readers
 * holding an image, runs a command line and checks the exit code, stdout, stderr, the files in the
 * folder and the commands the simulated bus received. isProfileRead rebuilds the expected profile
 * text from the same image through decodeSettings and writeExplainedProfile, so these tests follow
 * any change to that output. The NoReader rows share one body that expects exit 3, no stdout, and
 * no device opened or sent to. Several tests check that a failure leaves output files and readers
 * as they were.
 */
#include "CliTestSupport.h"

#include "profile/ProfileWriter.h"
#include "tests/profile/ProfileImages.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

using ReadCommand = CliTest;

// Whether text is what read writes of the image from reader: a first comment naming the reader
// and the time, then the profile explained.
testing::AssertionResult isProfileRead(const std::string& text, const std::string& reader,
                                       const config::ConfigParameter& image) {
    const std::string lead = "# Read from " + reader + " on ";
    const std::size_t end = text.find('\n');
    // heading is the first line, or the whole text when there is no newline, since substr(0, npos)
    // takes everything. The stamp after lead must be exactly 27 characters with a space at offset
    // 10, as in the example below: 10 for the date, 4 for " at ", 8 for the time and 5 for "
    // UTC.".
    const std::string heading = text.substr(0, end);
    // "2026-12-17 at 16:54:48 UTC."
    const bool stamped = heading.starts_with(lead) && heading.ends_with(" UTC.") &&
                         heading.size() == lead.size() + 27 && heading[lead.size() + 10] == ' ';
    // With no newline the rest is empty, so the text only passes if the explained profile is empty
    // too.
    const std::string rest = end == std::string::npos ? "" : text.substr(end + 1);
    if (stamped && rest == profile::writeExplainedProfile(config::decodeSettings(image), "")) {
        return testing::AssertionSuccess();
    }
    // The whole text goes into the failure message, so a mismatch shows what read actually wrote.
    return testing::AssertionFailure() << text;
}

TEST_F(ReadCommand, WritesTheReadersProfileToStdout) {
    const auto image = randomImage(11);
    addReader(image);

    const RunResult result = run({"read"});

    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_TRUE(isProfileRead(result.out, devicePath(0), image));
    EXPECT_EQ(result.err, "");
    // 32 block reads and nothing else.
    ASSERT_EQ(sim.command_count(), 32);
    // Block i is read at address 16 * i, so the 32 reads run from 0 to 496 in order.
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(sim.command(i).command, 'r');
        EXPECT_EQ(sim.command(i).address, 16 * i);
    }
}

TEST_F(ReadCommand, WritesTheRawImageToStdout) {
    const auto image = randomImage(12);
    addReader(image);

    const RunResult result = run({"read", "--raw"});

    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, bytesOf(image));
}

TEST_F(ReadCommand, WritesToTheFileNamed) {
    const auto image = randomImage(13);
    addReader(image);

    const RunResult profileRun = run({"read", "-o", path("saved.toml")});
    const RunResult rawRun = run({"read", "--raw", "--output", path("saved.bin")});

    EXPECT_EQ(profileRun.code, 0) << profileRun.err;
    EXPECT_EQ(rawRun.code, 0) << rawRun.err;
    // Joining the two outputs checks that both are empty with one expectation.
    EXPECT_EQ(profileRun.out + rawRun.out, "");
    EXPECT_TRUE(isProfileRead(readFile(path("saved.toml")), devicePath(0), image));
    EXPECT_EQ(readFile(path("saved.bin")), bytesOf(image));
    // Exactly the two named files remain, so neither run left a temporary file beside its output.
    EXPECT_EQ(folderContents(), (std::vector<std::string>{"saved.bin", "saved.toml"}));
}

// "-" names stdout, and a FIFO gets the content and stays a FIFO.
TEST_F(ReadCommand, WritesToStdoutOrIntoAFifo) {
    const auto image = randomImage(19);
    addReader(image);
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    // Opened for reading first, so that the write need not wait for a reader.
    const int reading = open(path("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reading, 0);

    const RunResult toStdout = run({"read", "--raw", "-o", "-"});
    const RunResult toFifo = run({"read", "--raw", "-o", path("fifo")});

    EXPECT_EQ(toStdout.code, 0) << toStdout.err;
    EXPECT_EQ(toStdout.out, bytesOf(image));
    EXPECT_EQ(toFifo.code, 0) << toFifo.err;
    EXPECT_EQ(toFifo.out, "");
    // The 1024-byte buffer is larger than the image, so one read takes all that the run wrote into
    // the FIFO.
    std::string received(1024, '\0');
    // A failed read returns -1; clamping it to 0 keeps the size_t cast from turning it into a huge
    // resize.
    received.resize(static_cast<std::size_t>(
        std::max<ssize_t>(0, ::read(reading, received.data(), received.size()))));
    close(reading);
    EXPECT_EQ(received, bytesOf(image));
    // The FIFO must still be a FIFO, which would not hold if the output were renamed over it.
    EXPECT_TRUE(std::filesystem::is_fifo(path("fifo")));
    EXPECT_EQ(folderContents(), std::vector<std::string>{"fifo"});
}

// Global options are taken before the command's name and after it.
TEST_F(ReadCommand, TakesTheDeviceBeforeOrAfterTheCommand) {
    addReader(randomImage(14), L"A");
    const auto second = randomImage(15);
    addReader(second, L"B");

    // Each placement names devicePath(1), the second reader, so getting its image proves the
    // option was taken and not the default.
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"--device", devicePath(1), "read", "--raw"},
                                               {"read", "--device", devicePath(1), "--raw"},
                                               {"read", "--raw", "--device=" + devicePath(1)}}) {
        const RunResult result = run(args);
        EXPECT_EQ(result.code, 0) << result.err;
        // The first two arguments tell which placement failed.
        EXPECT_EQ(result.out, bytesOf(second)) << args[0] << " " << args[1];
    }
}

TEST_F(ReadCommand, AsksWhichReaderWhenSeveralArePresent) {
    // Only the first reader has a serial, and the expected listing shows it in quotes beside its
    // path; the second shows its path alone.
    addReader(config::DefaultConfig, L"0041");
    addReader(config::DefaultConfig);

    const RunResult result = run({"read"});

    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "veltranectl: 2 readers are present; name one with --device PATH or SERIAL:\n"
              "veltranectl:   " +
                  devicePath(0) +
                  " (serial \"0041\")\n"
                  "veltranectl:   " +
                  devicePath(1) + "\n");
    // The question is asked before any device is opened, so the simulator counts no opens or
    // sends.
    EXPECT_EQ(sim.counters().opens, 0);
    EXPECT_EQ(sim.counters().sends, 0);
}

// One NoReader row: name labels the instance, args is the command line, withReader adds one reader
// at devicePath(0) first, and message is the stderr text after the program's prefix.
struct Missing {
    const char* name;
    std::vector<std::string> args;
    bool withReader;
    std::string message;
};

// Prints the row's name in gtest output instead of its bytes.
void PrintTo(const Missing& row, std::ostream* out) {
    *out << row.name;
}

class NoReader : public CliTest, public testing::WithParamInterface<Missing> {};

TEST_P(NoReader, ExitsThree) {
    if (GetParam().withReader) {
        addReader(config::DefaultConfig);
    }
    // A device with another vendor id is present in every row; the body expects no opens, so it is
    // listed but never opened.
    sim.add_device(0x1209, 1); // a keyboard, never opened

    const RunResult result = run(GetParam().args);

    EXPECT_EQ(result.code, 3);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, std::string("veltranectl: ") + GetParam().message + "\n");
    EXPECT_EQ(sim.counters().opens, 0);
    EXPECT_EQ(sim.counters().sends, 0);
}

// The ForDiff row shows that diff gives the same no-reader message as read.
INSTANTIATE_TEST_SUITE_P(
    Cli, NoReader,
    testing::Values(
        Missing{"NonePresent", {"read"}, false, "no reader found; is one plugged in?"},
        Missing{"NoneAtThePath",
                {"read", "--device", devicePath(9)},
                true,
                "no reader at " + devicePath(9) +
                    " nor with that serial; the readers present:\nveltranectl:   " + devicePath(0)},
        Missing{"NotAReader",
                {"read", "--device", devicePath(1)},
                true,
                "no reader at " + devicePath(1) +
                    " nor with that serial; the readers present:\nveltranectl:   " + devicePath(0)},
        Missing{"NoneWithTheSerial",
                {"read", "--device", "SN-9"},
                false,
                "no reader at SN-9 nor with that serial; no reader is present"},
        Missing{
            "ForDiff", {"diff", "reader", "reader"}, false, "no reader found; is one plugged in?"}),
    [](const testing::TestParamInfo<Missing>& info) { return info.param.name; });

TEST_F(ReadCommand, ExplainsAReaderThatCannotBeOpened) {
    const int device = addReader(config::DefaultConfig);
    // The open is made to fail, and the test expects exit 3 and the hints on udev rules and
    // udevadm trigger rather than a bare error.
    sim.fail_open(device);

    const RunResult result = run({"read"});

    EXPECT_EQ(result.code, 3);
    // rfind with position 0 only matches at the start, so this checks that stderr begins with the
    // line.
    EXPECT_EQ(result.err.rfind("veltranectl: cannot open the reader at " + devicePath(0) + "\n", 0),
              0u)
        << result.err;
    EXPECT_NE(result.err.find("70-veltrane-reader.rules"), std::string::npos);
    EXPECT_NE(result.err.find("udevadm trigger"), std::string::npos);
    EXPECT_EQ(sim.counters().sends, 0);
}

// The lock is taken on the reader's node; a node that has gone since the reader was listed
// cannot be locked, which is the open's failure (exit 3, and what to do), not a busy reader.
TEST_F(ReadCommand, AReaderWhoseNodeIsGoneCannotBeOpened) {
    const int device = addReader(config::DefaultConfig);
    // The path lies under a folder "gone" that the test never creates.
    const std::string gone = sim.pathInFolder("gone") + "/hidraw0";
    sim.set_path(device, gone.c_str());

    const RunResult result = run({"read"});

    EXPECT_EQ(result.code, 3);
    EXPECT_EQ(result.err, "veltranectl: cannot open the reader at " + gone +
                              "\nveltranectl: gone: it is no longer present (cannot open " + gone +
                              " to lock it: No such file or directory)\nveltranectl: Plug it in "
                              "again, then try again.\n");
    // The simulator saw no open, so the failure came from locking the node, before the reader was
    // opened.
    EXPECT_EQ(sim.device_opens(device), 0);
}

// A read that fails exits 6 and names the command; an existing output file stays as it was.
TEST_F(ReadCommand, FailedReadLeavesTheOutputFileAlone) {
    const int device = addReader(randomImage(16));
    // Address 0x50 is 80, and 80 / 16 is block 5, the block that the expected message names.
    sim.refuse(device, 'r', 0x50, '2', nullptr);
    const std::string output = file("saved.toml", "kept\n");

    const RunResult result = run({"read", "-o", output});

    EXPECT_EQ(result.code, 6);
    EXPECT_EQ(result.err, "veltranectl: cannot read " + devicePath(0) +
                              ": the read of block 5 was "
                              "refused by the reader\n");
    EXPECT_EQ(readFile(output), "kept\n");
    EXPECT_EQ(folderContents(), std::vector<std::string>{"saved.toml"});
    // The reads stop at the refused block: blocks 0 to 5 make 6 commands.
    EXPECT_EQ(sim.command_count(), 6); // blocks 0 to 5, and no more
}

// A reader that goes away for good: the exchange's one reconnect fails, and the read gives up.
TEST_F(ReadCommand, GivesUpOnAReaderThatStopsAnswering) {
    const int device = addReader(randomImage(17));
    // Sends 3 and 4 both fail and the error names block 3, so the retry after the reconnect fails
    // as well and nothing more is attempted.
    sim.fail_send(device, 3);
    sim.fail_send(device, 4);

    const RunResult result = run({"read"});

    EXPECT_EQ(result.code, 6);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "veltranectl: cannot read " + devicePath(0) +
                              ": the read of block 3 could not "
                              "be sent: the reader is gone or cannot be opened\n");
}

TEST_F(ReadCommand, ChecksTheOutputBeforeTouchingTheReader) {
    addReader(config::DefaultConfig);

    // The folder "missing" does not exist, so the output cannot be created; the run exits 2 before
    // any reader is opened.
    const RunResult result = run({"read", "-o", path("missing/saved.toml")});

    EXPECT_EQ(result.code, 2);
    EXPECT_NE(result.err.find("cannot write " + path("missing/saved.toml")), std::string::npos)
        << result.err;
    EXPECT_TRUE(noReaderTouched());
}

// A result that did not reach stdout is never reported as success.
TEST_F(ReadCommand, FailsWhenStdoutCannotBeWritten) {
    addReader(config::DefaultConfig);
    // The profile, raw, JSON and default outputs all have to report the failed write to stdout.
    stdoutFails = true;

    for (const auto& args : std::vector<std::vector<std::string>>{
             {"read"}, {"read", "--raw"}, {"read", "--json"}, {"default"}}) {
        const RunResult result = run(args);
        EXPECT_EQ(result.code, 2) << args.back();
        EXPECT_EQ(result.err, "veltranectl: cannot write to stdout\n");
    }
}

TEST_F(ReadCommand, WritesNoRawImageToATerminal) {
    addReader(config::DefaultConfig);
    // Both an implicit stdout and "-" count as the terminal, and neither run opens the reader.
    stdoutIsTerminal = true;

    for (const auto& args :
         std::vector<std::vector<std::string>>{{"read", "--raw"}, {"read", "--raw", "-o", "-"}}) {
        const RunResult result = run(args);

        EXPECT_EQ(result.code, 2) << args.size();
        EXPECT_EQ(result.out, "") << args.size();
        EXPECT_TRUE(noReaderTouched());
    }
}

TEST_F(ReadCommand, JsonCarriesTheReaderTheSettingsAndTheImage) {
    const auto image = randomImage(18);
    // The serial holds non-ASCII characters and must come back in the JSON as the same text in
    // UTF-8.
    addReader(image, L"S\u00DCN\u20AC");

    const RunResult result = run({"read", "--json"});

    ASSERT_EQ(result.code, 0) << result.err;
    const auto json = nlohmann::json::parse(result.out);
    EXPECT_EQ(json["reader"]["path"], devicePath(0));
    EXPECT_EQ(json["reader"]["vendor_id"], "0801");
    EXPECT_EQ(json["reader"]["product_id"], "0003");
    EXPECT_EQ(json["reader"]["serial"], "S\u00DCN\u20AC");
    EXPECT_EQ(json["format"], "profile");
    // No -o was given, so output is null.
    EXPECT_EQ(json["output"], nullptr);
    const auto settings = config::decodeSettings(image);
    EXPECT_EQ(json["settings"]["output.beep"], settings.flag("CheckBoxBeep"));
    // The JSON settings object has exactly 90 entries.
    EXPECT_EQ(json["settings"].size(), 90u);
    std::string hex;
    // The image is compared as lowercase hex, two digits per byte; the 3-byte buffer leaves room
    // for snprintf's terminating NUL.
    for (const std::uint8_t byte : image) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", byte);
        hex += digits;
    }
    EXPECT_EQ(json["image"], hex);
}

// The bar is drawn on a terminal only, and cleared before anything else is said.
TEST_F(ReadCommand, DrawsTheProgressBarOnATerminalOnly) {
    addReader(config::DefaultConfig);

    const RunResult plain = run({"read"});
    // Set only after the first run, so that run sees a plain stderr and draws nothing.
    stderrIsTerminal = true;
    const RunResult shown = run({"read"});

    EXPECT_EQ(plain.err, "");
    EXPECT_TRUE(isProfileRead(plain.out, devicePath(0), config::DefaultConfig));
    EXPECT_TRUE(isProfileRead(shown.out, devicePath(0), config::DefaultConfig));
    // The bar's text starts with a carriage return and stderr ends with one, so the bar is cleared
    // before stdout or later stderr text appears.
    EXPECT_EQ(shown.err.rfind("\rReading [", 0), 0u) << shown.err;
    EXPECT_NE(shown.err.find("] 32/32"), std::string::npos);
    EXPECT_EQ(shown.err.back(), '\r');
}

} // namespace
