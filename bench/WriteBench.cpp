// How close veltranectl's verified write comes to the reader's own pace. Each run is a whole
// `veltranectl write` in process against the simulated reader, which times every command: the
// reader is read and kept as a backup, erased, written and read back, with the pacer the window
// uses too. A run's time is from the first command sent to the last reply read; its floor is the
// 10 ms gaps the reader needs between those 97 commands. Then `write --all` over 8 readers,
// each written from a thread of its own: its time, first command to last reply over all of them,
// is printed as a ratio to one reader's (the goal is at most 1.15).
//
// Takes Google Benchmark's flags; scripts/bench runs it with repetitions and prints the medians.
#include "ReaderSpan.h"

#include "cli/Console.h"
#include "cli/Run.h"
#include "config/ConfigParameter.h"
#include "reader/ReaderProtocol.h"
#include "simreader/SimReaderClient.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int Blocks = static_cast<int>(config::BlockCount);
// The read, the erase, the writes and the read-back.
constexpr int Commands = Blocks + 1 + Blocks + Blocks;
// As many readers as a provisioning bench may have on one hub.
constexpr int ParallelReaders = 8;

// A folder of the benchmark's own for the backups and the reader locks, gone at the end.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "veltrane-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a scratch folder");
        }
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

fs::path writeImage(const fs::path& file, std::uint8_t seed) {
    std::array<char, config::ConfigSize> image{};
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<char>(i * 13 + seed);
    }
    std::ofstream(file, std::ios::binary).write(image.data(), image.size());
    return file;
}

// Each run writes the image the readers do not hold, so that none is ever up to date: images
// are taken in turn, next counting across the runs. With several readers on the bus, --all
// writes them all at once.
void runWrites(benchmark::State& state, const SimReader& sim, const std::vector<fs::path>& images,
               std::size_t& next) {
    const int readers = static_cast<int>(state.range(0));
    sim.reset();
    for (int i = 0; i < readers; ++i) {
        sim.add_device(reader::ReaderVendorId, 3);
    }
    for (auto _ : state) {
        const int first = sim.command_count();
        std::ostringstream out;
        std::ostringstream err;
        cli::Console console{out, err};
        std::vector<std::string> args{"veltranectl", "write",
                                      images[next++ % images.size()].string()};
        if (readers > 1) {
            args.push_back("--all");
        }
        const int code = cli::run(args, console, SIMREADER_LIBRARY);
        const Span span = spanOf(sim, first, Commands * readers);
        if (code != 0 || !span.complete) {
            state.SkipWithError(("the write did not go through: " + err.str()).c_str());
            return;
        }
        // Written at once, the readers share one floor: one reader's.
        record(state, span, Commands);
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 2;
    }
    const ScratchFolder scratch;
    // The backups and the reader locks stay in the scratch folder.
    setenv("XDG_STATE_HOME", (scratch.path() / "state").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", scratch.path().c_str(), 1);
    const std::vector<fs::path> images = {writeImage(scratch.path() / "a.bin", 1),
                                          writeImage(scratch.path() / "b.bin", 2)};

    const SimReader sim(SIMREADER_LIBRARY);

    std::size_t next = 0;
    benchmark::RegisterBenchmark(
        "VerifiedWrite",
        [&sim, &images, &next](benchmark::State& state) { runWrites(state, sim, images, next); })
        ->Arg(1)
        ->Arg(ParallelReaders)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::optional<double> one;
    for (const auto& median : reporter.medians()) {
        const bool parallel = median.run_name.args != "1";
        printMedian(parallel ? std::to_string(ParallelReaders) + " readers written at once"
                             : "Verified write",
                    median, Commands);
        if (!parallel) {
            one = median.GetAdjustedRealTime();
        } else if (one) {
            std::printf("%d readers written at once: %.3f x one reader's time (goal: at most "
                        "1.15)\n",
                        ParallelReaders, median.GetAdjustedRealTime() / *one);
        }
    }
    benchmark::Shutdown();
    return 0;
}
