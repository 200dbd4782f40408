#pragma once

// veltranectl run as a process of its own inside the hidraw emulator's namespace, and what the
// emulated devices saw, read from the emulator's output folder. Shared by the cases through the
// system's hidapi on Linux and those through Wine's HID stack, whose programs see the same
// folders through Wine's drive Z:.

#include "tests/support/ChildProcess.h"
#include "tests/support/ReadFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

namespace realhid {

namespace fs = std::filesystem;

// A path of the Linux host as this program names it: under Wine, on drive Z:, which is the
// host's root.
inline fs::path hostPath(const std::string& path) {
#ifdef _WIN32
    std::string windows = "Z:" + path;
    for (char& c : windows) {
        c = c == '/' ? '\\' : c;
    }
    return windows;
#else
    return path;
#endif
}

inline std::string hex4(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", value);
    return text;
}

inline std::string hexBytes(const std::string& bytes) {
    std::string text;
    for (const char byte : bytes) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(byte));
        text += digits;
    }
    return text;
}

// The reader commands as the emulator logs them: "CMD r addr=0000".
inline std::vector<std::string> reads() {
    std::vector<std::string> commands;
    for (int block = 0; block < 32; ++block) {
        commands.push_back("CMD r addr=" + hex4(16 * block));
    }
    return commands;
}

inline std::vector<std::string> writesOf(const std::string& image) {
    std::vector<std::string> commands{"CMD e addr=0000"};
    for (int block = 0; block < 32; ++block) {
        commands.push_back("CMD w addr=" + hex4(16 * block) +
                           " data=" + hexBytes(image.substr(16 * block, 16)));
    }
    return commands;
}

inline std::vector<std::string> operator+(std::vector<std::string> a,
                                          const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// An image that no emulated reader starts with and that an erase cannot leave.
inline std::string targetImage() {
    std::string target(512, '\0');
    for (std::size_t i = 0; i < target.size(); ++i) {
        target[i] = static_cast<char>(255 - i * 5);
    }
    return target;
}

class CliCase : public testing::Test {
protected:
    void SetUp() override {
        // Outside the namespace these tests would write to whatever reader is plugged in.
        const char* out = std::getenv("REALHID_OUTDIR");
        ASSERT_TRUE(out != nullptr && *out != '\0')
            << "start these tests through realhid-run (ctest -L realhid)";
#ifdef _WIN32
        // Only the emulator starts its devices with a device log.
        ASSERT_NE(readFile(hostPath(out) / "device.log").find(" - START "), std::string::npos)
            << "no device log of the emulator's in " << out;
#else
        struct statfs sys {};
        ASSERT_EQ(statfs("/sys", &sys), 0);
        ASSERT_NE(sys.f_type, SYSFS_MAGIC) << "/sys is the system's own: not inside the emulator";
#endif
        outdir = hostPath(out);
        work = outdir / "veltranectl";
        fs::create_directories(work);
    }

    struct Run {
        int code;
        std::string out;
        std::string err;
    };

    // veltranectl, which loads the system's HID library: on Linux with the loader's normal
    // search path, which the emulator leaves clean; under Wine from the system folder.
    Run veltranectl(const std::vector<std::string>& args) {
        std::vector<std::string> command{hostPath(VELTRANECTL).string()};
        command.insert(command.end(), args.begin(), args.end());
        const fs::path out = work / ("out-" + std::to_string(++runs));
        ChildProcess program(command, {"XDG_STATE_HOME=" + (work / "state").string()},
                             out.string());
        std::string err = program.restOfErrors();
        const int code = program.wait();
        return {code, readFile(out), err};
    }

    // The events of a node in device.log ("<time> <node> <event>"), without time and node.
    std::vector<std::string> events(const std::string& node, const std::string& prefix = "") const {
        std::vector<std::string> found;
        std::istringstream log(readFile(outdir / "device.log"));
        for (std::string line; std::getline(log, line);) {
            std::istringstream fields(line);
            std::string time;
            std::string at;
            fields >> time >> at;
            std::string event;
            std::getline(fields >> std::ws, event);
            if (at == node && event.rfind(prefix, 0) == 0) {
                found.push_back(event);
            }
        }
        return found;
    }

    std::vector<std::string> commands(const std::string& node) const {
        return events(node, "CMD ");
    }

    std::string image(const char* name) const {
        return readFile(outdir / name);
    }

    std::vector<fs::path> backups() const {
        std::vector<fs::path> files;
        const fs::path folder = work / "state" / "veltrane" / "backups";
        if (fs::exists(folder)) {
            for (const auto& entry : fs::directory_iterator(folder)) {
                files.push_back(entry.path());
            }
        }
        return files;
    }

    // read --raw of the only reader, which holds the image given with -i: that image, from
    // 32 reads.
    void expectReadRawGivesTheEmulatedImage() {
        const std::string emulated = image("image_before.bin");
        ASSERT_EQ(emulated.size(), 512u);
        ASSERT_NE(emulated, std::string(512, '\xFF'))
            << "the emulator was not given the test image";

        const Run run = veltranectl({"read", "--raw", "-o", (work / "read.bin").string()});

        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(readFile(work / "read.bin"), emulated);
        EXPECT_EQ(commands("hidraw0"), reads());
    }

    // A write of targetImage() over the only reader, which holds the image given with -i: its
    // old image kept, then written and read back. Gives what the program printed.
    std::string expectWriteEndsVerified() {
        const std::string before = image("image_before.bin");
        const std::string target = targetImage();
        std::ofstream(work / "target.bin", std::ios::binary) << target;

        const Run run = veltranectl({"write", (work / "target.bin").string()});

        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(image("image_after.bin"), target);
        // The image read first, then the erase and the writes, then every block read back.
        EXPECT_EQ(commands("hidraw0"), reads() + writesOf(target) + reads());
        const auto kept = backups();
        EXPECT_EQ(kept.size(), 1u);
        if (!kept.empty()) {
            EXPECT_EQ(kept[0].filename().string().rfind("SIM0001-", 0), 0u) << kept[0];
            EXPECT_EQ(readFile(kept[0]), before);
        }
        return run.out;
    }

    fs::path outdir;
    fs::path work;
    int runs = 0;
};

} // namespace realhid
