#pragma once

// A transfer's run as the reader saw it, from the times its commands were sent and their replies
// read, against the run's floor: the 10 ms gaps the reader needs between the run's commands.
// Plain C++, for the benchmarks on Linux and on Windows alike.

#include "reader/ReaderProtocol.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

inline double floorMs(int commands) {
    return std::chrono::duration<double, std::milli>(reader::BlockCommandGap).count() *
           (commands - 1);
}

inline double msBetween(long long fromNs, long long toNs) {
    return static_cast<double>(toNs - fromNs) / 1e6;
}

// One command, on a clock in nanoseconds.
struct CommandTimes {
    long long sentNs = 0;  // when its send began
    long long replyNs = 0; // when its reply was last read; 0 if never
};

struct Span {
    bool complete = false; // every command arrived and had its reply read
    double ms = 0;         // first command sent to last reply read
    double longestGapMs = 0;
};

// The run's commands, which must be exactly `commands` of them.
inline Span spanOf(const std::vector<CommandTimes>& taken, int commands) {
    Span span;
    if (static_cast<int>(taken.size()) != commands || taken.empty()) {
        return span;
    }
    span.complete = std::ranges::all_of(taken, [](const auto& c) { return c.replyNs != 0; });
    span.ms = msBetween(taken.front().sentNs, taken.back().replyNs);
    for (std::size_t i = 1; i < taken.size(); ++i) {
        span.longestGapMs =
            std::max(span.longestGapMs, msBetween(taken[i - 1].replyNs, taken[i].sentNs));
    }
    return span;
}

// The summary line of a transfer's runs, the same wherever they ran.
inline void printSummary(const std::string& what, double medianMs, double floorRatio, int commands,
                         long long runs, double medianLongestGapMs) {
    std::printf("%s: median %.1f ms from first command to last reply = %.3f x its floor of %.0f ms "
                "(%lld runs, median longest gap %.2f ms)\n",
                what.c_str(), medianMs, floorRatio, floorMs(commands), runs, medianLongestGapMs);
}
