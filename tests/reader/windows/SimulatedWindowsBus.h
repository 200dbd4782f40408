#pragma once

// A simulated bus of HID devices behind the Windows link's tables: what SetupAPI, CreateFileA,
// CloseHandle, GetLastError and a HID.DLL would show of it. While it lives, PlatformCalls
// reaches it instead of the system, and LoadHidLibrary loads its HID.DLL.
//
// Every call is logged in order, one line each ("CreateFileA kbd rw"), and what the link is
// handed (the device information set, detail buffers, handles, preparsed data) is tracked, so
// that a test sees the order of the calls and what was left behind. A call with arguments
// other than the link must give, or on something the link does not hold, is a misuse.
//
// The devices are plain data: a test takes one of the ready ones, changes what it wants and
// adds it. Interfaces are enumerated in the order the devices were added. A device with a reader
// identity keeps a 512-byte image and answers the reader's commands (simreader/ReaderModel.h).

#include "config/ConfigParameter.h"
#include "reader/ReaderProtocol.h"
#include "reader/windows/Win32.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace winsim {

// How a device opens: for reading and writing; for queries only (access 0), as keyboards and
// mice do, which the system keeps to itself; or not at all.
enum class Opens { ReadWrite, QueryOnly, Never };

// What the size query of a device's interface detail does.
enum class SizeQuery {
    AsksForBuffer, // fails with ERROR_INSUFFICIENT_BUFFER and the size, as it should
    FailsOtherwise,
    Succeeds,
};

struct Device {
    std::string name; // in the log; the device path is "\\?\hid#<name>#<process id>"
    USHORT vendorId = 0;
    USHORT productId = 0;
    Opens opens = Opens::ReadWrite;
    DWORD openError = ERROR_ACCESS_DENIED; // the last error of an open that it refuses
    SizeQuery sizeQuery = SizeQuery::AsksForBuffer;
    bool detailReads = true;
    bool attributesRead = true;
    bool givesPreparsedData = true;
    // Empty: the device reports none.
    std::wstring manufacturer;
    std::wstring product;
    std::wstring serialNumber;
    config::ConfigParameter image = config::DefaultConfig;

    // The instance part is this process's id: the reader lock is machine-wide, and tests that
    // run side by side must not meet at each other's readers.
    std::string path() const {
        return "\\\\?\\hid#" + name + "#" + std::to_string(GetCurrentProcessId());
    }
};

// When a command that a reader took was sent, and when its reply was last read (never: the
// epoch), on the system's monotonic clock.
struct CommandTiming {
    std::chrono::steady_clock::time_point sent;
    std::chrono::steady_clock::time_point replyRead;
};

Device keyboard(std::string name);
Device reader(std::string name, USHORT productId = 3);

class SimulatedWindowsBus {
public:
    SimulatedWindowsBus();
    ~SimulatedWindowsBus(); // the system's own calls again; the HID entry points forgotten
    SimulatedWindowsBus(const SimulatedWindowsBus&) = delete;
    SimulatedWindowsBus& operator=(const SimulatedWindowsBus&) = delete;

    // Returns the device's index.
    int add(Device device);
    Device& device(int index);

    // An unplugged device is not enumerated and does not open; calls on its open handles fail,
    // and stay failing after it is plugged back.
    void unplug(int index);
    void plug(int index);

    // HID.DLL: missing altogether, or without some of its names.
    bool hidDllPresent = true;
    std::set<std::string> missingNames;

    // SetupDiGetClassDevsA fails; SetupDiEnumDeviceInterfaces fails at that index.
    bool setFails = false;
    std::optional<DWORD> enumerationFailsAt;

    // The HidD_SetFeature or HidD_GetFeature call of an exchange fails. Exchanges are counted
    // from 0 over the bus's life, one per HidD_SetFeature call.
    std::set<int> failedSends;
    std::set<int> failedReplyReads;

    const std::vector<std::string>& calls() const;
    void clearCalls();
    const std::vector<std::string>& misuses() const;

    // What the link holds now.
    int setsHeld() const;
    int buffersHeld() const;
    std::vector<std::string> openDevices() const; // by name, once per open handle
    int preparsedDataHeld() const;
    // How the device was last opened: "rw", "0", or "" when it never was.
    std::string lastAccess(int index) const;

    // The requests that readers took, in order, with the reader's name.
    const std::vector<std::pair<std::string, reader::CommandFrame>>& commands() const;
    // Their times, one for each.
    const std::vector<CommandTiming>& commandTimes() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace winsim
