// How close Download and Load come to the reader's own pace. Each runs through the real window,
// with its own pacer, painting on whatever platform Qt was started on, against the simulated
// reader, which times every command. A run's time is from the first command sent to the last
// reply read; its floor is the 10 ms gaps the reader needs between those commands.
//
// Takes Google Benchmark's flags; scripts/bench runs it with repetitions and prints the medians.
#include "Application.h"
#include "Unit1.h"

#include "config/ConfigParameter.h"
#include "reader/ReaderProtocol.h"
#include "simreader/SimReaderClient.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Transfer {
    const char* name;
    QPushButton* const TForm1::*button;
    int commands;
};

constexpr int Blocks = static_cast<int>(config::BlockCount);
const Transfer Download{"Download", &TForm1::ButtonDownload, 1 + Blocks}; // the erase first
const Transfer Load{"Load", &TForm1::ButtonLoad, Blocks};

double floorMs(const Transfer& transfer) {
    return std::chrono::duration<double, std::milli>(reader::BlockCommandGap).count() *
           (transfer.commands - 1);
}

double msBetween(long long fromNs, long long toNs) {
    return static_cast<double>(toNs - fromNs) / 1e6;
}

// One run as the reader saw it.
struct Span {
    bool complete = false; // every command arrived and had its reply read
    double ms = 0;         // first command sent to last reply read
    double longestGapMs = 0;
};

Span spanOf(const SimReader& sim, int first, const Transfer& transfer) {
    Span span;
    if (sim.command_count() - first != transfer.commands)
        return span;
    std::vector<SimReaderCommand> commands;
    for (int i = first; i < sim.command_count(); ++i)
        commands.push_back(sim.command(i));
    span.complete = std::ranges::all_of(commands, [](const auto& c) { return c.reply_ns != 0; });
    span.ms = msBetween(commands.front().sent_ns, commands.back().reply_ns);
    for (std::size_t i = 1; i < commands.size(); ++i)
        span.longestGapMs =
            std::max(span.longestGapMs, msBetween(commands[i - 1].reply_ns, commands[i].sent_ns));
    return span;
}

void runTransfer(benchmark::State& state, const SimReader& sim, TForm1& form,
                 const Transfer& transfer) {
    for (auto _ : state) {
        const int first = sim.command_count();
        (form.*transfer.button)->click();
        const Span span = spanOf(sim, first, transfer);
        if (!span.complete) {
            state.SkipWithError("the transfer did not go through");
            return;
        }
        state.SetIterationTime(span.ms / 1000);
        state.counters["floor_ratio"] = span.ms / floorMs(transfer);
        state.counters["longest_gap_ms"] = span.longestGapMs;
        // What the event loop does between two clicks of the operator's.
        QCoreApplication::processEvents();
    }
}

// Prints Google Benchmark's table and keeps the medians for a summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    // Without colours, which would only clutter a log.
    SummaryReporter()
        : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians_.push_back(run);
    }

    void printSummary() const {
        const std::string platform = QGuiApplication::platformName().toStdString();
        for (const Run& run : medians_) {
            const std::string name = run.run_name.function_name;
            const Transfer& transfer = name == Download.name ? Download : Load;
            std::printf("%-8s on %s: median %.1f ms from first command to last reply = %.3f x "
                        "its floor of %.0f ms (%lld runs, median longest gap %.2f ms)\n",
                        name.c_str(), platform.c_str(), run.GetAdjustedRealTime(),
                        run.counters.at("floor_ratio").value, floorMs(transfer),
                        static_cast<long long>(run.repetitions),
                        run.counters.at("longest_gap_ms").value);
        }
    }

private:
    std::vector<Run> medians_;
};

// Until the window is on screen, so that its repaints reach the platform as an operator's do.
void waitUntilExposed(QWidget& window) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!(window.windowHandle() && window.windowHandle()->isExposed()) &&
           std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    int qtArgc = 1;
    char* programOnly[] = {argv[0], nullptr};
    app::Application application(qtArgc, programOnly);

    const SimReader sim(SIMREADER_LIBRARY);
    sim.load_default_bus();
    // The window as the program runs it, bound to the simulated reader by the library's path.
    TForm1 form(form::WindowSeams{.hidLibraryFile = SIMREADER_LIBRARY});
    form.FormCreate(&form);
    form.show();
    waitUntilExposed(form);
    // Once each first: the first command of a run searches for the reader and opens it, which
    // falls before the first command reaches it, but the first paints warm caches up.
    form.ButtonDownload->click();
    form.ButtonLoad->click();
    QCoreApplication::processEvents();

    for (const Transfer* transfer : {&Download, &Load}) {
        benchmark::RegisterBenchmark(transfer->name,
                                     [&sim, &form, transfer](benchmark::State& state) {
                                         runTransfer(state, sim, form, *transfer);
                                     })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary();
    form.close();
    benchmark::Shutdown();
    return 0;
}
