#include "CliTestSupport.h"
#include "tests/support/LetterRuns.h"

#include "cli/Backups.h"
#include "cli/Json.h"
#include "profile/Patch.h"
#include "profile/ProfileReader.h"
#include "profile/ProfileWriter.h"
#include "reader/ReaderLock.h"
#include "tests/profile/ProfileImages.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace {

using namespace std::chrono_literals;

using WriteCommand = CliTest;

const std::string QuietProfile = "format = \"veltrane-profile\"\nversion = 1\n\n"
                                 "[output]\nbeep = false\n";

// The exchanges of a write to the only reader, numbered as the simulated bus counts them: the
// 32 reads of the current image, then the erase, the 32 writes and the 32 reads back.
constexpr int EraseExchange = 32;
constexpr int writeExchange(int block) {
    return 33 + block;
}
constexpr int readBackExchange(int block) {
    return 65 + block;
}

// The commands that reached a device (or any), as runs of one letter: "r32 e1 w32 r32".
std::string commandRuns(const SimReader& sim, std::optional<int> device = std::nullopt) {
    std::string letters;
    for (int i = 0; i < sim.command_count(); ++i) {
        const SimReaderCommand command = sim.command(i);
        if (!device || command.device == *device) {
            letters += command.command;
        }
    }
    return letterRuns(letters);
}

config::ConfigParameter patched(const config::ConfigParameter& image, const std::string& text) {
    return profile::applyPatch(profile::readProfile(text, "profile.toml"), image);
}

// An image with two adjacent texts holding "veltrane" and "-profile", as an operator may type them:
// read by its content, it is a profile and no image.
config::ConfigParameter readingLikeAProfile(config::ConfigParameter image) {
    const auto& fields = config::settingFields();
    for (const config::SettingField& first : fields) {
        const bool nextIsText = std::ranges::any_of(fields, [&](const config::SettingField& next) {
            return next.kind == config::FieldKind::Text &&
                   next.offset == first.offset + config::TextFieldSize;
        });
        if (first.kind == config::FieldKind::Text && nextIsText) {
            std::ranges::copy(std::string_view("veltrane-profile"), &image[first.offset]);
            return image;
        }
    }
    throw std::logic_error("no two adjacent texts");
}

// An offset where the two images differ, to stick a byte at.
std::size_t differingOffset(const config::ConfigParameter& a, const config::ConfigParameter& b) {
    std::size_t at = 0x40;
    while (a[at] == b[at]) {
        ++at;
    }
    return at;
}

TEST_F(WriteCommand, WritesAProfileOverTheReaderAndVerifiesIt) {
    const auto before = randomImage(21);
    const int device = addReader(before, L"SN-1");
    const std::string quiet = file("quiet.toml", QuietProfile);

    const RunResult result = run({"write", quiet});

    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, devicePath(0) + " (serial \"SN-1\"): written and verified\n");
    EXPECT_EQ(result.err, "");
    const auto expected = patched(before, QuietProfile);
    EXPECT_EQ(sim.image(device), expected);
    EXPECT_FALSE(config::decodeSettings(sim.image(device)).flag("CheckBoxBeep"));
    EXPECT_EQ(commandRuns(sim), "r32 e1 w32 r32");
    // The reader's gap holds before every command, the erase after the first read included.
    for (int i = 1; i < sim.command_count(); ++i) {
        const std::chrono::nanoseconds gap(sim.command(i).sent_ns - sim.command(i - 1).reply_ns);
        EXPECT_GE(gap, reader::BlockCommandGap) << "before command " << i;
    }
    // The image read before the write is kept, named by the serial and the time.
    const auto kept = backups();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].filename().string().rfind("SN-1-", 0), 0u) << kept[0];
    EXPECT_EQ(kept[0].extension(), ".bin");
    EXPECT_EQ(readFile(kept[0]), bytesOf(before));
}

TEST_F(WriteCommand, WritesARawImageAsItIs) {
    addReader(randomImage(22));
    const auto target = randomImage(23);

    const RunResult result = run({"write", file("target.bin", bytesOf(target))});

    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, devicePath(0) + ": written and verified\n");
    EXPECT_EQ(sim.image(0), target);
    // Without a serial, the backup is named by the reader's path.
    ASSERT_EQ(backups().size(), 1u);
    const reader::ReaderCandidate byPath{devicePath(0), reader::ReaderVendorId, 3, L"", L"", L""};
    const std::string stem = cli::backupStem(byPath, {});
    const std::string name = stem.substr(0, stem.rfind('-') + 1); // without the time
    EXPECT_EQ(backups()[0].filename().string().rfind(name, 0), 0u) << backups()[0];
}

