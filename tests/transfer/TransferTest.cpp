#include "transfer/Transfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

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
    std::vector<int> results;
    int otherwise = 0;
    Trace commands;

    int erase(std::uint16_t address) override { return answer("erase", address); }

    int writeBlock(std::uint16_t address,
                   std::span<const std::uint8_t, config::BlockSize> data) override {
        const int result = answer("write", address);
        // A block the reader did not accept is not kept.
        if (result == 0) {
            std::ranges::copy(data, image.begin() + address);
        }
        return result;
    }

    // As the reader layer does: a refusal still brings the reply's bytes, a failed exchange none.
    int readBlock(std::uint16_t address, std::span<std::uint8_t, config::BlockSize> data) override {
        const int result = answer("read", address);
        if (result == 0 || result == -1) {
            std::copy_n(image.begin() + address, config::BlockSize, data.begin());
        }
        return result;
    }

private:
    int answer(const std::string& command, std::uint16_t address) {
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

    bool run(Operation operation) {
        return operation == Operation::Download ? transfer::downloadImage(window, reader, view)
                                                : transfer::loadImage(window, reader, view);
    }
};

TEST(Download, ErasesThenWritesEveryBlockAfterAPause) {
    Bench bench;

    ASSERT_TRUE(bench.run(Operation::Download));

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

    ASSERT_TRUE(bench.run(Operation::Load));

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
    int result;                 // what the failing command and every later one return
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
    bench.reader.results.assign(failure.failingCommand, 0);
    bench.reader.otherwise = failure.result;

    EXPECT_FALSE(bench.run(failure.operation));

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

// Result 1: not sent (1 from the first command on is no reader at all); 2: reply not read;
// -1: refused.
INSTANTIATE_TEST_SUITE_P(
    Transfers, Failure,
    testing::Values(
        FailureCase{"DownloadNoReader", Operation::Download, 0, 1, "erase 0", 0, 0},
        FailureCase{"DownloadEraseReplyLost", Operation::Download, 0, 2, "erase 0", 0, 0},
        FailureCase{"DownloadEraseRefused", Operation::Download, 0, -1, "erase 0", 0, 0},
        FailureCase{"DownloadBlock5NotSent", Operation::Download, 6, 1, "write 80", 6, 5},
        FailureCase{"DownloadBlock5ReplyLost", Operation::Download, 6, 2, "write 80", 6, 5},
        FailureCase{"DownloadBlock5Refused", Operation::Download, 6, -1, "write 80", 6, 5},
        FailureCase{"DownloadLastBlockRefused", Operation::Download, 32, -1, "write 496", 32, 31},
        FailureCase{"LoadNoReader", Operation::Load, 0, 1, "read 0", 0, 0},
        FailureCase{"LoadBlock0Refused", Operation::Load, 0, -1, "read 0", 0, 1},
        FailureCase{"LoadBlock5NotSent", Operation::Load, 5, 1, "read 80", 5, 5},
        FailureCase{"LoadBlock5ReplyLost", Operation::Load, 5, 2, "read 80", 5, 5},
        FailureCase{"LoadBlock5Refused", Operation::Load, 5, -1, "read 80", 5, 6},
        // Every byte arrived, but a refused last block is still a failed load.
        FailureCase{"LoadLastBlockRefused", Operation::Load, 31, -1, "read 496", 31, 32}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST(Download, AfterAFailedDownloadTheNextStartsAgainWithTheErase) {
    Bench bench;
    bench.reader.results = {0, 0, 0, 0, 0, 0, -1}; // the erase and blocks 0..4 pass, block 5 not
    ASSERT_FALSE(bench.run(Operation::Download));
    bench.reader.commands.clear();

    ASSERT_TRUE(bench.run(Operation::Download));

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
    bench.reader.results.assign(33 + 5, 0);
    bench.reader.results.push_back(-1);

    EXPECT_TRUE(bench.run(Operation::Download));
    EXPECT_FALSE(bench.run(Operation::Load));
    EXPECT_TRUE(bench.run(Operation::Download));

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
