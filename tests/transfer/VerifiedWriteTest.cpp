/*
 * Drives writeVerified against a fake reader that keeps an image and fails chosen commands, and
 * checks the order of commands, waits, reconnects and attempt events in one shared trace. As the
 * expectations show, an attempt erases, writes all 32 blocks and reads them back to compare. When
 * it fails, a retry follows a reconnect, and when the retry fails too, a restore sends the current
 * image back. When both erases failed, reads check whether the reader still holds that image.
 * Faults are keyed by attempt and step, and a count of sent commands shows that nothing goes out
 * after an attempt stops.
 */
#include "transfer/VerifiedWrite.h"

#include "tests/support/ReaderPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace transfer {

// Indexed by the AttemptKind value, so the order must follow that enum; both PrintTo and the
// Recorder's trace lines use it.
const char* kindName(AttemptKind kind) {
    static const char* const kinds[] = {"write", "retry", "restore"};
    return kinds[static_cast<int>(kind)];
}

// Prints, e.g., "retry stopped at 'w' block 5: Refused"; an erase has no block, and a failure
// without a result is a read-back that did not match, printed as "differs".
void PrintTo(const WriteAttempt& attempt, std::ostream* out) {
    *out << kindName(attempt.kind);
    if (!attempt.failure) {
        *out << " verified";
        return;
    }
    *out << " stopped at " << testing::PrintToString(attempt.failure->command) << " block "
         << (attempt.failure->block ? std::to_string(*attempt.failure->block) : "none") << ": "
         << (attempt.failure->result ? testing::PrintToString(*attempt.failure->result)
                                     : "differs");
}

// Indexed by the WriteState value, so the order must follow that enum.
void PrintTo(WriteState state, std::ostream* out) {
    static const char* const names[] = {"Verified", "UpToDate", "Restored", "NotRestored",
                                        "Unchanged"};
    *out << names[static_cast<int>(state)];
}

} // namespace transfer

namespace {

using reader::Command;
using reader::CommandResult;
using transfer::AttemptFailure;
using transfer::AttemptKind;
using transfer::WriteAttempt;
using transfer::WriteState;
using Image = config::ConfigParameter;
using Trace = std::vector<std::string>;

// Current and Target differ by 128 at every byte. Byte 200 is 200 in one and 72 (328 wrapped) in
// the other, so any block left unwritten or restored wrongly shows.
Image patternImage(unsigned offset) {
    Image image{};
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<std::uint8_t>(i % 251 + offset);
    }
    return image;
}

// The reader starts out holding Current, and run writes Target unless it is given other images.
const Image Current = patternImage(0);
const Image Target = patternImage(128);

// A command by its attempt (from 0) and its step in that attempt: the erase, 32 writes, 32
// reads.
using Step = std::pair<std::size_t, std::size_t>;
// One erase, 32 writes and 32 reads.
constexpr std::size_t PerAttempt = 65;
constexpr Step eraseOf(std::size_t attempt) {
    return {attempt, 0};
}
constexpr Step writeOf(std::size_t attempt, std::size_t block) {
    return {attempt, 1 + block};
}
// The erase is step 0, writes take steps 1 to 32 and reads start at 33, so block 7's read in the
// first attempt is {0, 40}.
constexpr Step readOf(std::size_t attempt, std::size_t block) {
    return {attempt, 33 + block};
}

// A reader that keeps an image. Each attempt begins with its erase. A command gets its step's
// result (Ok when none is given); from the goneFrom-th command of the write on, every one is
// NotSent. A command in `carriedOut` is carried out whatever its result says, as by a reader
// that acted on a command whose send or reply failed. A read in `corrupt` answers with its first
// byte flipped; a stuck byte keeps the current image's value whatever is written.
struct FakeReader final : reader::BlockCommands {
    explicit FakeReader(Trace& trace)
        : trace(trace) {}

    Trace& trace;
    Image image = Current;
    std::map<Step, CommandResult> results;
    std::set<Step> corrupt;
    std::set<Step> carriedOut;
    // Counted by sent over the whole run, not per attempt. goneFrom 1 lets the first erase through
    // and answers NotSent to every later command, whatever results holds.
    std::optional<std::size_t> goneFrom;
    std::optional<std::size_t> stuck; // offset
    // Every command the fake was asked for, NotSent ones included; the fault test compares it with
    // the commands the attempts should have sent.
    std::size_t sent = 0;
    // attempts counts the erases, so it numbers the running attempt from 1, and step is the next
    // step within it.
    std::size_t attempts = 0;
    std::size_t step = 0;

    // An erase that was accepted, or whose step is in carriedOut, leaves every byte at 0xFF, and
    // then the stuck byte is put back.
    CommandResult erase(std::uint16_t address) override {
        const auto [at, result] = answer("erase", address);
        if (result == CommandResult::Ok || carriedOut.contains(at)) {
            image.fill(0xFF);
            hold();
        }
        return result;
    }

