#pragma once

// veltranectl run as processes of their own, each with a simulated bus of its own from a bus
// file, leaving its bus's state in a file of its own; their reader's path is one file in the
// test's folder, the node that the locks meet at, whatever each process's environment. The
// simulated reader's pause holds a run at a known exchange.

#include "config/ConfigParameter.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LetterRuns.h"
#include "tests/support/ReadFile.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>
#include <toml++/toml.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

inline std::string hex(const config::ConfigParameter& image) {
    std::string text;
    for (const std::uint8_t byte : image) {
        text += "0123456789abcdef"[byte >> 4];
        text += "0123456789abcdef"[byte & 0xF];
    }
    return text;
}

// What a veltranectl run left in its state file: the commands its readers took, as runs of one
// letter ("r32 e1 w32 r32"), its sends and opens, and the first reader's image and each one's.
struct BusState {
    std::string commands;
    long long sends = 0;
    long long opens = 0;
    std::string image;
    std::vector<std::string> images;
};

inline BusState readState(const std::filesystem::path& file) {
    const toml::table state = toml::parse_file(file.string());
    BusState read;
    std::string letters;
    if (const toml::array* commands = state["command"].as_array()) {
        for (const toml::node& command : *commands) {
            letters += command.as_table()->get("command")->value_or(std::string());
        }
    }
    read.commands = letterRuns(letters);
    read.sends = state["counters"]["sends"].value_or(-1LL);
    read.opens = state["counters"]["opens"].value_or(-1LL);
    read.image = state["device"][0]["image"].value_or(std::string());
    if (const toml::array* devices = state["device"].as_array()) {
        for (const toml::node& device : *devices) {
            read.images.push_back(device.as_table()->get("image")->value_or(std::string()));
        }
    }
    return read;
}

class ProcessRun : public testing::Test {
protected:
    ProcessRun() { std::ofstream{reader}; }

    // A bus of one reader, SN-1 at the test's reader file holding the default image; with a
    // pause, the
    // reader holds the program at that exchange until the FIFO "release" is opened and closed.
    // More (TOML lines) follows: keys of the reader's table, or more devices.
    std::string bus(const std::string& name, std::optional<int> pauseAt = std::nullopt,
                    const std::string& more = "") const {
        std::ofstream file(folder / name);
        file << "[[device]]\nvendor_id = 0x0801\nproduct_id = 3\nserial_number = \"SN-1\"\n"
             << "path = \"" << reader << "\"\n";
        if (pauseAt) {
            file << "faults = [{ exchange = " << *pauseAt
                 << ", kind = \"pause\", fifo = \"release\" }]\n";
            mkfifo((folder / "release").c_str(), 0600);
        }
        file << more;
        return (folder / name).string();
    }

    // The variables of a run with its own bus, state file and backup folder: "<run>.toml",
    // "<run>.state", "<run>-state/"; then any others given, set ("NAME=value") or left out
    // ("NAME"). The run starts from its bus: a state file that an earlier run of that name left,
    // whose images the simulated reader would take up, is removed first.
    std::vector<std::string> variables(const std::string& run, std::optional<int> pauseAt,
                                       const std::string& more = "",
                                       const std::vector<std::string>& others = {}) const {
        std::filesystem::remove(folder / (run + ".state"));
        std::vector<std::string> all{"LD_LIBRARY_PATH=" SIMREADER_FOLDER,
                                     "SIMREADER_BUS=" + bus(run + ".toml", pauseAt, more),
                                     "SIMREADER_STATE=" + (folder / (run + ".state")).string(),
                                     "XDG_STATE_HOME=" + (folder / (run + "-state")).string()};
        all.insert(all.end(), others.begin(), others.end());
        return all;
    }

    // veltranectl with those variables, its stdout in "<run>.out" unless given elsewhere.
    std::unique_ptr<ChildProcess> veltranectl(const std::string& run,
                                              const std::vector<std::string>& args,
                                              std::optional<int> pauseAt = std::nullopt,
                                              const std::string& more = "",
                                              const std::string& stdoutFile = "",
                                              const std::vector<std::string>& others = {}) const {
        std::vector<std::string> command{VELTRANECTL};
        command.insert(command.end(), args.begin(), args.end());
        return std::make_unique<ChildProcess>(
            command, variables(run, pauseAt, more, others),
            stdoutFile.empty() ? (folder / (run + ".out")).string() : stdoutFile);
    }

    std::string output(const std::string& run) const { return readFile(folder / (run + ".out")); }

    // The backups a run kept.
    std::vector<std::filesystem::path> backups(const std::string& run) const {
        std::vector<std::filesystem::path> files;
        const auto kept = folder / (run + "-state") / "veltrane" / "backups";
        if (std::filesystem::exists(kept)) {
            for (const auto& entry : std::filesystem::directory_iterator(kept)) {
                files.push_back(entry.path());
            }
        }
        return files;
    }

    const TestFolder scratch{"veltranectl-process-"};
    const std::filesystem::path folder = scratch.path();
    const std::string reader = (folder / "hidraw0").string();
};
