#pragma once

// A benchmark run as the simulated reader saw it, from its own timestamps, against the run's
// floor: the 10 ms gaps the reader needs between the run's commands.

#include "CommandSpan.h"

#include "simreader/SimReaderClient.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

// The reader's commands from first on, which must be exactly `commands` of them.
inline Span spanOf(const SimReader& sim, int first, int commands) {
    std::vector<CommandTimes> taken;
    for (int i = first; i < sim.command_count(); ++i) {
        const SimReaderCommand command = sim.command(i);
        taken.push_back({command.sent_ns, command.reply_ns});
    }
    return spanOf(taken, commands);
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
    printSummary(what, median.GetAdjustedRealTime(), median.counters.at("floor_ratio").value,
                 commands, static_cast<long long>(median.repetitions),
                 median.counters.at("longest_gap_ms").value);
}
