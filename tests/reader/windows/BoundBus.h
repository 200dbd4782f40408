#pragma once

#include "SimulatedWindowsBus.h"

#include "reader/HidLibrary.h"
#include "tests/support/ReaderPrinters.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

using Calls = std::vector<std::string>;

// The link bound to a simulated bus for as long as it lives: HID.DLL loaded at the start (the
// loading's calls are not kept), released at the end. A test sets the bus up after it is made.
class BoundBus : public winsim::SimulatedWindowsBus {
public:
    BoundBus() {
        reader::HidLibrary = reader::LoadHidLibrary();
        EXPECT_NE(reader::HidLibrary, nullptr);
        clearCalls();
    }
    ~BoundBus() { reader::ReleaseHidLibrary(); }
};

// The bus's record of what the link did wrong and left behind: no misuse, no set or detail
// buffer held, and open exactly the devices named (with preparsed data for each).
inline void expectHeldOnly(const winsim::SimulatedWindowsBus& bus,
                           const std::vector<std::string>& open) {
    EXPECT_EQ(bus.misuses(), Calls{});
    EXPECT_EQ(bus.setsHeld(), 0);
    EXPECT_EQ(bus.buffersHeld(), 0);
    EXPECT_EQ(bus.openDevices(), open);
    EXPECT_EQ(bus.preparsedDataHeld(), static_cast<int>(open.size()));
}

// --- The calls of a search, a piece at a time ---------------------------------------------------

inline Calls joined(std::initializer_list<Calls> pieces) {
    Calls all;
    for (const Calls& piece : pieces) {
        all.insert(all.end(), piece.begin(), piece.end());
    }
    return all;
}

// The start of every search.
inline const Calls SearchStart = {"HidD_GetHidGuid", "SetupDiGetClassDevsA"};
inline const Calls SearchEnd = {"SetupDiDestroyDeviceInfoList"};

inline std::string at(int index) {
    return "SetupDiEnumDeviceInterfaces " + std::to_string(index);
}

// The interface at index is enumerated and its detail, holding the path, read.
inline Calls detailRead(int index, const std::string& name) {
    return {at(index), "SetupDiGetDeviceInterfaceDetailA " + name + " size", "GetLastError",
            "allocate", "SetupDiGetDeviceInterfaceDetailA " + name};
}

// The device opens for reading and writing; the path is let go.
inline Calls openedReadWrite(const std::string& name) {
    return {"CreateFileA " + name + " rw", "release"};
}

// The device opens for queries only, after the first open failed.
inline Calls openedForQueries(const std::string& name) {
    return {"CreateFileA " + name + " rw", "CreateFileA " + name + " 0", "release"};
}

// The open device is taken as the reader.
inline Calls accepted(const std::string& name) {
    return {"HidD_GetAttributes " + name, "HidD_GetPreparsedData " + name, "HidP_GetCaps " + name};
}

// The open device is not a reader by its attributes, and is closed.
inline Calls rejectedByAttributes(const std::string& name) {
    return {"HidD_GetAttributes " + name, "CloseHandle " + name};
}