// A check reads each reader under its lock and says what a write would change, setting by
// setting: it sends no erase and no write, keeps no backup, and exits 1 when a reader would
// change. A failing reader's code still wins.
TEST_F(WriteCommand, CheckSaysWhatAWriteWouldChangeAndWritesNothing) {
    const auto quiet = patched(config::DefaultConfig, QuietProfile);
    addReader(config::DefaultConfig, L"SN-0");
    addReader(quiet, L"SN-1");
    addReader(config::DefaultConfig, L"SN-2");
    const std::string profile = file("quiet.toml", QuietProfile);

    const RunResult text = run({"write", "--check", "--all", profile});

    EXPECT_EQ(text.code, 1) << text.err;
    EXPECT_EQ(text.out, devicePath(0) +
                            " (serial \"SN-0\"): would change 1 setting\n"
                            "  output.beep: true -> false\n" +
                            devicePath(1) + " (serial \"SN-1\"): already up to date\n" +
                            devicePath(2) +
                            " (serial \"SN-2\"): would change 1 setting\n"
                            "  output.beep: true -> false\n");
    EXPECT_EQ(text.err, "");
    EXPECT_EQ(commandRuns(sim), "r96");

    const reader::ReaderLock other = reader::ReaderLock::tryTake(devicePath(2));
    lockWait = 0ms;
    const RunResult json = run({"--json", "write", "--check", "--all", profile});

    EXPECT_EQ(json.code, 6);
    const auto report = nlohmann::json::parse(json.out);
    EXPECT_EQ(report["exit_code"], 6);
    EXPECT_EQ(report["format"], "profile");
    ASSERT_EQ(report["readers"].size(), 3u);
    const auto& first = report["readers"][0];
    EXPECT_EQ(first["state"], "would_change");
    EXPECT_EQ(first["exit_code"], 1);
    EXPECT_EQ(first["changed"], true);
    EXPECT_EQ(first["changes"],
              nlohmann::json::parse(R"([{"key": "output.beep", "before": true, "after": false}])"));
    EXPECT_EQ(first["backup"], nullptr);
    EXPECT_EQ(first["retry"], nullptr);
    EXPECT_EQ(first["attempts"], nlohmann::json::array());
    EXPECT_EQ(report["readers"][1]["state"], "up_to_date");
    EXPECT_EQ(report["readers"][1]["changed"], false);
    EXPECT_EQ(report["readers"][1]["changes"], nlohmann::json::array());
    EXPECT_EQ(report["readers"][2]["state"], "unchanged");
    EXPECT_EQ(report["readers"][2]["exit_code"], 6);

    for (int device = 0; device < 3; ++device) {
        EXPECT_EQ(sim.image(device), device == 1 ? quiet : config::DefaultConfig);
    }
    // Reads alone: 32 commands for each reader read, over both runs.
    EXPECT_EQ(commandRuns(sim), "r160");
    EXPECT_TRUE(backups().empty());
}

// A byte that no setting explains is listed by its offset, as diff lists it.
TEST_F(WriteCommand, CheckListsTheBytesNoSettingExplains) {
    std::size_t carried = 0;
    while (config::imageByteRoles()[carried] == config::ByteRole::Setting) {
        ++carried;
    }
    config::ConfigParameter target = config::DefaultConfig;
    target[carried] ^= 0x5a;
    addReader(config::DefaultConfig);

    const RunResult text = run({"write", "--check", file("target.bin", bytesOf(target))});
    const RunResult json = run({"write", "--check", "--json", path("target.bin")});

    EXPECT_EQ(text.code, 1) << text.err;
    EXPECT_EQ(text.out, devicePath(0) + ": would change 0 settings and 1 other byte\n  " +
                            cli::hexOffset(carried) + ": 0x" +
                            cli::hexDigits(config::DefaultConfig[carried], 2) + " -> 0x" +
                            cli::hexDigits(target[carried], 2) + "\n");
    const auto report = nlohmann::json::parse(json.out);
    EXPECT_EQ(report["format"], "raw");
    EXPECT_EQ(report["readers"][0]["changes"],
              (nlohmann::json::array({{{"offset", carried},
                                       {"before", config::DefaultConfig[carried]},
                                       {"after", target[carried]}}})));
    EXPECT_EQ(sim.image(0), config::DefaultConfig);
    EXPECT_EQ(commandRuns(sim), "r64");
}

