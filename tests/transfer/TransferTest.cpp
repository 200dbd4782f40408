#include "transfer/Transfer.h"

#include "tests/support/ReaderPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace transfer {

void PrintTo(const TransferOutcome& outcome, std::ostream* out) {
    if (outcome.succeeded()) {
        *out << "success";
        return;
    }
    const TransferFailure& failure = *outcome.failure;
    *out << testing::PrintToString(failure.command) << " at block "
         << (failure.block ? std::to_string(*failure.block) : "none") << ": "
         << testing::PrintToString(failure.result);
}

} // namespace transfer

namespace {

using reader::Command;
using reader::CommandResult;
using transfer::TransferFailure;
using transfer::TransferKind;
using transfer::TransferOutcome;
using Trace = std::vector<std::string>;

std::string finished(const TransferOutcome& outcome) {
    return "finished " + testing::PrintToString(outcome);
}

// Every block differs from every other and from the same block of the other image, so a block
// sent to the wrong address, or not sent, shows.
config::ConfigParameter patternImage(unsigned offset) {
    config::ConfigParameter image{};
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<std::uint8_t>(i % 251 + offset);
    }
    return image;
}

const config::ConfigParameter WindowImage = patternImage(0);
const config::ConfigParameter ReaderImage = patternImage(128);

// The first `blocks` blocks of head, then the rest of tail.
config::ConfigParameter spliced(const config::ConfigParameter& head, std::size_t blocks,
                                const config::ConfigParameter& tail) {
    config::ConfigParameter image = tail;
    std::copy_n(head.begin(), blocks * config::BlockSize, image.begin());
    return image;
}

// Records the observer's events and the pacer's calls into one trace.
class Recorder final : public transfer::TransferObserver, public transfer::Pacer {
public:
    explicit Recorder(Trace& trace)
        : trace_(trace) {}

    void started(TransferKind kind) override {
        trace_.push_back(kind == TransferKind::Download ? "started download" : "started load");
    }
    void stepDone(std::size_t done) override { trace_.push_back("step " + std::to_string(done)); }
    void finished(TransferKind, const TransferOutcome& outcome) override {
        trace_.push_back(::finished(outcome));
    }
    void exchangeEnded() override { trace_.push_back("ended"); }
    void waitBeforeBlock() override { trace_.push_back("wait"); }

private:
    Trace& trace_;
};

// A reader keeping an image. Command n (counting from 0 over the reader's life) gets results[n],
// or `otherwise` past the end of the plan. Commands go to `commands` and to the shared trace,
// which shows their order against the events of the observer and the pacer.
struct FakeReader final : reader::BlockCommands {
    explicit FakeReader(Trace& trace)
        : trace(trace) {}

    Trace& trace;
    config::ConfigParameter image = ReaderImage;
    std::vector<CommandResult> results;
    CommandResult otherwise = CommandResult::Ok;
    Trace commands;

    CommandResult erase(std::uint16_t address) override { return answer("erase", address); }

    CommandResult writeBlock(std::uint16_t address, reader::BlockData data) override {
        const CommandResult result = answer("write", address);
        // A block the reader did not accept is not kept.
        if (result == CommandResult::Ok) {
            std::ranges::copy(data, image.begin() + address);
        }
        return result;
    }

    // As the reader layer does: a refusal still brings the reply's bytes, a failed exchange none.
    CommandResult readBlock(std::uint16_t address, reader::BlockBuffer data) override {
        const CommandResult result = answer("read", address);
        if (result == CommandResult::Ok || result == CommandResult::Refused) {
            std::copy_n(image.begin() + address, config::BlockSize, data.begin());
        }
        return result;
    }

private:
    CommandResult answer(const std::string& command, std::uint16_t address) {
        const std::string entry = command + " " + std::to_string(address);
        commands.push_back(entry);
        trace.push_back(entry);
        const std::size_t n = answered_++;
        return n < results.size() ? results[n] : otherwise;
    }

    std::size_t answered_ = 0;
};

struct Bench {
    Trace trace;
    Recorder recorder{trace};
    FakeReader reader{trace};
    config::ConfigParameter window = WindowImage;

