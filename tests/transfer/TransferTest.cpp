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
using transfer::TransferOutcome;
using Trace = std::vector<std::string>;

std::string logged(const std::string& line) {
    return "log \"" + line + "\"";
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

class RecordingView final : public transfer::TransferView {
public:
    explicit RecordingView(Trace& trace)
        : trace_(trace) {}

    void appendLog(const std::string& line) override { trace_.push_back(logged(line)); }
    void showProgress() override { trace_.push_back("show"); }
    void stepProgress() override { trace_.push_back("step"); }
    void hideProgress() override { trace_.push_back("hide"); }
    void pause(std::chrono::milliseconds duration) override {
        trace_.push_back("pause " + std::to_string(duration.count()) + "ms");
    }
    void imageLoaded() override { trace_.push_back("image loaded"); }

private:
    Trace& trace_;
};

// A reader keeping an image. Command n (counting from 0 over the reader's life) gets results[n],
// or `otherwise` past the end of the plan. Commands go to `commands` and to the shared trace,
// which shows their order against the view's events.
struct FakeReader final : transfer::BlockCommands {
    explicit FakeReader(Trace& trace)
        : trace(trace) {}

    Trace& trace;
    config::ConfigParameter image = ReaderImage;
    std::vector<CommandResult> results;
    CommandResult otherwise = CommandResult::Ok;
    Trace commands;

    CommandResult erase(std::uint16_t address) override { return answer("erase", address); }

    CommandResult writeBlock(std::uint16_t address,
                             std::span<const std::uint8_t, config::BlockSize> data) override {
        const CommandResult result = answer("write", address);
        // A block the reader did not accept is not kept.
        if (result == CommandResult::Ok) {
            std::ranges::copy(data, image.begin() + address);
        }
        return result;
    }

    // As the reader layer does: a refusal still brings the reply's bytes, a failed exchange none.
    CommandResult readBlock(std::uint16_t address,
                            std::span<std::uint8_t, config::BlockSize> data) override {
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

enum class Operation { Download, Load };

struct Bench {
    Trace trace;
    RecordingView view{trace};
    FakeReader reader{trace};
    config::ConfigParameter window = WindowImage;

    TransferOutcome run(Operation operation) {
        return operation == Operation::Download ? transfer::downloadImage(window, reader, view)
                                                : transfer::loadImage(window, reader, view);
    }
};

TEST(Download, ErasesThenWritesEveryBlockAfterAPause) {
    Bench bench;

    ASSERT_EQ(bench.run(Operation::Download), TransferOutcome{});

    Trace expected{"show", logged("==> Download ConfigParameter To Reader..."), "erase 0", "step"};
    for (std::size_t k = 0; k < 32; ++k) {
        expected.insert(expected.end(), {"pause 10ms", "write " + std::to_string(16 * k), "step"});
    }
    expected.insert(expected.end(), {logged("     OK!"), logged(""), "hide"});
    EXPECT_EQ(bench.trace, expected);
    EXPECT_EQ(bench.reader.image, WindowImage);
}

TEST(Load, ReadsEveryBlockAfterAPauseThenHandsOverTheImage) {
    Bench bench;

    ASSERT_EQ(bench.run(Operation::Load), TransferOutcome{});

    Trace expected{"show", logged("==>Load ConfigParameter From Reader...")};
    for (std::size_t k = 0; k < 32; ++k) {
        expected.insert(expected.end(), {"pause 10ms", "read " + std::to_string(16 * k), "step"});
    }
    expected.insert(expected.end(), {logged("     OK!"), "image loaded", logged(""), "hide"});
    EXPECT_EQ(bench.trace, expected);
    EXPECT_EQ(bench.window, ReaderImage);
}

struct FailureCase {
    const char* name;
    Operation operation;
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

TEST_P(Failure, StopsAtTheFailingCommandAndLogsOneErrorAfterAPause) {
    const FailureCase& failure = GetParam();
    Bench bench;
    bench.reader.results.assign(failure.failingCommand, CommandResult::Ok);
    bench.reader.otherwise = failure.result;

    EXPECT_EQ(bench.run(failure.operation), TransferOutcome{failure.failure});

    const std::string header = failure.operation == Operation::Download
                                   ? "==> Download ConfigParameter To Reader..."
                                   : "==>Load ConfigParameter From Reader...";
    ASSERT_GE(bench.trace.size(), 7u);
    EXPECT_EQ(Trace(bench.trace.begin(), bench.trace.begin() + 2), (Trace{"show", logged(header)}));
    EXPECT_EQ(
        Trace(bench.trace.end() - 5, bench.trace.end()),
        (Trace{failure.lastCommand, "pause 1000ms", logged("     Error!"), logged(""), "hide"}));
    EXPECT_EQ(bench.reader.commands.size(), failure.failingCommand + 1);
    EXPECT_EQ(static_cast<std::size_t>(std::ranges::count(bench.trace, "step")), failure.steps);
    EXPECT_EQ(std::ranges::count(bench.trace, "pause 1000ms"), 1);
    EXPECT_EQ(std::ranges::count(bench.trace, logged("     OK!")), 0);
    EXPECT_EQ(std::ranges::count(bench.trace, "image loaded"), 0);

    if (failure.operation == Operation::Download) {
        EXPECT_EQ(bench.reader.image, spliced(WindowImage, failure.movedBlocks, ReaderImage));
    } else {
        EXPECT_EQ(bench.window, spliced(ReaderImage, failure.movedBlocks, WindowImage));
    }
}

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
        FailureCase{"DownloadNoReader", Operation::Download, 0, NotSent, {Erase, NoBlock, NotSent}, "erase 0", 0, 0},
        FailureCase{"DownloadEraseReplyLost", Operation::Download, 0, ReplyNotRead, {Erase, NoBlock, ReplyNotRead}, "erase 0", 0, 0},
        FailureCase{"DownloadEraseRefused", Operation::Download, 0, Refused, {Erase, NoBlock, Refused}, "erase 0", 0, 0},
        FailureCase{"DownloadBlock5NotSent", Operation::Download, 6, NotSent, {Write, 5, NotSent}, "write 80", 6, 5},
        FailureCase{"DownloadBlock5ReplyLost", Operation::Download, 6, ReplyNotRead, {Write, 5, ReplyNotRead}, "write 80", 6, 5},
        FailureCase{"DownloadBlock5Refused", Operation::Download, 6, Refused, {Write, 5, Refused}, "write 80", 6, 5},
        FailureCase{"DownloadLastBlockRefused", Operation::Download, 32, Refused, {Write, 31, Refused}, "write 496", 32, 31},
        FailureCase{"LoadNoReader", Operation::Load, 0, NotSent, {Read, 0, NotSent}, "read 0", 0, 0},
        FailureCase{"LoadBlock0Refused", Operation::Load, 0, Refused, {Read, 0, Refused}, "read 0", 0, 1},
        FailureCase{"LoadBlock5NotSent", Operation::Load, 5, NotSent, {Read, 5, NotSent}, "read 80", 5, 5},
        FailureCase{"LoadBlock5ReplyLost", Operation::Load, 5, ReplyNotRead, {Read, 5, ReplyNotRead}, "read 80", 5, 5},
        FailureCase{"LoadBlock5Refused", Operation::Load, 5, Refused, {Read, 5, Refused}, "read 80", 5, 6},
        // Every byte arrived, but a refused last block is still a failed load.
        FailureCase{"LoadLastBlockRefused", Operation::Load, 31, Refused, {Read, 31, Refused}, "read 496", 31, 32}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST(Download, AfterAFailedDownloadTheNextStartsAgainWithTheErase) {
    Bench bench;
    // The erase and blocks 0..4 pass, block 5 not.
    bench.reader.results.assign(6, CommandResult::Ok);
    bench.reader.results.push_back(CommandResult::Refused);
    ASSERT_FALSE(bench.run(Operation::Download).succeeded());
    bench.reader.commands.clear();

    ASSERT_TRUE(bench.run(Operation::Download).succeeded());

    Trace expected{"erase 0"};
    for (std::size_t k = 0; k < 32; ++k) {
        expected.push_back("write " + std::to_string(16 * k));
    }
    EXPECT_EQ(bench.reader.commands, expected);
    EXPECT_EQ(bench.reader.image, WindowImage);
}

TEST(Transfers, EachClosesItsOwnGroupOfLines) {
    Bench bench;
    // A full download takes 33 commands; the load after it fails at its block 5.
    bench.reader.results.assign(33 + 5, CommandResult::Ok);
    bench.reader.results.push_back(CommandResult::Refused);

    EXPECT_TRUE(bench.run(Operation::Download).succeeded());
    EXPECT_FALSE(bench.run(Operation::Load).succeeded());
    EXPECT_TRUE(bench.run(Operation::Download).succeeded());

    Trace framing;
    std::ranges::copy_if(bench.trace, std::back_inserter(framing), [](const std::string& event) {
        return event.starts_with("log ") || event == "show" || event == "hide";
    });
    const std::string download = logged("==> Download ConfigParameter To Reader...");
    const std::string load = logged("==>Load ConfigParameter From Reader...");
    const std::string ok = logged("     OK!");
    const std::string error = logged("     Error!");
    // clang-format off
    EXPECT_EQ(framing, (Trace{"show", download, ok,    logged(""), "hide",
                              "show", load,     error, logged(""), "hide",
                              "show", download, ok,    logged(""), "hide"}));
    // clang-format on
}

} // namespace
