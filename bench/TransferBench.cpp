// How close Download and Load come to the reader's own pace. Each runs through the real window,
// with its own pacer, painting on whatever platform Qt was started on, against the simulated
// reader, which times every command. A run's time is from the first command sent to the last
// reply read; its floor is the 10 ms gaps the reader needs between those commands.
//
// Takes Google Benchmark's flags; scripts/bench runs it with repetitions and prints the medians.
#include "Application.h"
#include "ReaderSpan.h"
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

void runTransfer(benchmark::State& state, const SimReader& sim, TForm1& form,
                 const Transfer& transfer) {
    for (auto _ : state) {
        const int first = sim.command_count();
        (form.*transfer.button)->click();
        const Span span = spanOf(sim, first, transfer.commands);
        if (!span.complete) {
            state.SkipWithError("the transfer did not go through");
            return;
        }
        record(state, span, transfer.commands);
        // What the event loop does between two clicks of the operator's.
        QCoreApplication::processEvents();
    }
}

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
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string platform = QGuiApplication::platformName().toStdString();
    for (const auto& median : reporter.medians()) {
        const std::string name = median.run_name.function_name;
        printMedian(name + " on " + platform, median,
                    (name == Download.name ? Download : Load).commands);
    }
    form.close();
    benchmark::Shutdown();
    return 0;
}