    TransferOutcome run(TransferKind kind) {
        return kind == TransferKind::Download
                   ? transfer::downloadImage(window, reader, recorder, recorder)
                   : transfer::loadImage(window, reader, recorder, recorder);
    }
};

TEST(Download, ErasesThenWritesEveryBlockAfterAWait) {
    Bench bench;

    ASSERT_EQ(bench.run(TransferKind::Download), TransferOutcome{});

    // No wait before the erase; the pacer hears of every exchange before the step is reported.
    Trace expected{"started download", "erase 0", "ended", "step 1"};
    for (std::size_t k = 0; k < 32; ++k) {
        expected.insert(expected.end(), {"wait", "write " + std::to_string(16 * k), "ended",
                                         "step " + std::to_string(k + 2)});
    }
    expected.push_back(finished({}));
    EXPECT_EQ(bench.trace, expected);
    EXPECT_EQ(bench.reader.image, WindowImage);
    EXPECT_EQ(transfer::transferSteps(TransferKind::Download), 33u);
}

TEST(Load, ReadsEveryBlockAfterAWait) {
    Bench bench;

    ASSERT_EQ(bench.run(TransferKind::Load), TransferOutcome{});

    Trace expected{"started load"};
    for (std::size_t k = 0; k < 32; ++k) {
        expected.insert(expected.end(), {"wait", "read " + std::to_string(16 * k), "ended",
                                         "step " + std::to_string(k + 1)});
    }
    expected.push_back(finished({}));
    EXPECT_EQ(bench.trace, expected);
    EXPECT_EQ(bench.window, ReaderImage);
    EXPECT_EQ(transfer::transferSteps(TransferKind::Load), 32u);
}

struct FailureCase {
    const char* name;
    TransferKind kind;
    std::size_t failingCommand; // counts from 0; a download's erase is command 0
    CommandResult result;       // what the failing command and every later one return
    TransferFailure failure;    // what the outcome reports
    std::string lastCommand;
    std::size_t steps;
    std::size_t movedBlocks; // blocks of the source that reached the destination
};

void PrintTo(const FailureCase& failure, std::ostream* out) {
    *out << failure.name;
}

class Failure : public testing::TestWithParam<FailureCase> {};

TEST_P(Failure, StopsAtTheFailingCommandAndReportsIt) {
    const FailureCase& failure = GetParam();
    Bench bench;
    bench.reader.results.assign(failure.failingCommand, CommandResult::Ok);
    bench.reader.otherwise = failure.result;

    const TransferOutcome outcome = bench.run(failure.kind);

    EXPECT_EQ(outcome, TransferOutcome{failure.failure});
    const bool download = failure.kind == TransferKind::Download;
    ASSERT_GE(bench.trace.size(), 4u);
    EXPECT_EQ(bench.trace.front(), download ? "started download" : "started load");
    EXPECT_EQ(Trace(bench.trace.end() - 3, bench.trace.end()),
              (Trace{failure.lastCommand, "ended", finished(outcome)}));
    EXPECT_EQ(bench.reader.commands.size(), failure.failingCommand + 1);
    EXPECT_EQ(
        static_cast<std::size_t>(std::ranges::count_if(
            bench.trace, [](const std::string& event) { return event.starts_with("step "); })),
        failure.steps);
    // One wait before each block command sent; none before the erase.
    const std::size_t blockCommands = failure.failingCommand + (download ? 0 : 1);
    EXPECT_EQ(static_cast<std::size_t>(std::ranges::count(bench.trace, "wait")), blockCommands);
    EXPECT_EQ(std::ranges::count(bench.trace, "ended"),
              static_cast<long>(failure.failingCommand + 1));

    if (download) {
        EXPECT_EQ(bench.reader.image, spliced(WindowImage, failure.movedBlocks, ReaderImage));
    } else {
        EXPECT_EQ(bench.window, spliced(ReaderImage, failure.movedBlocks, WindowImage));
    }
}