    // Only an accepted write changes the image.
    CommandResult writeBlock(std::uint16_t address, reader::BlockData data) override {
        const auto [at, result] = answer("write", address);
        if (result == CommandResult::Ok) {
            std::ranges::copy(data, image.begin() + address);
            hold();
        }
        return result;
    }

    // A refusal still fills the buffer. A corrupt read's flip is applied to whatever the buffer
    // holds, whatever the result.
    CommandResult readBlock(std::uint16_t address, reader::BlockBuffer data) override {
        const auto [at, result] = answer("read", address);
        if (result == CommandResult::Ok || result == CommandResult::Refused) {
            std::copy_n(image.begin() + address, config::BlockSize, data.begin());
        }
        if (corrupt.contains(at)) {
            data[0] ^= 0xFF;
        }
        return result;
    }

private:
    // Each erase starts a new attempt and resets the step, so the keys of results, corrupt and
    // carriedOut count from 0 within every attempt. The goneFrom check comes before the plan, so a
    // gone reader overrides any planned result.
    std::pair<Step, CommandResult> answer(const std::string& command, std::uint16_t address) {
        trace.push_back(command + " " + std::to_string(address));
        if (command == "erase") {
            ++attempts;
            step = 0;
        }
        const Step at{attempts - 1, step++};
        if (const std::size_t n = sent++; goneFrom && n >= *goneFrom) {
            return {at, CommandResult::NotSent};
        }
        const auto found = results.find(at);
        return {at, found != results.end() ? found->second : CommandResult::Ok};
    }

    // Runs after every change to the image, so a stuck byte never takes the value written. Offset
    // 0x40 lies in block 4, which is why block 4's read-back differs in the stuck cases.
    void hold() {
        if (stuck) {
            image[*stuck] = Current[*stuck];
        }
    }
};

// Records the events, the pacer's calls and the reconnects into one trace.
class Recorder final : public transfer::WriteObserver, public transfer::Pacer {
public:
    explicit Recorder(Trace& trace)
        : trace_(trace) {}

    void attemptStarted(AttemptKind kind) override {
        trace_.push_back(std::string("attempt ") + transfer::kindName(kind));
    }
    void attemptFinished(const WriteAttempt& attempt) override {
        trace_.push_back("finished " + testing::PrintToString(attempt));
    }
    void started(transfer::TransferKind kind) override {
        trace_.push_back(kind == transfer::TransferKind::Download ? "download" : "load");
    }
    // Steps, transfer ends and exchange ends stay out of the trace, so it holds only attempts,
    // transfers, waits, reconnects and commands.
    void stepDone(std::size_t) override {}
    void finished(transfer::TransferKind, const transfer::TransferOutcome&) override {}
    void exchangeEnded() override {}
    void waitBeforeBlock() override { trace_.push_back("wait"); }

private:
    Trace& trace_;
};

struct Bench {
    // Declared first, so it exists before reader and recorder bind their references to it.
    Trace trace;
    FakeReader reader{trace};
    Recorder recorder{trace};
    int reconnects = 0;

    transfer::VerifiedWriteOutcome run(const Image& current = Current,
                                       const Image& target = Target) {
        // The reconnect callback counts each reconnect and puts it in the trace, so its place
        // among the commands can be checked.
        return transfer::writeVerified(
            current, target, reader,
            [this] {
                ++reconnects;
                trace.push_back("reconnect");
            },
            recorder, recorder);
    }
};

constexpr auto Write = AttemptKind::Write;
constexpr auto Retry = AttemptKind::Retry;
constexpr auto Restore = AttemptKind::Restore;
constexpr auto NotSent = CommandResult::NotSent;
constexpr auto ReplyNotRead = CommandResult::ReplyNotRead;
constexpr auto Refused = CommandResult::Refused;
// An attempt failure with no command result is a read-back that did not match.
constexpr std::nullopt_t Differs = std::nullopt;

WriteAttempt verified(AttemptKind kind) {
    return {kind, std::nullopt};
}

WriteAttempt stopped(AttemptKind kind, Command command, std::optional<std::size_t> block,
                     std::optional<CommandResult> result) {
    return {kind, AttemptFailure{command, block, result}};
}

// Equal images bring no wait, command, attempt or reconnect.
TEST(VerifiedWrite, TheImageAlreadyThereSendsNothing) {
    Bench bench;

    EXPECT_EQ(bench.run(Current, Current),
              (transfer::VerifiedWriteOutcome{WriteState::UpToDate, {}}));

    EXPECT_TRUE(bench.trace.empty());
    EXPECT_EQ(bench.reconnects, 0);
}

