// Loading HID.DLL and binding its 23 names, on the simulated bus.

#include "BoundBus.h"

#include "reader/CommandExchange.h"
#include "reader/ReaderConnection.h"
#include "reader/windows/HidEntryPoints.h"

#include <functional>

namespace {

using reader::CommandResult;
using reader::HidEntryPoints;
using reader::HidFunctionTable;

// The names HID.DLL is asked for, in the order they are asked for.
const Calls HidNames = {
    "HidD_GetHidGuid",
    "HidD_GetAttributes",
    "HidD_GetPreparsedData",
    "HidD_FreePreparsedData",
    "HidD_FlushQueue",
    "HidP_GetCaps",
    "HidD_GetConfiguration",
    "HidD_SetConfiguration",
    "HidD_GetFeature",
    "HidD_SetFeature",
    "HidD_GetNumInputBuffers",
    "HidD_SetNumInputBuffers",
    "HidD_GetPhysicalDescriptor",
    "HidD_GetManufacturerString",
    "HidD_GetProductString",
    "HidD_GetIndexedString",
    "HidD_GetSerialNumberString",
    "HidP_GetValueCaps",
    "HidP_GetSpecificValueCaps",
    "HidP_GetUsages",
    "HidP_SetUsageValueArray",
    "HidP_GetUsageValue",
    "HidP_GetUsageValueArray",
};

// LOAD_LIBRARY_SEARCH_SYSTEM32: the system folder and no other.
const std::string LoadFromSystemFolder = "LoadLibraryExW HID.DLL 0x800";

// A plain SimulatedWindowsBus is used, not BoundBus, so the loading's own calls are kept and can
// be checked.
TEST(LoadHidLibrary, LoadsFromTheSystemFolderAndLooksUpThe23NamesInOrder) {
    winsim::SimulatedWindowsBus bus;

    auto library = reader::LoadHidLibrary();

    ASSERT_NE(library, nullptr);
    // HID.DLL is loaded from the system folder only, then each of the 23 names is looked up, in
    // HidNames order.
    Calls expected = {LoadFromSystemFolder};
    for (const std::string& name : HidNames) {
        expected.push_back("GetProcAddress " + name);
    }
    EXPECT_EQ(bus.calls(), expected);
    // Both the first and the last names of the table are bound.
    EXPECT_NE(HidEntryPoints.HidD_GetHidGuid, nullptr);
    EXPECT_NE(HidEntryPoints.HidP_GetUsageValueArray, nullptr);

    // Letting go of the library frees it, and the bus sees no misuse.
    library.reset();
    EXPECT_EQ(bus.calls().back(), "FreeLibrary");
    EXPECT_EQ(bus.misuses(), Calls{});
}

// As without hidapi on Linux: no dialog here, every command NotSent, nothing searched.
TEST(LoadHidLibrary, WithoutHidDllNothingIsLookedUpAndEveryCommandIsNotSent) {
    // When HID.DLL is missing, the load is the only call made. No name is looked up and no device
    // is searched, even though a reader is on the bus.
    winsim::SimulatedWindowsBus bus;
    bus.hidDllPresent = false;
    bus.add(winsim::reader("rdr"));
    {
        const reader::ScopedHidLibrary library;
        EXPECT_FALSE(library.loaded());
        EXPECT_EQ(reader::EraseConfig(0), CommandResult::NotSent);
        EXPECT_TRUE(reader::ListReaders().empty());
    }
    EXPECT_EQ(bus.calls(), Calls{LoadFromSystemFolder});
    // The table is left empty, so a command finds no entry to call.
    EXPECT_EQ(HidEntryPoints.HidD_SetFeature, nullptr);
    expectHeldOnly(bus, {});
}

// These seven names are the ones an erase and its search call. Every other name, missing one at a
// time, still lets the erase succeed and leaves nothing open.
TEST(LoadHidLibrary, ANameThatIsLookedUpOnlyMayBeMissing) {
    const std::set<std::string> called = {
        "HidD_GetHidGuid", "HidD_GetAttributes", "HidD_GetPreparsedData", "HidD_FreePreparsedData",
        "HidP_GetCaps",    "HidD_GetFeature",    "HidD_SetFeature",
    };
    for (const std::string& name : HidNames) {
        if (called.contains(name)) {
            continue;
        }
        SCOPED_TRACE(name);
        winsim::SimulatedWindowsBus bus;
        bus.missingNames = {name};
        bus.add(winsim::reader("rdr"));
        {
            const reader::ScopedHidLibrary library;
            EXPECT_EQ(reader::EraseConfig(0), CommandResult::Ok);
        }
        expectHeldOnly(bus, {});
    }
}

// A name that is called and missing: its call counts as failed, or is left out where its result
// does not matter; it is never called.
TEST(LoadHidLibrary, ACalledNameThatIsMissingFailsItsCallOrIsLeftOut) {
    // For each missing name, the row gives the erase's result, the devices still open while the
    // library is loaded, and the last calls made.
    struct Row {
        const char* name;
        CommandResult erase;
        std::vector<std::string> openAfterwards;
        Calls lastCalls; // how the search or the exchange ended
    };
    // Without HidD_GetAttributes, or without HidD_GetPreparsedData, the device is closed and the
    // search moves to index 1. Without HidP_GetCaps, the reader is still kept and the erase works.
    // A missing HidD_SetFeature or HidD_GetFeature fails the exchange and closes the reader. None
    // of the missing names shows up among the calls.
    const Row rows[] = {
        {"HidD_GetAttributes",
         CommandResult::NotSent,
         {},
         {"release", "CloseHandle rdr", at(1), SearchEnd[0]}},
        {"HidD_GetPreparsedData",
         CommandResult::NotSent,
         {},
         {"HidD_GetAttributes rdr", "CloseHandle rdr", at(1), SearchEnd[0]}},
        {"HidP_GetCaps",
         CommandResult::Ok,
         {"rdr"},
         {"HidD_GetPreparsedData rdr", SearchEnd[0], "HidD_SetFeature rdr", "HidD_GetFeature rdr"}},
        {"HidD_SetFeature",
         CommandResult::NotSent,
         {},
         {"HidP_GetCaps rdr", SearchEnd[0], "CloseHandle rdr", "HidD_FreePreparsedData rdr"}},
        {"HidD_GetFeature",
         CommandResult::ReplyNotRead,
         {},
         {"HidD_SetFeature rdr", "CloseHandle rdr", "HidD_FreePreparsedData rdr"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        winsim::SimulatedWindowsBus bus;
        bus.missingNames = {row.name};
        bus.add(winsim::reader("rdr"));
        {
            const reader::ScopedHidLibrary library;
            EXPECT_EQ(reader::EraseConfig(0), row.erase);
            const Calls& calls = bus.calls();
            // Guards the subtraction below, so the tail taken is never longer than the record.
            ASSERT_GE(calls.size(), row.lastCalls.size());
            EXPECT_EQ(
                Calls(calls.end() - static_cast<std::ptrdiff_t>(row.lastCalls.size()), calls.end()),
                row.lastCalls);
            // Only when HidP_GetCaps is missing does the reader stay open after the erase. The end
            // of the scope then closes it, leaving nothing held.
            EXPECT_EQ(bus.openDevices(), row.openAfterwards);
        }
        expectHeldOnly(bus, {});
    }
}

// Without the class GUID there is nothing to search.
TEST(LoadHidLibrary, WithoutHidD_GetHidGuidNothingIsSearched) {
    // Calls are cleared after loading. With no class GUID, the erase and the list make no call at
    // all, not even SetupDiGetClassDevsA.
    winsim::SimulatedWindowsBus bus;
    bus.missingNames = {"HidD_GetHidGuid"};
    bus.add(winsim::reader("rdr"));
    {
        const reader::ScopedHidLibrary library;
        bus.clearCalls();
        EXPECT_EQ(reader::EraseConfig(0), CommandResult::NotSent);
        EXPECT_TRUE(reader::ListReaders().empty());
        EXPECT_EQ(bus.calls(), Calls{});
    }
    expectHeldOnly(bus, {});
}

// Without HidD_FreePreparsedData the close leaves that call out; the handle is still closed.
TEST(LoadHidLibrary, WithoutFreePreparsedDataTheCloseOnlyClosesTheHandle) {
    // The erase opens the reader with preparsed data it cannot free later. The library is held
    // until the test ends, so the close below runs while the library is still loaded.
    winsim::SimulatedWindowsBus bus;
    bus.missingNames = {"HidD_FreePreparsedData"};
    bus.add(winsim::reader("rdr"));
    const reader::ScopedHidLibrary library;
    ASSERT_EQ(reader::EraseConfig(0), CommandResult::Ok);
    bus.clearCalls();

    reader::CloseReader();

    EXPECT_EQ(bus.calls(), Calls{"CloseHandle rdr"});
    EXPECT_FALSE(reader::ReaderIsOpen());
    EXPECT_EQ(bus.misuses(), Calls{});
}

// The library is set into reader::HidLibrary directly, so ReleaseHidLibrary has something loaded
// to release.
TEST(ReleaseHidLibrary, ClosesTheReaderThenForgetsTheTableAndFreesTheLibrary) {
    winsim::SimulatedWindowsBus bus;
    bus.add(winsim::reader("rdr"));
    reader::HidLibrary = reader::LoadHidLibrary();
    ASSERT_EQ(reader::EraseConfig(0), CommandResult::Ok);
    bus.clearCalls();

    reader::ReleaseHidLibrary();

    // The reader is closed first, handle and then preparsed data, and only then is the library
    // freed.
    EXPECT_EQ(bus.calls(), (Calls{"CloseHandle rdr", "HidD_FreePreparsedData rdr", "FreeLibrary"}));
    EXPECT_EQ(reader::HidLibrary, nullptr);
    EXPECT_EQ(HidEntryPoints.HidD_SetFeature, nullptr);
    // Once released, the library and its table are gone, so a new erase is not sent and leaves
    // nothing behind.
    EXPECT_EQ(reader::EraseConfig(0), CommandResult::NotSent);
    expectHeldOnly(bus, {});
}

} // namespace