// A reader that holds the target already gets no erase and no write; its backup is still kept.
TEST_F(WriteCommand, AReaderAlreadyUpToDateIsNotErased) {
    const auto image = randomImage(24);
    // The profile read from an image is already up to date once encode has normalised it.
    const auto normalised = patched(image, QuietProfile);
    const std::string profile = profile::writeProfile(config::decodeSettings(normalised));

    for (const auto& [name, content] :
         {std::pair{"same.bin", bytesOf(image)}, std::pair{"same.toml", profile}}) {
        sim.reset();
        addReader(name == std::string("same.bin") ? image : normalised, L"SN-1");

        const RunResult result = run({"write", file(name, content)});

        EXPECT_EQ(result.code, 0) << name << result.err;
        EXPECT_EQ(result.out, devicePath(0) + " (serial \"SN-1\"): already up to date\n") << name;
        EXPECT_EQ(commandRuns(sim), "r32") << name;
    }
    EXPECT_EQ(backups().size(), 2u);
}

struct Fault {
    const char* name;
    std::function<void(SimReader&, int device)> inject;
    std::string runs;     // the commands the reader took
    std::string firstTry; // why the first attempt failed
};

void PrintTo(const Fault& row, std::ostream* out) {
    *out << row.name;
}

class RecoveredFault : public CliTest, public testing::WithParamInterface<Fault> {};

// A fault that happens once is recovered by the one retry: the reader ends written and verified.
TEST_P(RecoveredFault, IsRecoveredByTheRetry) {
    const int device = addReader(randomImage(25), L"SN-1");
    const auto target = randomImage(26);
    GetParam().inject(sim, device);

    const RunResult result = run({"--json", "write", file("target.bin", bytesOf(target))});

    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(sim.image(device), target);
    EXPECT_EQ(commandRuns(sim), GetParam().runs);
    const auto json = nlohmann::json::parse(result.out);
    const auto& report = json["readers"][0];
    EXPECT_EQ(report["state"], "verified");
    EXPECT_EQ(report["changed"], true);
    EXPECT_EQ(report["message"], devicePath(0) + " (serial \"SN-1\"): written and verified");
    ASSERT_EQ(report["attempts"].size(), 2u);
    EXPECT_EQ(report["attempts"][0]["kind"], "write");
    EXPECT_EQ(report["attempts"][0]["failure"], GetParam().firstTry);
    EXPECT_EQ(report["attempts"][1]["kind"], "retry");
    EXPECT_EQ(report["attempts"][1]["verified"], true);
    EXPECT_EQ(json["exit_code"], 0);
}

reader::CommandFrame readReplyOf(int block, std::uint8_t fill) {
    reader::CommandFrame reply =
        reader::makeCommandFrame(reader::Command::Read, static_cast<std::uint16_t>(16 * block));
    reply[reader::ReplyStatusByte] = reader::StatusDone;
    std::ranges::fill(reader::frameData(reply), fill);
    return reply;
}

INSTANTIATE_TEST_SUITE_P(
    Cli, RecoveredFault,
    testing::Values(
        Fault{"AtAWriteBlock",
              [](SimReader& sim, int device) { sim.fail_reply_read(device, writeExchange(5)); },
              "r32 e1 w6 e1 w32 r32",
              "the write of block 5 was sent, but its reply could not be read"},
        Fault{"AtAReadBackBlock",
              [](SimReader& sim, int device) {
                  const reader::CommandFrame reply = readReplyOf(3, 0xAA);
                  sim.set_reply(device, readBackExchange(3), reply.data());
              },
              "r32 e1 w32 r32 e1 w32 r32", "block 3 read back different from what was written"},
        Fault{"AtAReadBackThatIsNotAnswered",
              [](SimReader& sim, int device) { sim.fail_reply_read(device, readBackExchange(7)); },
              "r32 e1 w32 r8 e1 w32 r32",
              "the read-back of block 7 was sent, but its reply could not be read"}),
    [](const testing::TestParamInfo<Fault>& info) { return info.param.name; });

