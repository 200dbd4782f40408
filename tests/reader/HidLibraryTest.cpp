/*
 * Tests for the table of hidapi entry points that is bound when the shared library is loaded, and
 * for how the library is released. entries() reads the live HidEntryPoints table by name, so the
 * tests can check each slot against the simulator's symbol or against null. The tests cover
 * loading and releasing by hand, the ScopedHidLibrary guard that ties loading to a scope, the
 * expected outcome of a command when any single slot is cleared, and a partial build that lacks
 * two functions.
 */
#include "SimulatedBus.h"

#include "reader/CommandExchange.h"

#include <map>
#include <set>
#include <stdexcept>
#include <string>

namespace {

using reader::HidEntryPoints;
using reader::HidFunctionTable;

// Every slot of the table by the name it should have been looked up with. A slot added to the
// table must be added here too.
static_assert(sizeof(HidFunctionTable) == 9 * sizeof(void (*)()));

// The macro turns each member name into its map key, so a slot is found by the exact name it is
// bound under. Casting to void* lets a slot be compared with sim.symbol and with nullptr.
std::map<std::string, void*> entries() {
    std::map<std::string, void*> table;
#define ENTRY(name) table[#name] = reinterpret_cast<void*>(HidEntryPoints.name)
    ENTRY(hid_exit);
    ENTRY(hid_enumerate);
    ENTRY(hid_free_enumeration);
    ENTRY(hid_open_path);
    ENTRY(hid_close);
    ENTRY(hid_get_device_info);
    ENTRY(hid_send_feature_report);
    ENTRY(hid_get_feature_report);
    ENTRY(hid_error);
#undef ENTRY
    return table;
}

// Names of slots that are still null.
std::set<std::string> unboundEntries() {
    std::set<std::string> names;
    for (const auto& [name, address] : entries()) {
        if (address == nullptr) {
            names.insert(name);
        }
    }
    return names;
}

// Names of every slot. Comparing this with unboundEntries checks that the whole table is null.
std::set<std::string> allEntries() {
    std::set<std::string> names;
    for (const auto& entry : entries()) {
        names.insert(entry.first);
    }
    return names;
}

using HidLibraryTest = SimulatedBusTest;

TEST_F(HidLibraryTest, EveryEntryIsBoundToTheFunctionOfItsOwnName) {
    for (const auto& [name, address] : entries()) {
        EXPECT_EQ(address, sim.symbol(name.c_str())) << name;
    }
}

// Loading from a missing path returns nullptr and binds nothing. A command then reports NotSent
// without ever enumerating the bus.
TEST_F(HidLibraryTest, MissingFileGivesNullAndLeavesEveryEntryNull) {
    sim.add_device(ReaderVendor, 3);

    EXPECT_EQ(reader::LoadHidLibrary("/nonexistent/libhidapi-hidraw.so.0"), nullptr);

    EXPECT_EQ(unboundEntries(), allEntries());
    EXPECT_EQ(reader::EraseConfig(0), CommandResult::NotSent);
    EXPECT_EQ(sim.counters().enumerations, 0);
}

// Release is expected to close the open reader first, then call hid_exit, then clear the library
// pointer, the reader handle and every slot.
TEST_F(HidLibraryTest, ReleaseClosesTheReaderThenForgetsTableAndLibrary) {
    sim.add_device(ReaderVendor, 3);
    ASSERT_EQ(reader::EraseConfig(0), CommandResult::Ok);
    ASSERT_EQ(sim.counters().open_handles, 1);

    reader::ReleaseHidLibrary();

    EXPECT_EQ(sim.counters().exits, 1);
    EXPECT_EQ(sim.counters().closes, 1);
    EXPECT_EQ(sim.counters().open_handles, 0);
    EXPECT_EQ(sim.counters().open_at_exit, 0); // closed before hid_exit
    EXPECT_EQ(reader::HidLibrary, nullptr);
    EXPECT_EQ(reader::ReaderHandle, nullptr);
    EXPECT_EQ(unboundEntries(), allEntries());
    // Nothing reaches the released library any more.
    const SimReaderCounters before = sim.counters();
    EXPECT_EQ(reader::EraseConfig(0), CommandResult::NotSent);
    EXPECT_EQ(sim.counters().enumerations, before.enumerations);
    EXPECT_EQ(sim.counters().sends, before.sends);
}

TEST_F(HidLibraryTest, ReleaseWithoutHidExitLeavesTheCallOut) {
    // A table without hid_exit still lets the release forget the library; the exit call is simply
    // skipped.
    HidEntryPoints.hid_exit = nullptr;

    reader::ReleaseHidLibrary();

    EXPECT_EQ(sim.counters().exits, 0);
    EXPECT_EQ(reader::HidLibrary, nullptr);
}

// With no reader open, release only calls hid_exit; there is no close and no open.
TEST_F(HidLibraryTest, ReleaseWithNothingOpenClosesNothing) {
    sim.add_device(ReaderVendor, 3);

    reader::ReleaseHidLibrary();

    EXPECT_EQ(sim.counters().exits, 1);
    EXPECT_EQ(sim.counters().closes, 0);
    EXPECT_EQ(sim.counters().opens, 0);
}

// The library's lifetime as a front end without a window holds it.
class ScopedHidLibraryTest : public ::testing::Test {
protected:
    // This fixture does not derive from SimulatedBusTest. It only resets the simulator and
    // requires that no library is loaded yet, so ScopedHidLibrary must do all of the loading
    // itself.
    void SetUp() override {
        sim.reset();
        ASSERT_EQ(reader::HidLibrary, nullptr);
    }
    void TearDown() override {
        // Fails if any hidapi call was made with a handle the simulator did not hand out.
        EXPECT_EQ(sim.counters().bad_handle_calls, 0);
        EXPECT_EQ(reader::HidLibrary, nullptr);
    }

