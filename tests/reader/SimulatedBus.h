#pragma once

#include "simreader/SimReaderClient.h"

#include "reader/HidLibrary.h"
#include "reader/ReaderConnection.h"
#include "reader/ReaderProtocol.h"
#include "reader/hidapi/HidEntryPoints.h"
#include "reader/hidapi/ReaderHandle.h"
#include "tests/support/ReaderPrinters.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

// One control per simulated library for the whole run; each test resets the bus it uses.
inline SimReader& simulatedReader() {
    static SimReader sim(SIMREADER_LIBRARY);
    return sim;
}

inline SimReader& partialReader() {
    static SimReader sim(SIMREADER_PARTIAL_LIBRARY);
    return sim;
}

using reader::CommandResult;

inline constexpr unsigned short ReaderVendor = reader::ReaderVendorId;
inline constexpr unsigned short OtherVendor = 0x1209;

// The command character as the simulated reader's controls and log take it.
inline constexpr char letter(reader::Command command) {
    return static_cast<char>(command);
}

using Block = std::array<std::uint8_t, 16>;

inline Block filled(std::uint8_t value) {
    Block block;
    block.fill(value);
    return block;
}

// The tool bound to one simulated library, over an empty bus that each test fills.
class BoundLibraryTest : public ::testing::Test {
protected:
    BoundLibraryTest(SimReader& simulated, const char* file)
        : sim(simulated)
        , file_(file) {}

    void SetUp() override {
        sim.reset();
        reader::HidLibrary = reader::LoadHidLibrary(file_);
        ASSERT_NE(reader::HidLibrary, nullptr);
    }

    void TearDown() override {
        // hidapi must never be handed a device or list that the tool does not hold.
        EXPECT_EQ(sim.counters().bad_handle_calls, 0);
        reader::ReleaseHidLibrary();
    }

    SimReader& sim;

private:
    const char* file_;
};

// Bound to the full simulated library.
class SimulatedBusTest : public BoundLibraryTest {
protected:
    SimulatedBusTest()
        : BoundLibraryTest(simulatedReader(), SIMREADER_LIBRARY) {}

    // For a table that builds one bus per row: what the row left open is closed first, and the
    // row is checked before the counters go.
    void newBus() {
        reader::CloseReader();
        EXPECT_EQ(sim.counters().bad_handle_calls, 0);
        sim.reset();
    }
};