// A write that fails twice puts the image read before back, and proves it: exit 4.
TEST_F(WriteCommand, AReaderThatStaysFailedIsRestoredFromItsBackup) {
    const auto before = randomImage(27);
    const auto target = randomImage(28);
    const int device = addReader(before, L"SN-1");
    // A cell that keeps the old value: the target never reads back, the old image does.
    const std::size_t stuck = differingOffset(before, target);
    sim.stick_byte(device, static_cast<unsigned short>(stuck), before[stuck]);
    const std::string block = std::to_string(stuck / 16);

    const RunResult result = run({"write", file("target.bin", bytesOf(target))});

    EXPECT_EQ(result.code, 4);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "veltranectl: " + devicePath(0) +
                              " (serial \"SN-1\"): the write failed (the write: "
                              "block " +
                              block +
                              " read back different from what was written; the "
                              "retry: block " +
                              block +
                              " read back different from what was "
                              "written); restored to its previous image and verified\n");
    EXPECT_EQ(sim.image(device), before);
    EXPECT_EQ(commandRuns(sim), "r32 e1 w32 r32 e1 w32 r32 e1 w32 r32");
}

// A reader that cannot even take its old image back: exit 5, and the message names the backup
// and the command that puts it back, which works once the reader does, even though the image's
// texts read like a profile.
TEST_F(WriteCommand, AReaderThatCannotBeRestoredNamesItsBackupAndTheCommandThatRetries) {
    const auto before = readingLikeAProfile(randomImage(29));
    const int device = addReader(before, L"SN-1");
    sim.refuse(device, 'w', 0x50, '1', nullptr);

    const RunResult result = run({"write", file("target.bin", bytesOf(randomImage(30)))});

    EXPECT_EQ(result.code, 5);
    EXPECT_EQ(result.out, "");
    ASSERT_EQ(backups().size(), 1u);
    const std::string backup = backups()[0].string();
    const std::string retry = "veltranectl --device " + devicePath(0) + " write --raw " + backup;
    EXPECT_EQ(
        result.err,
        "veltranectl: " + devicePath(0) +
            " (serial \"SN-1\"): NOT RESTORED, left in a partial or unknown "
            "state (the write: the write of block 5 was refused by the reader; the retry: the "
            "write of block 5 was refused by the reader; the restore: the write of block 5 was "
            "refused by the reader); its backup is " +
            backup + "; to put it back: " + retry + "\n");
    EXPECT_EQ(readFile(backup), bytesOf(before));
    EXPECT_NE(sim.image(device), before);
    // Without --raw the backup is taken for a profile, and refused.
    EXPECT_EQ(run({"--device", devicePath(0), "write", backup}).code, 2);

    // The command as printed, once the reader takes writes again.
    sim.clear_refusals(device);
    std::istringstream words(retry);
    std::vector<std::string> args{std::istream_iterator<std::string>(words), {}};
    args.erase(args.begin());
    const RunResult again = run(args);
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(again.out, devicePath(0) + " (serial \"SN-1\"): written and verified\n");
    EXPECT_EQ(sim.image(device), before);
}

struct FailedErases {
    const char* name;
    std::function<void(SimReader&, int device)> inject;
    int code;
    std::string runs;    // the commands the reader took
    std::string failure; // why each attempt failed
};

void PrintTo(const FailedErases& row, std::ostream* out) {
    *out << row.name;
}

class FailedAtTheErases : public CliTest, public testing::WithParamInterface<FailedErases> {};

