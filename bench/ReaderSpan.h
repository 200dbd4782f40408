#pragma once

// A benchmark run as the simulated reader saw it, from its own timestamps, against the run's
// floor: the 10 ms gaps the reader needs between the run's commands.

#include "reader/ReaderProtocol.h"
#include "simreader/SimReaderClient.h"

#include <benchmark/benchmark.h>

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

struct Span {
    bool complete = false; // every command arrived and had its reply read
    double ms = 0;         // first command sent to last reply read
    double longestGapMs = 0;
};

// The reader's commands from first on, which must be exactly `commands` of them.
inline Span spanOf(const SimReader& sim, int first, int commands) {
    Span span;
    if (sim.command_count() - first != commands) {
        return span;
    }
    std::vector<SimReaderCommand> taken;
    for (int i = first; i < sim.command_count(); ++i) {
        taken.push_back(sim.command(i));
    }
    span.complete = std::ranges::all_of(taken, [](const auto& c) { return c.reply_ns != 0; });
    span.ms = msBetween(taken.front().sent_ns, taken.back().reply_ns);
    for (std::size_t i = 1; i < taken.size(); ++i) {
        span.longestGapMs =
            std::max(span.longestGapMs, msBetween(taken[i - 1].reply_ns, taken[i].sent_ns));
    }
    return span;
}

// The run's time is the reader's, and its ratio to the floor a counter beside it.
inline void record(benchmark::State& state, const Span& span, int commands) {
    state.SetIterationTime(span.ms / 1000);
    state.counters["floor_ratio"] = span.ms / floorMs(commands);
    state.counters["longest_gap_ms"] = span.longestGapMs;
}

// Prints Google Benchmark's table, without colours, which would only clutter a log, and keeps
// the medians for a summary.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    MedianReporter()
        : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians_.push_back(run);
            }
        }
    }

    const std::vector<Run>& medians() const { return medians_; }

private:
    std::vector<Run> medians_;
};

// One line for a median of the runs.
inline void printMedian(const std::string& what, const benchmark::BenchmarkReporter::Run& median,
                        int commands) {
    std::printf("%s: median %.1f ms from first command to last reply = %.3f x its floor of %.0f ms "
                "(%lld runs, median longest gap %.2f ms)\n",
                what.c_str(), median.GetAdjustedRealTime(), median.counters.at("floor_ratio").value,
                floorMs(commands), static_cast<long long>(median.repetitions),
                median.counters.at("longest_gap_ms").value);
}
