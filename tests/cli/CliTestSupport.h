#pragma once

// Runs veltranectl in process against the simulated reader, loaded from the same file as the
// control functions so that both see one bus, with stdout and stderr captured.

#include "cli/ExitCode.h"
#include "cli/Run.h"
#include "config/ConfigParameter.h"
#include "reader/ReaderProtocol.h"
#include "simreader/SimReaderClient.h"
#include "tests/support/ReadFile.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

inline SimReader& simulatedReader() {
    static SimReader sim(SIMREADER_LIBRARY);
    return sim;
}

// Where the simulated library puts a device's file: the path it lists the device at.
inline std::string devicePath(int device) {
    return simulatedReader().pathInFolder("simhid" + std::to_string(device));
}

struct RunResult {
    int code;
    std::string out;
    std::string err;
};

inline void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string bytesOf(const config::ConfigParameter& image) {
    return std::string(image.begin(), image.end());
}

// Each test starts with an empty bus, a folder of its own, and in it the backups' state folder.
// The reader locks are held on the simulated devices' files, which are the library's own.
class CliTest : public testing::Test {
protected:
    void SetUp() override { sim.reset(); }

    void TearDown() override {
        // Nothing handed to hidapi that it did not give, and no reader left open.
        const SimReaderCounters counters = sim.counters();
        EXPECT_EQ(counters.bad_handle_calls, 0);
        EXPECT_EQ(counters.open_handles, 0);
        EXPECT_EQ(counters.lists_held, 0);
    }

    RunResult run(std::vector<std::string> args) {
        std::ostringstream out;
        std::ostringstream err;
        if (stdoutFails) {
            out.setstate(std::ios::badbit); // as a full disk or a closed pipe leaves it
        }
        cli::Console console{out, err, stdoutIsTerminal, stderrIsTerminal};
        args.insert(args.begin(), "veltranectl");
        const int code = cli::run(args, console, SIMREADER_LIBRARY, lockWait);
        return {code, out.str(), err.str()};
    }

    // A reader on the bus holding image.
    int addReader(const config::ConfigParameter& image, const wchar_t* serial = nullptr,
                  unsigned short product = 3) {
        const int device = sim.add_device(reader::ReaderVendorId, product);
        sim.set_image(device, image.data());
        if (serial) {
            sim.set_strings(device, L"Maker", L"Card reader", serial);
        }
        return device;
    }

    std::string path(const char* name) const { return (folder / name).string(); }

    std::string file(const char* name, std::string_view content) const {
        writeFile(folder / name, content);
        return path(name);
    }

    // The names in the test's folder, to see that nothing was left behind.
    std::vector<std::string> folderContents() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Whether the bus saw no command, no open and no enumeration: nothing touched a reader.
    testing::AssertionResult noReaderTouched() const {
        const SimReaderCounters counters = sim.counters();
        if (counters.sends == 0 && counters.opens == 0 && counters.enumerations == 0) {
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure()
               << counters.sends << " sends, " << counters.opens << " opens, "
               << counters.enumerations << " enumerations";
    }

    // The backups that write kept, by name.
    std::vector<std::filesystem::path> backups() const {
        std::vector<std::filesystem::path> files;
        const auto backupFolder = folder / "state" / "veltrane" / "backups";
        if (std::filesystem::exists(backupFolder)) {
            for (const auto& entry : std::filesystem::directory_iterator(backupFolder)) {
                files.push_back(entry.path());
            }
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    SimReader& sim = simulatedReader();
    const TestFolder scratch{"veltranectl-"};
    const std::filesystem::path folder = scratch.path();
    const ScopedVariable stateHome{"XDG_STATE_HOME", (folder / "state").c_str()};
    std::chrono::milliseconds lockWait = std::chrono::seconds(10);
    bool stdoutIsTerminal = false;
    bool stdoutFails = false;
    bool stderrIsTerminal = false;
};