    SimReader& sim = simulatedReader();
};

TEST_F(ScopedHidLibraryTest, LoadsForItsLifeAndClosesTheReaderBeforeExit) {
    sim.add_device(ReaderVendor, 3);
    {
        // The guard's destructor at the end of this block does the release: it closes the reader
        // and then calls hid_exit.
        const reader::ScopedHidLibrary library(SIMREADER_LIBRARY);
        EXPECT_TRUE(library.loaded());
        ASSERT_EQ(reader::EraseConfig(0), CommandResult::Ok);
        EXPECT_EQ(sim.counters().open_handles, 1);
        EXPECT_EQ(sim.counters().exits, 0);
    }

    const SimReaderCounters after = sim.counters();
    EXPECT_EQ(after.exits, 1);
    EXPECT_EQ(after.closes, 1);
    EXPECT_EQ(after.open_handles, 0);
    EXPECT_EQ(after.open_at_exit, 0);
    // After the guard is gone, commands fail as NotSent, and the send count confirms that none
    // reached the library.
    EXPECT_EQ(reader::EraseConfig(0), CommandResult::NotSent);
    EXPECT_EQ(sim.counters().sends, after.sends);
}

TEST_F(ScopedHidLibraryTest, MissingFileLeavesCommandsFailing) {
    sim.add_device(ReaderVendor, 3);
    {
        const reader::ScopedHidLibrary library("/nonexistent/libhidapi-hidraw.so.0");
        EXPECT_FALSE(library.loaded());
        EXPECT_EQ(reader::EraseConfig(0), CommandResult::NotSent);
    }
    EXPECT_EQ(sim.counters().enumerations, 0);
    EXPECT_EQ(sim.counters().exits, 0);
}

TEST_F(ScopedHidLibraryTest, SecondOneWhileLoadedThrowsAndLeavesTheFirst) {
    const reader::ScopedHidLibrary library(SIMREADER_LIBRARY);

    // Building a second guard while one is loaded throws std::logic_error, and the first guard
    // keeps its library.
    EXPECT_THROW(reader::ScopedHidLibrary{SIMREADER_LIBRARY}, std::logic_error);

    EXPECT_TRUE(library.loaded());
    EXPECT_EQ(sim.counters().exits, 0);
}

// A missing entry is never called; the call it stands for counts as failed, or is left out.
struct MissingEntry {
    const char* name;
    void (*remove)(HidFunctionTable&);
    void (*fault)(SimReader&, int reader); // may be null
    CommandResult result;                  // of one erase
    int readerOpens;
    int openHandles;
    // The number of enumeration lists still held after the erase, meaning ones that were never
    // freed.
    int listsHeld;
};

// Each row clears one slot. Without hid_enumerate or hid_open_path the reader is never reached. A
// missing send leaves the reader opened once but not held. A missing reply read gives
// ReplyNotRead. A missing hid_free_enumeration leaves one list held.
const MissingEntry missingEntries[] = {
    {"hid_enumerate", [](HidFunctionTable& t) { t.hid_enumerate = nullptr; }, nullptr,
     CommandResult::NotSent, 0, 0, 0},
    {"hid_open_path", [](HidFunctionTable& t) { t.hid_open_path = nullptr; }, nullptr,
     CommandResult::NotSent, 0, 0, 0},
    {"hid_send_feature_report", [](HidFunctionTable& t) { t.hid_send_feature_report = nullptr; },
     nullptr, CommandResult::NotSent, 1, 0, 0},
    {"hid_get_feature_report", [](HidFunctionTable& t) { t.hid_get_feature_report = nullptr; },
     nullptr, CommandResult::ReplyNotRead, 1, 0, 0},
    // The enumeration record decides alone, even for a device that would not confirm.
    {"hid_get_device_info", [](HidFunctionTable& t) { t.hid_get_device_info = nullptr; },
     [](SimReader& sim, int r) { sim.set_identity_on_open(r, ReaderVendor, 4); }, CommandResult::Ok,
     1, 1, 0},
    // The failed read closes the reader, but the close is left out and the device stays open.
    {"hid_close", [](HidFunctionTable& t) { t.hid_close = nullptr; },
     [](SimReader& sim, int r) { sim.fail_reply_read(r, 0); }, CommandResult::ReplyNotRead, 1, 1,
     0},
    {"hid_free_enumeration", [](HidFunctionTable& t) { t.hid_free_enumeration = nullptr; }, nullptr,
     CommandResult::Ok, 1, 1, 1},
};

TEST_F(HidLibraryTest, MissingEntryCountsAsFailedOrIsLeftOut) {
    for (const MissingEntry& row : missingEntries) {
        SCOPED_TRACE(row.name);
        newBus();
        // The library is loaded here by hand, so the row's slot must be cleared afterwards.
        // Otherwise loading would bind it again.
        reader::HidLibrary = reader::LoadHidLibrary(SIMREADER_LIBRARY);
        const int readerDevice = sim.add_device(ReaderVendor, 3);
        row.remove(HidEntryPoints);
        if (row.fault != nullptr) {
            row.fault(sim, readerDevice);
        }

        EXPECT_EQ(reader::EraseConfig(0), row.result);

        EXPECT_EQ(sim.device_opens(readerDevice), row.readerOpens);
        EXPECT_EQ(sim.counters().open_handles, row.openHandles);
        EXPECT_EQ(sim.counters().lists_held, row.listsHeld);
        // Releasing after each row leaves the next row to load a fresh, fully bound table.
        reader::ReleaseHidLibrary();
    }
}

// The partial build lacks hid_get_device_info and hid_get_feature_report.
class PartialLibraryTest : public BoundLibraryTest {
protected:
    // Binds the partial simulator and its library build in place of the full one, and then fills
    // the bus with the simulator's default devices.
    PartialLibraryTest()
        : BoundLibraryTest(partialReader(), SIMREADER_PARTIAL_LIBRARY) {}
    void SetUp() override {
        BoundLibraryTest::SetUp();
        sim.load_default_bus();
    }

    static constexpr int DefaultReader = 2; // third on the default bus
};

TEST_F(PartialLibraryTest, ExactlyTheMissingEntriesStayNull) {
    const std::set<std::string> missing = {"hid_get_device_info", "hid_get_feature_report"};
    EXPECT_EQ(unboundEntries(), missing);
    for (const auto& [name, address] : entries()) {
        if (!missing.contains(name)) {
            EXPECT_EQ(address, sim.symbol(name.c_str())) << name;
        }
    }
}

TEST_F(PartialLibraryTest, CommandFailsCleanlyWithoutReplyRead) {
    Block block = filled(0x55);

    // With hid_get_feature_report missing, the read is sent once and its reply counts as not read.
    // The reader is closed and the block is left as it was.
    EXPECT_EQ(reader::ReadConfigBlock(0x0000, block), CommandResult::ReplyNotRead);

    // Without hid_get_device_info the enumeration record alone accepted the reader.
    EXPECT_EQ(sim.device_opens(DefaultReader), 1);
    EXPECT_EQ(sim.counters().sends, 1);
    EXPECT_EQ(sim.counters().open_handles, 0);
    EXPECT_EQ(reader::ReaderHandle, nullptr);
    EXPECT_EQ(block, filled(0x55));
}

} // namespace