// An erase that failed may still have been carried out: the reader is read back before it is
// called unchanged (exit 4), and one that cannot be reached is not restored (exit 5).
TEST_P(FailedAtTheErases, IsReadBackBeforeItIsCalledUnchanged) {
    const auto before = randomImage(31);
    const int device = addReader(before, L"SN-1");
    GetParam().inject(sim, device);

    const RunResult result = run({"--json", "write", file("target.bin", bytesOf(randomImage(32)))});

    EXPECT_EQ(result.code, GetParam().code);
    EXPECT_EQ(sim.image(device), before);
    EXPECT_EQ(commandRuns(sim), GetParam().runs);
    const std::string failed =
        "the write: " + GetParam().failure + "; the retry: " + GetParam().failure;
    ASSERT_EQ(backups().size(), 1u);
    const std::string backup = backups()[0].string();
    const std::string retry = "veltranectl --device " + devicePath(0) + " write --raw " + backup;
    const std::string line =
        GetParam().code == 4
            ? devicePath(0) + " (serial \"SN-1\"): the write failed (" + failed +
                  "); unchanged, verified: it still holds its previous image"
            : devicePath(0) +
                  " (serial \"SN-1\"): NOT RESTORED, left in a partial or unknown state (" +
                  failed + "; the restore: " + GetParam().failure + "); its backup is " + backup +
                  "; to put it back: " + retry;
    EXPECT_EQ(result.err, "veltranectl: " + line + "\n");
    const auto json = nlohmann::json::parse(result.out);
    EXPECT_EQ(json["readers"][0]["state"], GetParam().code == 4 ? "unchanged" : "not_restored");
    // A reader not restored may hold part of the target.
    EXPECT_EQ(json["readers"][0]["changed"], GetParam().code == 5);
    EXPECT_EQ(json["readers"][0]["exit_code"], GetParam().code);
    EXPECT_EQ(json["exit_code"], GetParam().code);
}

const std::string EraseNotSent =
    "the erase could not be sent: the reader is gone or cannot be opened";

INSTANTIATE_TEST_SUITE_P(
    Cli, FailedAtTheErases,
    testing::Values(
        FailedErases{"NotSent",
                     [](SimReader& sim, int device) {
                         // Each erase and the exchange's own one retry of it.
                         for (int exchange = EraseExchange; exchange < EraseExchange + 4;
                              ++exchange) {
                             sim.fail_send(device, exchange);
                         }
                     },
                     4, "r64", EraseNotSent},
        FailedErases{"Refused",
                     [](SimReader& sim, int device) { sim.refuse(device, 'e', 0, '1', nullptr); },
                     4, "r32 e2 r32", "the erase was refused by the reader"},
        FailedErases{"ReaderGoneForGood",
                     [](SimReader& sim, int device) { sim.unplug_at(device, EraseExchange, 0); }, 5,
                     "r32", EraseNotSent}),
    [](const testing::TestParamInfo<FailedErases>& info) { return info.param.name; });

// A report that cannot be printed does not change how the readers were left: the exit status
// stays theirs, and stderr says the report is lost.
TEST_F(WriteCommand, AStdoutThatFailsLeavesTheExitStatusToTheReaders) {
    const auto target = randomImage(37);
    stdoutFails = true;

    for (const bool json : {false, true}) {
        sim.reset();
        const int device = addReader(randomImage(38), L"SN-1");
        std::vector<std::string> args{"write", file("target.bin", bytesOf(target))};
        if (json) {
            args.push_back("--json");
        }

        const RunResult result = run(args);

        EXPECT_EQ(result.code, 0) << json;
        EXPECT_EQ(result.err, "veltranectl: the report could not be printed: cannot write to "
                              "stdout\n")
            << json;
        EXPECT_EQ(sim.image(device), target);
    }
}

// Nothing is written to a reader whose image could not be read first, and no backup is kept.
TEST_F(WriteCommand, AReaderThatCannotBeReadIsNotWritten) {
    const int device = addReader(randomImage(33), L"SN-1");
    sim.refuse(device, 'r', 0x50, '1', nullptr);

    const RunResult result = run({"write", file("target.bin", bytesOf(randomImage(34)))});

    EXPECT_EQ(result.code, 6);
    EXPECT_EQ(result.err, "veltranectl: cannot read " + devicePath(0) +
                              " (serial \"SN-1\"): the read of block "
                              "5 was refused by the reader\n");
    EXPECT_EQ(commandRuns(sim), "r6");
    EXPECT_TRUE(backups().empty());
}

