// veltranectl asked to stop while the simulated reader holds it at a known exchange: from the
// erase on the stop waits until the reader is verified or restored; before it, and while a
// file is still to be written, the run ends at once and leaves nothing behind.

#include "tests/cli/ProcessRun.h"
#include "tests/profile/ProfileImages.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <iterator>

namespace {

namespace fs = std::filesystem;

// The exchanges of a write to the reader: the 32 reads of its image, the erase, the 32 writes
// and the 32 reads back.
constexpr int EraseExchange = 32;
constexpr int WriteExchange = 38; // block 5

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class StopProcess : public ProcessRun {
protected:
    void SetUp() override {
        std::ofstream(targetFile(), std::ios::binary)
            .write(reinterpret_cast<const char*>(target.data()), target.size());
    }

    std::string targetFile() const { return (folder / "target.bin").string(); }

    // A byte that keeps the default image's value, where the target differs: the target never
    // reads back, and the restore does.
    std::string stuckByte() const {
        std::size_t at = 0x40;
        while (target[at] == config::DefaultConfig[at]) {
            ++at;
        }
        block = std::to_string(at / 16);
        return "stuck_bytes = [{ offset = " + std::to_string(at) +
               ", value = " + std::to_string(config::DefaultConfig[at]) + " }]\n";
    }

    const config::ConfigParameter target = randomImage(5);
    mutable std::string block; // the stuck byte's
};

struct Stop {
    const char* name;
    int signal;
    int exchange;   // where the run is held when it is asked
    bool stuckByte; // so that the write fails and the backup goes back in
};

void PrintTo(const Stop& row, std::ostream* out) {
    *out << row.name;
}

class StopDuringTheWrite : public StopProcess, public testing::WithParamInterface<Stop> {};

// The write goes on to its end; the program then says how the reader was left, and exits with
// the status that gives.
TEST_P(StopDuringTheWrite, WaitsUntilTheReaderIsVerifiedOrRestored) {
    const Stop& row = GetParam();
    const std::string more = row.stuckByte ? stuckByte() : "";
    const std::string name = row.signal == SIGINT    ? "SIGINT"
                             : row.signal == SIGTERM ? "SIGTERM"
                                                     : "SIGHUP";
    const auto run = veltranectl("run", {"write", targetFile()}, row.exchange, more);
    PauseRelease paused((folder / "release").string(), *run);
    ASSERT_TRUE(paused.reached()) << run->restOfErrors();

    run->signal(row.signal);
    EXPECT_EQ(
        run->nextErrorLine(),
        "veltranectl: " + name + ": stopping once the reader is verified or restored" +
            (row.signal == SIGINT ? "; a second SIGINT stops at once and leaves it unknown" : ""));
    paused.release();

    EXPECT_EQ(run->wait(), row.stuckByte ? 4 : 0);
    const BusState state = readState(folder / "run.state");
    const std::string who = reader + " (serial \"SN-1\")";
    if (row.stuckByte) {
        const std::string differs = "block " + block + " read back different from what was written";
        EXPECT_EQ(run->restOfErrors(), "veltranectl: " + who + ": the write failed (the write: " +
                                           differs + "; the retry: " + differs +
                                           "); restored to its previous image and verified\n"
                                           "veltranectl: " +
                                           name + ": stopped once the write ended: " + who +
                                           ": restored to its previous image and verified\n");
        EXPECT_EQ(output("run"), "");
        EXPECT_EQ(state.image, hex(config::DefaultConfig));
        EXPECT_EQ(state.commands, "r32 e1 w32 r32 e1 w32 r32 e1 w32 r32");
    } else {
        EXPECT_EQ(run->restOfErrors(), "veltranectl: " + name + ": stopped once the write ended: " +
                                           who + ": written and verified\n");
        EXPECT_EQ(output("run"), who + ": written and verified\n");
        EXPECT_EQ(state.image, hex(target));
        EXPECT_EQ(state.commands, "r32 e1 w32 r32");
    }
}

INSTANTIATE_TEST_SUITE_P(Cli, StopDuringTheWrite,
                         testing::Values(Stop{"TermAtABlock", SIGTERM, WriteExchange, false},
                                         Stop{"HangUpAtTheErase", SIGHUP, EraseExchange, false},
                                         Stop{"InterruptBeforeARestore", SIGINT, WriteExchange,
                                              true}),
                         [](const testing::TestParamInfo<Stop>& info) { return info.param.name; });

// Far into both writes of two readers written at once: each reader takes 97 exchanges, from the
// 32 reads and the erase on. The exchanges are counted over the bus, so both readers pause at
// that one, whichever takes it.
constexpr int BothWriting = 120;

// A second reader, SN-2, that pauses at BothWriting too.
std::string secondReaderPausing() {
    return "[[device]]\nvendor_id = 0x0801\nproduct_id = 3\nserial_number = \"SN-2\"\n"
           "faults = [{ exchange = " +
           std::to_string(BothWriting) + ", kind = \"pause\", fifo = \"release\" }]\n";
}

// Asked to stop while several readers are being written at once, the run holds the stop for each
// of them, lets every write end, and says how each reader was left.
TEST_F(StopProcess, HoldsTheStopForEveryReaderBeingWritten) {
    const auto run = veltranectl("run", {"--json", "write", "--all", targetFile()}, BothWriting,
                                 secondReaderPausing());
    PauseRelease paused((folder / "release").string(), *run);
    ASSERT_TRUE(paused.reached()) << run->restOfErrors();

    run->signal(SIGTERM);
    ASSERT_NE(run->nextErrorLine(), "");
    paused.release();

    EXPECT_EQ(run->wait(), 0);
    const std::string said = run->restOfErrors();
    EXPECT_NE(said.find("veltranectl: SIGTERM: stopped once the write ended: " + reader +
                        " (serial \"SN-1\"): written and verified\n"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find(" (serial \"SN-2\"): written and verified\n"), std::string::npos) << said;
    const BusState state = readState(folder / "run.state");
    EXPECT_EQ(state.images, (std::vector<std::string>{hex(target), hex(target)}));
    const auto json = nlohmann::json::parse(output("run"));
    EXPECT_EQ(json["stopped_by"], "SIGTERM");
    EXPECT_EQ(json["exit_code"], 0);
    ASSERT_EQ(json["readers"].size(), 2u);
    EXPECT_EQ(json["readers"][0]["state"], "verified");
    EXPECT_EQ(json["readers"][1]["state"], "verified");
}

// A second SIGINT ends the run at once, and still names the backup and the command that puts it
// back.
TEST_F(StopProcess, ASecondInterruptStopsAtOnceAndNamesTheBackup) {
    const auto run = veltranectl("run", {"--json", "write", targetFile()}, WriteExchange);
    PauseRelease paused((folder / "release").string(), *run);
    ASSERT_TRUE(paused.reached()) << run->restOfErrors();

    run->signal(SIGINT);
    ASSERT_NE(run->nextErrorLine(), "");
    run->signal(SIGINT);

    EXPECT_EQ(run->wait(), 5);
    const auto kept = backups("run");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(readFile(kept[0]),
              std::string(config::DefaultConfig.begin(), config::DefaultConfig.end()));
    const std::string line =
        reader +
        " (serial \"SN-1\"): NOT RESTORED, left in a partial or unknown state (the write "
        "was stopped by a second interrupt); its backup is " +
        kept[0].string() + "; to put it back: veltranectl --device " + reader + " write --raw " +
        kept[0].string();
    EXPECT_EQ(run->restOfErrors(), "veltranectl: " + line + "\n");
    EXPECT_EQ(nlohmann::json::parse(output("run")),
              (nlohmann::json{{"exit_code", 5}, {"error", line}}));
}

// With several readers being written, a second SIGINT names each reader on stderr, and stdout
// still holds one JSON document.
TEST_F(StopProcess, ASecondInterruptDuringSeveralWritesPrintsOneDocument) {
    const auto run = veltranectl("run", {"--json", "write", "--all", targetFile()}, BothWriting,
                                 secondReaderPausing());
    PauseRelease paused((folder / "release").string(), *run);
    ASSERT_TRUE(paused.reached()) << run->restOfErrors();

    run->signal(SIGINT);
    ASSERT_NE(run->nextErrorLine(), "");
    run->signal(SIGINT);

    EXPECT_EQ(run->wait(), 5);
    const std::string said = run->restOfErrors();
    for (const std::string serial : {"SN-1", "SN-2"}) {
        EXPECT_NE(said.find(" (serial \"" + serial + "\"): NOT RESTORED"), std::string::npos)
            << said;
    }
    const auto json = nlohmann::json::parse(output("run"));
    EXPECT_EQ(json["exit_code"], 5);
    EXPECT_NE(said.find(json["error"].get<std::string>()), std::string::npos) << said;
}

// Before the erase a stop ends the run at once: the reader is as it was, and no backup or
// temporary file is left half-made.
TEST_F(StopProcess, BeforeTheEraseTheRunEndsAtOnceLeavingNothing) {
    const auto run = veltranectl("run", {"write", targetFile()}, 31);
    PauseRelease paused((folder / "release").string(), *run);
    ASSERT_TRUE(paused.reached()) << run->restOfErrors();

    run->signal(SIGTERM);

    EXPECT_EQ(run->wait(), -1);
    EXPECT_EQ(run->endingSignal(), SIGTERM);
    EXPECT_EQ(run->restOfErrors(), "");
    EXPECT_TRUE(backups("run").empty());
}

// read -o makes nothing beside the file while it reads the reader: there is neither a
// temporary file that a stop could leave behind, nor one that anyone who may write to the folder
// could swap for a link meanwhile.
TEST_F(StopProcess, ReadMakesNothingBesideItsFileUntilTheContentIsReady) {
    std::ofstream(folder / "victim") << "victim";
    std::ofstream(folder / "saved.toml") << "kept";
    for (const bool stopped : {true, false}) {
        const std::vector<std::string> before = namesIn(folder);
        const auto run = veltranectl(stopped ? "stopped" : "swapped",
                                     {"read", "-o", (folder / "saved.toml").string()}, 31);
        PauseRelease paused((folder / "release").string(), *run);
        ASSERT_TRUE(paused.reached()) << run->restOfErrors();

        // Whatever the run made beside the file is swapped for a link to another file.
        std::vector<std::string> during = namesIn(folder);
        for (const std::string& name : during) {
            if (name.rfind(".saved.toml.", 0) == 0) {
                fs::remove(folder / name);
                fs::create_symlink("victim", folder / name);
            }
        }
        // Neither the test's FIFO nor the simulated reader's folder of device files is the run's.
        std::erase_if(during, [](const std::string& name) {
            return name == "release" || name.rfind("simreader-", 0) == 0;
        });
        std::vector<std::string> made;
        std::ranges::set_difference(during, before, std::back_inserter(made));
        const std::string name = stopped ? "stopped" : "swapped";
        EXPECT_EQ(made, (std::vector<std::string>{name + ".out", name + ".toml"}));

        if (stopped) {
            run->signal(SIGTERM);
            EXPECT_EQ(run->wait(), -1);
            EXPECT_EQ(readFile(folder / "saved.toml"), "kept");
        } else {
            paused.release();
            EXPECT_EQ(run->wait(), 0) << run->restOfErrors();
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / "saved.toml")));
            const std::string saved = readFile(folder / "saved.toml");
            EXPECT_EQ(saved.rfind("# Read from " + reader, 0), 0u) << saved;
            EXPECT_NE(saved.find("\nformat = \"veltrane-profile\"\n"), std::string::npos);
        }
        EXPECT_EQ(readFile(folder / "victim"), "victim");
        fs::remove(folder / "release");
    }
    for (const std::string& name : namesIn(folder)) {
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
}

// A closed pipe on stdout does not end the run: the reader is written, and stderr says the
// report was lost.
TEST_F(StopProcess, AClosedPipeOnStdoutIsNoStop) {
    const fs::path pipe = folder / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // Open for reading while the run opens it, then closed before anything is written to it.
    const int reading = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reading, 0);
    const auto run = veltranectl("piped", {"write", targetFile()}, std::nullopt, "", pipe.string());
    close(reading);

    EXPECT_EQ(run->wait(), 0);
    EXPECT_EQ(run->restOfErrors(),
              "veltranectl: the report could not be printed: cannot write to stdout\n");
    EXPECT_EQ(readState(folder / "piped.state").image, hex(target));
}

} // namespace
