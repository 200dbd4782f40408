// veltranectl started with standard streams closed or failing: no file it opens takes a closed
// one's place (and with it what was meant for it), and a report that cannot be printed leaves
// the exit status to the readers.

#include "tests/cli/ProcessRun.h"
#include "tests/profile/ProfileImages.h"

#include <sys/wait.h>

#include <cstdlib>

namespace {

struct Streams {
    const char* name;
    const char* args;
    const char* redirections; // for the shell
    int code;
    bool written;     // whether the reader gets the target
    const char* said; // on stderr, into ERR; nothing when stderr is closed
};

void PrintTo(const Streams& row, std::ostream* out) {
    *out << row.name;
}

class StandardStreams : public ProcessRun, public testing::WithParamInterface<Streams> {
protected:
    // Runs veltranectl through the shell, with its own bus and as the redirections say: its
    // exit status.
    int shell(const std::string& run, const std::string& args,
              const std::string& redirections) const {
        std::string command = "env";
        for (const std::string& variable : variables(run, std::nullopt)) {
            command += " '" + variable + "'";
        }
        command += " '" VELTRANECTL "' " + args + " " + redirections;
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    const config::ConfigParameter target = randomImage(7);
};

TEST_P(StandardStreams, NoFileTakesTheirPlace) {
    const Streams& row = GetParam();
    std::ofstream(folder / "target.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(target.data()), target.size());
    const std::string err = (folder / "err").string();
    std::string redirections = row.redirections;
    if (const auto at = redirections.find("ERR"); at != std::string::npos) {
        redirections.replace(at, 3, "'" + err + "'");
    }
    std::string args = row.args;
    if (const auto at = args.find("TARGET"); at != std::string::npos) {
        args.replace(at, 6, "'" + (folder / "target.bin").string() + "'");
    }

    EXPECT_EQ(shell("run", args, redirections), row.code);

    EXPECT_EQ(readFile(err), row.said);
    const BusState state = readState(folder / "run.state");
    EXPECT_EQ(state.image, hex(row.written ? target : config::DefaultConfig));
    // A backup holds the image read and nothing else: no report line went into it.
    for (const auto& backup : backups("run")) {
        EXPECT_EQ(readFile(backup),
                  std::string(config::DefaultConfig.begin(), config::DefaultConfig.end()));
    }
    EXPECT_EQ(backups("run").size(), row.written ? 1u : 0u);
}

constexpr const char* ReportLost =
    "veltranectl: the report could not be printed: cannot write to stdout\n";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cli, StandardStreams,
    testing::Values(
        Streams{"WriteWithStdoutClosed", "write TARGET",    ">&- 2>ERR",             0, true,  ReportLost},
        Streams{"WriteToAFullDisk",      "write TARGET",    ">/dev/full 2>ERR",      0, true,  ReportLost},
        Streams{"WriteWithAllClosed",    "write TARGET",    "<&- >&- 2>&-",          0, true,  ""},
        Streams{"ReadWithStdoutClosed",  "read --raw",      ">&- 2>ERR",             2, false, "veltranectl: cannot write to stdout\n"}),
    [](const testing::TestParamInfo<Streams>& info) { return info.param.name; });
// clang-format on

} // namespace