// Another program holds the reader: veltranectl says once that it waits, then gives up with no
// command sent. read and diff wait the same way.
TEST_F(WriteCommand, ABusyReaderIsWaitedForThenLeftAlone) {
    addReader(randomImage(35), L"SN-1");
    const std::string target = file("target.bin", bytesOf(randomImage(36)));
    const reader::ReaderLock other = reader::ReaderLock::tryTake(devicePath(0));
    ASSERT_TRUE(other.held());
    lockWait = 200ms;

    for (const auto& args : std::vector<std::vector<std::string>>{
             {"write", target}, {"read"}, {"diff", "reader", target}}) {
        const RunResult result = run(args);
        EXPECT_EQ(result.code, 6) << args[0];
        EXPECT_EQ(result.out, "") << args[0];
        EXPECT_EQ(result.err, "veltranectl: waiting for " + devicePath(0) +
                                  " (serial \"SN-1\"), which another program is "
                                  "using (up to 200 ms)\n"
                                  "veltranectl: " +
                                  devicePath(0) +
                                  " (serial \"SN-1\") is busy: another program is using it "
                                  "and did not let go within 200 ms; nothing was sent to it\n")
            << args[0];
    }
    EXPECT_EQ(sim.counters().opens, 0);
    EXPECT_EQ(sim.counters().sends, 0);
    EXPECT_TRUE(backups().empty());
}

struct OneOfThree {
    const char* name;
    std::function<void(SimReader&, int device, const config::ConfigParameter& before)> spoil;
    bool lockHeld; // by another program
    int code;
    const char* state;
    std::string message; // what is said of the middle reader
};

void PrintTo(const OneOfThree& row, std::ostream* out) {
    *out << row.name;
}

class AllReaders : public CliTest, public testing::WithParamInterface<OneOfThree> {};

// --all writes every reader present, at once; one reader's failure disturbs none of the others,
// and the exit code is the failure's. The lines and records stay in reader order.
TEST_P(AllReaders, OneFailureDoesNotStopTheOthers) {
    const auto target = randomImage(40);
    std::vector<config::ConfigParameter> before;
    for (int i = 0; i < 3; ++i) {
        before.push_back(randomImage(41 + i));
        const std::wstring serial = L"SN-" + std::to_wstring(i);
        addReader(before.back(), serial.c_str());
    }
    GetParam().spoil(sim, 1, before[1]);
    std::optional<reader::ReaderLock> other;
    if (GetParam().lockHeld) {
        other.emplace(reader::ReaderLock::tryTake(devicePath(1)));
        lockWait = 0ms;
    }

    const RunResult result = run({"write", "--all", file("target.bin", bytesOf(target)), "--json"});

    EXPECT_EQ(result.code, GetParam().code);
    EXPECT_EQ(sim.image(0), target);
    EXPECT_EQ(sim.image(2), target);
    EXPECT_EQ(commandRuns(sim, 0), "r32 e1 w32 r32");
    EXPECT_EQ(commandRuns(sim, 2), "r32 e1 w32 r32");
    // Each line of the message, prefixed.
    std::string said;
    std::istringstream lines(GetParam().message);
    for (std::string line; std::getline(lines, line);) {
        said += "veltranectl: " + line + "\n";
    }
    EXPECT_EQ(result.err, said);

    const auto json = nlohmann::json::parse(result.out);
    EXPECT_EQ(json["exit_code"], GetParam().code);
    ASSERT_EQ(json["readers"].size(), 3u);
    EXPECT_EQ(json["readers"][0]["state"], "verified");
    EXPECT_EQ(json["readers"][1]["state"], GetParam().state);
    EXPECT_EQ(json["readers"][1]["changed"], false);
    EXPECT_EQ(json["readers"][1]["exit_code"], GetParam().code);
    EXPECT_EQ(json["readers"][1]["message"], GetParam().message);
    EXPECT_EQ(json["readers"][2]["state"], "verified");
    EXPECT_EQ(json["readers"][2]["reader"]["serial"], "SN-2");
}