TEST(VerifiedWrite, WritesReadsEveryBlockBackAndComparesIt) {
    Bench bench;

    const auto outcome = bench.run();

    EXPECT_EQ(outcome.state, WriteState::Verified);
    EXPECT_EQ(outcome.attempts, std::vector{verified(Write)});
    EXPECT_EQ(bench.reader.image, Target);
    // A wait comes before the attempt starts. The erase gets no wait of its own, but each write
    // and each read does.
    Trace expected{"wait", "attempt write", "download", "erase 0"};
    for (std::size_t k = 0; k < 32; ++k) {
        expected.insert(expected.end(), {"wait", "write " + std::to_string(16 * k)});
    }
    expected.push_back("load");
    for (std::size_t k = 0; k < 32; ++k) {
        expected.insert(expected.end(), {"wait", "read " + std::to_string(16 * k)});
    }
    expected.push_back("finished write verified");
    EXPECT_EQ(bench.trace, expected);
}

TEST(VerifiedWrite, AFailedAttemptReconnectsAndWaitsBeforeTheNextErase) {
    Bench bench;
    // The first attempt's sixth write is refused.
    bench.reader.results[writeOf(0, 5)] = Refused;

    ASSERT_EQ(bench.run().state, WriteState::Verified);

    const auto failed =
        std::ranges::find(bench.trace, "finished write stopped at 'w' block 5: Refused");
    ASSERT_NE(failed, bench.trace.end());
    // After the failed attempt come the reconnect, then the wait, then a retry that starts over
    // with its erase.
    EXPECT_EQ(Trace(failed + 1, failed + 6),
              (Trace{"reconnect", "wait", "attempt retry", "download", "erase 0"}));
}

// The commands an attempt sent, up to the one it stopped at.
std::size_t commandsOf(const WriteAttempt& attempt) {
    // The comparison follows the whole load, so an attempt stopped by a mismatch sent all 65
    // commands, as a verified one did.
    if (!attempt.failure || attempt.failure->differs()) {
        return PerAttempt;
    }
    switch (attempt.failure->command) {
    case Command::Erase:
        return 1;
    case Command::Write:
        // The erase plus writes 0 to b, so block 5 gives 7.
        return 2 + *attempt.failure->block;
    case Command::Read:
        // The erase, 32 writes and reads 0 to b, so block 31 gives 65.
        return 34 + *attempt.failure->block;
    }
    return 0;
}

struct FaultCase {
    const char* name;
    // Sets up the reader's plan before the run.
    void (*faults)(FakeReader&);
    WriteState state;
    std::vector<WriteAttempt> attempts;
    int reconnects;
    std::optional<Image> end;   // what the reader holds; none when it is left partial
    // After both erases fail, the reader is read to see whether it changed. If 32 reads find
    // Current, the state is Unchanged. If they find the image erased, or if the first read is not
    // sent (1 read), a restore follows.
    std::size_t checkReads = 0; // the reads that looked at it after both erases failed
};

void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.name;
}

class Faults : public testing::TestWithParam<FaultCase> {};

