// The reader lock between processes: veltranectl against another holder of the lock
// (lock_holder), and against a second veltranectl that a test holds in the middle of its write
// (the simulated reader's pause). Each veltranectl has a simulated bus of its own, from a bus
// file, and leaves its state in a file of its own; their reader's path is one file in the test's
// folder, the node that the locks meet at, whatever each process's environment.

#include "tests/cli/ProcessRun.h"
#include "tests/profile/ProfileImages.h"
#include "tests/support/LockHolder.h"

namespace {

namespace fs = std::filesystem;

class LockProcess : public ProcessRun {
protected:
    void SetUp() override {
        std::ofstream(folder / "target.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(target.data()), target.size());
    }

    const config::ConfigParameter target = randomImage(3);
};

// How a run under sudo, cron, a service or another session differs from the desktop's: none of
// it moves the lock.
// clang-format off
const std::vector<std::vector<std::string>> Environments = {
    {},
    {"XDG_RUNTIME_DIR", "HOME=/nonexistent"},
    {"XDG_RUNTIME_DIR=/nonexistent/run", "TMPDIR=/nonexistent/tmp"},
};
// clang-format on

// veltranectl says once that it waits for a reader that another program holds, and writes it
// once that program lets go.
TEST_F(LockProcess, WaitsForTheHolderToLetGoThenWrites) {
    for (const std::vector<std::string>& variables : Environments) {
        SCOPED_TRACE(testing::PrintToString(variables));
        LockHolder holder(reader);
        ASSERT_EQ(holder.nextLine(), "held");

        const auto writer = veltranectl("writer", {"write", (folder / "target.bin").string()},
                                        std::nullopt, "", "", variables);
        EXPECT_EQ(writer->nextErrorLine(), "veltranectl: waiting for " + reader +
                                               " (serial \"SN-1\"), which another program is using "
                                               "(up to 10 s)");
        holder.letGo();

        EXPECT_EQ(writer->wait(), 0);
        EXPECT_EQ(writer->restOfErrors(), "");
        EXPECT_EQ(output("writer"), reader + " (serial \"SN-1\"): written and verified\n");
        const BusState state = readState(folder / "writer.state");
        EXPECT_EQ(state.commands, "r32 e1 w32 r32");
        EXPECT_EQ(state.image, hex(target));
    }
}

// A second veltranectl waits the whole 10 s for a reader that the first is writing, then gives
// up with exit 6, having opened nothing and sent nothing; the first is not disturbed.
TEST_F(LockProcess, ASecondRunGivesUpOnAReaderTheFirstIsWriting) {
    // The first is held in the middle of its write: after the erase and block 4.
    const auto first = veltranectl("first", {"write", (folder / "target.bin").string()}, 38);
    PauseRelease paused((folder / "release").string(), *first);
    ASSERT_TRUE(paused.reached()) << first->restOfErrors();

    // The second as sudo or cron runs it: no runtime folder, another home.
    const auto second = veltranectl("second", {"write", (folder / "target.bin").string()},
                                    std::nullopt, "", "", Environments[1]);
    EXPECT_EQ(second->nextErrorLine(), "veltranectl: waiting for " + reader +
                                           " (serial \"SN-1\"), which another program is using (up "
                                           "to 10 s)");
    EXPECT_EQ(second->wait(), 6);
    EXPECT_EQ(second->restOfErrors(),
              "veltranectl: " + reader +
                  " (serial \"SN-1\") is busy: another program is using it and did not let go "
                  "within 10 s; nothing was sent to it\n");
    EXPECT_EQ(output("second"), "");
    const BusState untouched = readState(folder / "second.state");
    EXPECT_EQ(untouched.sends, 0);
    EXPECT_EQ(untouched.opens, 0);
    EXPECT_EQ(untouched.image, hex(config::DefaultConfig));
    EXPECT_TRUE(fs::is_empty(folder / "second-state" / "veltrane" / "backups"));

    paused.release();
    EXPECT_EQ(first->wait(), 0) << first->restOfErrors();
    EXPECT_EQ(output("first"), reader + " (serial \"SN-1\"): written and verified\n");
    EXPECT_EQ(readState(folder / "first.state").image, hex(target));
}

} // namespace