INSTANTIATE_TEST_SUITE_P(
    Cli, AllReaders,
    testing::Values(
        OneOfThree{"Restored",
                   [](SimReader& sim, int device, const config::ConfigParameter& before) {
                       const std::size_t at = differingOffset(before, randomImage(40));
                       sim.stick_byte(device, static_cast<unsigned short>(at), before[at]);
                   },
                   false, 4, "restored",
                   devicePath(1) +
                       " (serial \"SN-1\"): the write failed (the write: block 4 read back "
                       "different from what was written; the retry: block 4 read back different "
                       "from what was written); restored to its previous image and verified"},
        OneOfThree{"NotOpened",
                   [](SimReader& sim, int device, const config::ConfigParameter&) {
                       sim.fail_open_with(device, EBUSY);
                   },
                   false, 3, "not_opened",
                   "cannot open the reader at " + devicePath(1) +
                       "\nbusy: another program holds it "
                       "(Failed to open a device with path '" +
                       devicePath(1) +
                       "': Device or resource "
                       "busy)\nClose the program that holds it, then try again."},
        OneOfThree{
            "Busy", [](SimReader&, int, const config::ConfigParameter&) {}, true, 6, "unchanged",
            devicePath(1) + " (serial \"SN-1\") is busy: another program is using it; nothing "
                            "was sent to it"}),
    [](const testing::TestParamInfo<OneOfThree>& info) { return info.param.name; });

// Each reader is written from a thread of its own: the last reader's first command goes out
// before the first reader's write has ended, and each reader gets every command of its write.
TEST_F(WriteCommand, AllWritesTheReadersAtOnce) {
    const auto target = randomImage(45);
    for (int i = 0; i < 8; ++i) {
        addReader(randomImage(46 + i));
    }

    const RunResult result = run({"write", "--all", file("target.bin", bytesOf(target))});

    EXPECT_EQ(result.code, 0) << result.err;
    std::string lines;
    std::optional<long long> lastStart;
    std::optional<long long> firstEnd;
    for (int device = 0; device < 8; ++device) {
        lines += devicePath(device) + ": written and verified\n";
        EXPECT_EQ(sim.image(device), target);
        EXPECT_EQ(commandRuns(sim, device), "r32 e1 w32 r32");
    }
    for (int i = 0; i < sim.command_count(); ++i) {
        const SimReaderCommand command = sim.command(i);
        if (command.device == 7 && !lastStart) {
            lastStart = command.sent_ns;
        }
        if (command.device == 0) {
            firstEnd = command.reply_ns;
        }
    }
    EXPECT_EQ(result.out, lines);
    ASSERT_TRUE(lastStart && firstEnd);
    EXPECT_LT(*lastStart, *firstEnd);
    EXPECT_EQ(backups().size(), 8u);
}

TEST_F(WriteCommand, AllTakesNoDevice) {
    addReader(config::DefaultConfig);

    const RunResult result =
        run({"write", "--all", "--device", devicePath(0), file("x.bin", bytesOf(randomImage(1)))});

    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.err, "veltranectl: --all writes every reader present; leave out --device\n");
    EXPECT_TRUE(noReaderTouched());
}

TEST_F(WriteCommand, AllWithoutAReaderExitsThree) {
    const RunResult result = run({"write", "--all", file("x.bin", bytesOf(randomImage(1)))});

    EXPECT_EQ(result.code, 3);
    EXPECT_EQ(result.err, "veltranectl: no reader found; is one plugged in?\n");
}

// A backup that cannot be kept stops the write before any reader is touched.
TEST_F(WriteCommand, NeedsAFolderForTheBackups) {
    addReader(config::DefaultConfig);
    writeFile(folder / "state", "not a folder");

    const RunResult result = run({"write", file("x.bin", bytesOf(randomImage(1)))});

    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.err.rfind("veltranectl: cannot make the backup folder " +
                                   (folder / "state" / "veltrane" / "backups").string() + ": ",
                               0),
              0u)
        << result.err;
    EXPECT_TRUE(noReaderTouched());
}

// On a terminal the bar names each part of the write.
TEST_F(WriteCommand, TheBarSaysWhatItIsDoing) {
    const int device = addReader(randomImage(50));
    sim.fail_reply_read(device, writeExchange(0));
    stderrIsTerminal = true;

    const RunResult result = run({"write", file("x.bin", bytesOf(randomImage(51)))});

    EXPECT_EQ(result.code, 0) << result.err;
    std::vector<std::string> captions;
    std::istringstream drawn(result.err);
    for (std::string piece; std::getline(drawn, piece, '\r');) {
        const std::string caption = piece.substr(0, piece.find(' '));
        if (!caption.empty() && (captions.empty() || captions.back() != caption)) {
            captions.push_back(caption);
        }
    }
    EXPECT_EQ(captions, (std::vector<std::string>{"Reading", "Writing", "Retrying", "Verifying"}));
}

} // namespace