constexpr auto Download = TransferKind::Download;
constexpr auto Load = TransferKind::Load;
constexpr auto NotSent = CommandResult::NotSent;
constexpr auto ReplyNotRead = CommandResult::ReplyNotRead;
constexpr auto Refused = CommandResult::Refused;
constexpr auto Erase = Command::Erase;
constexpr auto Write = Command::Write;
constexpr auto Read = Command::Read;
constexpr std::nullopt_t NoBlock = std::nullopt;

// NotSent from the first command on is no reader at all.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Transfers, Failure,
    testing::Values(
        FailureCase{"DownloadNoReader", Download, 0, NotSent, {Erase, NoBlock, NotSent}, "erase 0", 0, 0},
        FailureCase{"DownloadEraseReplyLost", Download, 0, ReplyNotRead, {Erase, NoBlock, ReplyNotRead}, "erase 0", 0, 0},
        FailureCase{"DownloadEraseRefused", Download, 0, Refused, {Erase, NoBlock, Refused}, "erase 0", 0, 0},
        FailureCase{"DownloadBlock5NotSent", Download, 6, NotSent, {Write, 5, NotSent}, "write 80", 6, 5},
        FailureCase{"DownloadBlock5ReplyLost", Download, 6, ReplyNotRead, {Write, 5, ReplyNotRead}, "write 80", 6, 5},
        FailureCase{"DownloadBlock5Refused", Download, 6, Refused, {Write, 5, Refused}, "write 80", 6, 5},
        FailureCase{"DownloadLastBlockRefused", Download, 32, Refused, {Write, 31, Refused}, "write 496", 32, 31},
        FailureCase{"LoadNoReader", Load, 0, NotSent, {Read, 0, NotSent}, "read 0", 0, 0},
        FailureCase{"LoadBlock0Refused", Load, 0, Refused, {Read, 0, Refused}, "read 0", 0, 1},
        FailureCase{"LoadBlock5NotSent", Load, 5, NotSent, {Read, 5, NotSent}, "read 80", 5, 5},
        FailureCase{"LoadBlock5ReplyLost", Load, 5, ReplyNotRead, {Read, 5, ReplyNotRead}, "read 80", 5, 5},
        FailureCase{"LoadBlock5Refused", Load, 5, Refused, {Read, 5, Refused}, "read 80", 5, 6},
        // Every byte arrived, but a refused last block is still a failed load.
        FailureCase{"LoadLastBlockRefused", Load, 31, Refused, {Read, 31, Refused}, "read 496", 31, 32}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST(Download, AfterAFailedDownloadTheNextStartsAgainWithTheErase) {
    Bench bench;
    // The erase and blocks 0..4 pass, block 5 not.
    bench.reader.results.assign(6, CommandResult::Ok);
    bench.reader.results.push_back(CommandResult::Refused);
    ASSERT_FALSE(bench.run(Download).succeeded());
    bench.reader.commands.clear();

    ASSERT_TRUE(bench.run(Download).succeeded());

    Trace expected{"erase 0"};
    for (std::size_t k = 0; k < 32; ++k) {
        expected.push_back("write " + std::to_string(16 * k));
    }
    EXPECT_EQ(bench.reader.commands, expected);
    EXPECT_EQ(bench.reader.image, WindowImage);
}

TEST(Transfers, EachStartsAndFinishesOnceAndCountsItsOwnSteps) {
    Bench bench;
    // A full download takes 33 commands; the load after it fails at its block 5.
    bench.reader.results.assign(33 + 5, CommandResult::Ok);
    bench.reader.results.push_back(CommandResult::Refused);

    EXPECT_TRUE(bench.run(Download).succeeded());
    EXPECT_FALSE(bench.run(Load).succeeded());
    EXPECT_TRUE(bench.run(Download).succeeded());

    Trace framing;
    std::ranges::copy_if(bench.trace, std::back_inserter(framing), [](const std::string& event) {
        return event.starts_with("started ") || event.starts_with("finished ") ||
               event == "step 1" || event == "step 33";
    });
    const std::string failedLoad = finished({TransferFailure{Read, 5, Refused}});
    // clang-format off
    EXPECT_EQ(framing, (Trace{"started download", "step 1", "step 33", finished({}),
                              "started load",     "step 1",            failedLoad,
                              "started download", "step 1", "step 33", finished({})}));
    // clang-format on
}

} // namespace
