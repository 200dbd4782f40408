// How close the Win32 window's Download and Load come to the reader's own pace. Each runs
// through the window made in this process, with its own pacer on the system's clock, against a
// reader on the simulated bus behind the Windows link, which times every command. A run's time
// is from the first command sent to the last reply read; its floor is the 10 ms gaps the reader
// needs between those commands.
//
//   win32_transfer_bench [RUNS]     RUNS of each transfer, 11 by default (scripts/bench-windows)
#include "CommandSpan.h"

#include "tests/reader/windows/SimulatedWindowsBus.h"
#include "tests/win32/WindowDriving.h"

#include "win32/MainWindow.h"

#include "config/ConfigParameter.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Transfer {
    const char* name;
    std::string_view button;
    int commands;
};

constexpr int Blocks = static_cast<int>(config::BlockCount);
const Transfer Download{"Download", "ButtonDownload", 1 + Blocks}; // the erase first
const Transfer Load{"Load", "ButtonLoad", Blocks};

constexpr int DefaultRuns = 11;

long long nanosecondsOf(std::chrono::steady_clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
}

// The bus's commands from first on.
std::vector<CommandTimes> timesFrom(const winsim::SimulatedWindowsBus& bus, std::size_t first) {
    const auto& all = bus.commandTimes();
    std::vector<CommandTimes> taken;
    for (std::size_t i = first; i < all.size(); ++i) {
        const bool replied = all[i].replyRead != std::chrono::steady_clock::time_point{};
        taken.push_back(
            {nanosecondsOf(all[i].sent), replied ? nanosecondsOf(all[i].replyRead) : 0});
    }
    return taken;
}

double medianOf(std::vector<double> values) {
    std::ranges::sort(values);
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// A count of one or more, or nothing.
std::optional<int> runsFrom(std::string_view text) {
    int runs = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), runs);
    if (error != std::errc{} || end != text.data() + text.size() || runs < 1) {
        return std::nullopt;
    }
    return runs;
}

// Runs the transfer and prints its figures; false when a run did not go through.
bool bench(const winsim::SimulatedWindowsBus& bus, const win32::MainWindow& window,
           const Transfer& transfer, int runs) {
    std::vector<double> times;
    std::vector<double> longestGaps;
    for (int run = 0; run < runs; ++run) {
        const std::size_t first = bus.commandTimes().size();
        click(window.control(transfer.button));
        const Span span = spanOf(timesFrom(bus, first), transfer.commands);
        if (!span.complete) {
            std::fprintf(stderr, "%s: the transfer did not go through\n", transfer.name);
            return false;
        }
        times.push_back(span.ms);
        longestGaps.push_back(span.longestGapMs);
        // What the message loop does between two clicks of the operator's.
        pumpMessages();
    }
    const std::string what = std::string(transfer.name) + " on Win32";
    const auto [fastest, slowest] = std::ranges::minmax(times);
    std::printf("%s: min %.1f ms, max %.1f ms\n", what.c_str(), fastest, slowest);
    const double median = medianOf(times);
    printSummary(what, median, median / floorMs(transfer.commands), transfer.commands, runs,
                 medianOf(longestGaps));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<int> runs = argc == 1   ? DefaultRuns
                                    : argc == 2 ? runsFrom(argv[1])
                                                : std::nullopt;
    if (!runs) {
        std::fprintf(stderr, "usage: %s [RUNS]\n", argv[0]);
        return 2;
    }
    win32::initCommonControls();
    winsim::SimulatedWindowsBus bus;
    bus.add(winsim::reader("rdr"));
    // The window as the program makes and shows it, on the system's clock; while the bus lives,
    // the HID library it binds is the bus's.
    win32::MainWindow window;
    window.created();
    ShowWindow(window.handle(), SW_SHOWNORMAL);
    pumpMessages();
    // Once each first: the first command of a run searches for the reader and opens it, which
    // falls before the first command reaches it, but the first paints warm caches up.
    click(window.control(Download.button));
    click(window.control(Load.button));
    pumpMessages();

    const bool done = bench(bus, window, Download, *runs) && bench(bus, window, Load, *runs);
    SendMessageW(window.handle(), WM_CLOSE, 0, 0);
    pumpMessages();
    return done ? 0 : 1;
}