TEST_P(Faults, EndInTheStateTheAttemptsLeft) {
    const FaultCase& c = GetParam();
    Bench bench;
    c.faults(bench.reader);

    const auto outcome = bench.run();

    EXPECT_EQ(outcome.state, c.state);
    EXPECT_EQ(outcome.attempts, c.attempts);
    // One reconnect comes before each attempt after the first and before the check reads, so a
    // retry, the check reads and a restore make 3.
    EXPECT_EQ(bench.reconnects, c.reconnects);
    // Nothing is sent after the command an attempt stopped at.
    std::size_t sent = c.checkReads;
    for (const WriteAttempt& attempt : c.attempts) {
        sent += commandsOf(attempt);
    }
    EXPECT_EQ(bench.reader.sent, sent);
    if (c.end) {
        EXPECT_EQ(bench.reader.image, *c.end);
    } else {
        // A partial image, such as one erased and never written back, must match neither.
        EXPECT_NE(bench.reader.image, Current);
        EXPECT_NE(bench.reader.image, Target);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    VerifiedWrite, Faults,
    testing::Values(
        FaultCase{"EraseRefusedThenRetried",
                  [](FakeReader& r) { r.results[eraseOf(0)] = Refused; },
                  WriteState::Verified, {stopped(Write, Command::Erase, std::nullopt, Refused), verified(Retry)}, 1, Target},
        FaultCase{"WriteBlockReplyLostThenRetried",
                  [](FakeReader& r) { r.results[writeOf(0, 5)] = ReplyNotRead; },
                  WriteState::Verified, {stopped(Write, Command::Write, 5, ReplyNotRead), verified(Retry)}, 1, Target},
        FaultCase{"ReadBackBlockDiffersThenRetried",
                  [](FakeReader& r) { r.corrupt.insert(readOf(0, 7)); },
                  WriteState::Verified, {stopped(Write, Command::Read, 7, Differs), verified(Retry)}, 1, Target},
        FaultCase{"ReadBackBlockNotSentThenRetried",
                  [](FakeReader& r) { r.results[readOf(0, 31)] = NotSent; },
                  WriteState::Verified, {stopped(Write, Command::Read, 31, NotSent), verified(Retry)}, 1, Target},
        FaultCase{"FirstEraseNotSentThenRetried",
                  [](FakeReader& r) { r.results[eraseOf(0)] = NotSent; },
                  WriteState::Verified, {stopped(Write, Command::Erase, std::nullopt, NotSent), verified(Retry)}, 1, Target},
        FaultCase{"WriteFailsTwiceThenRestored",
                  [](FakeReader& r) { r.results[writeOf(0, 5)] = Refused; r.results[writeOf(1, 9)] = NotSent; },
                  WriteState::Restored, {stopped(Write, Command::Write, 5, Refused), stopped(Retry, Command::Write, 9, NotSent), verified(Restore)}, 2, Current},
        FaultCase{"StuckByteNeverHoldsTheTargetAndIsRestored",
                  [](FakeReader& r) { r.stuck = 0x40; },
                  WriteState::Restored, {stopped(Write, Command::Read, 4, Differs), stopped(Retry, Command::Read, 4, Differs), verified(Restore)}, 2, Current},
        FaultCase{"RetryFailsAtItsEraseThenRestored",
                  [](FakeReader& r) { r.results[writeOf(0, 0)] = Refused; r.results[eraseOf(1)] = ReplyNotRead; },
                  WriteState::Restored, {stopped(Write, Command::Write, 0, Refused), stopped(Retry, Command::Erase, std::nullopt, ReplyNotRead), verified(Restore)}, 2, Current},
        FaultCase{"GoneAfterTheEraseIsNotRestored",
                  [](FakeReader& r) { r.goneFrom = 1; },
                  WriteState::NotRestored, {stopped(Write, Command::Write, 0, NotSent), stopped(Retry, Command::Erase, std::nullopt, NotSent), stopped(Restore, Command::Erase, std::nullopt, NotSent)}, 2, std::nullopt},
        FaultCase{"RestoreFailingIsNotRestored",
                  [](FakeReader& r) { r.results[writeOf(0, 5)] = Refused; r.results[writeOf(1, 5)] = Refused; r.results[writeOf(2, 2)] = Refused; },
                  WriteState::NotRestored, {stopped(Write, Command::Write, 5, Refused), stopped(Retry, Command::Write, 5, Refused), stopped(Restore, Command::Write, 2, Refused)}, 2, std::nullopt},
        FaultCase{"RestoreReadBackDiffersIsNotRestored",
                  [](FakeReader& r) { r.stuck = 0x40; r.corrupt.insert(readOf(2, 20)); },
                  WriteState::NotRestored, {stopped(Write, Command::Read, 4, Differs), stopped(Retry, Command::Read, 4, Differs), stopped(Restore, Command::Read, 20, Differs)}, 2, Current},
        FaultCase{"ErasesRefusedAndReadBackUnchanged",
                  [](FakeReader& r) { r.results[eraseOf(0)] = Refused; r.results[eraseOf(1)] = Refused; },
                  WriteState::Unchanged, {stopped(Write, Command::Erase, std::nullopt, Refused), stopped(Retry, Command::Erase, std::nullopt, Refused)}, 2, Current, 32},
        FaultCase{"ErasesNotSentAndReadBackUnchanged",
                  [](FakeReader& r) { r.results[eraseOf(0)] = NotSent; r.results[eraseOf(1)] = NotSent; },
                  WriteState::Unchanged, {stopped(Write, Command::Erase, std::nullopt, NotSent), stopped(Retry, Command::Erase, std::nullopt, NotSent)}, 2, Current, 32},
        FaultCase{"AnEraseNotSentButCarriedOutIsRestored",
                  [](FakeReader& r) { r.results[eraseOf(0)] = NotSent; r.carriedOut.insert(eraseOf(0)); r.results[eraseOf(1)] = NotSent; },
                  WriteState::Restored, {stopped(Write, Command::Erase, std::nullopt, NotSent), stopped(Retry, Command::Erase, std::nullopt, NotSent), verified(Restore)}, 3, Current, 32},
        FaultCase{"GoneBeforeAnyEraseIsNotRestored",
                  [](FakeReader& r) { r.goneFrom = 0; },
                  WriteState::NotRestored, {stopped(Write, Command::Erase, std::nullopt, NotSent), stopped(Retry, Command::Erase, std::nullopt, NotSent), stopped(Restore, Command::Erase, std::nullopt, NotSent)}, 3, Current, 1}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });
// clang-format on

} // namespace
