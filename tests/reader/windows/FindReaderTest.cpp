// The search for the reader through SetupAPI and HID.DLL, call by call, on a simulated bus.

#include "BoundBus.h"

#include "reader/ReaderConnection.h"
#include "reader/windows/ReaderHandle.h"

#include <functional>

namespace {

using reader::FindReader;
using reader::ReaderIsOpen;
using winsim::Opens;
using winsim::SizeQuery;

// The keyboard is turned away by its attributes, and rdrA is skipped because neither open
// succeeds. rdrB is accepted and ends the search, so rdrC at index 3 is never enumerated.
TEST(FindReader, AcceptsTheSecondReaderAfterAKeyboardAndAFailedOpen) {
    BoundBus bus;
    bus.add(winsim::keyboard("kbd"));
    winsim::Device unopenable = winsim::reader("rdrA");
    unopenable.opens = Opens::Never;
    bus.add(unopenable);
    bus.add(winsim::reader("rdrB"));
    bus.add(winsim::reader("rdrC"));

    FindReader();

    // Each device's path is released after its open attempts, whether they succeeded or not.
    // SearchEnd comes only once, after the accepted reader.
    EXPECT_EQ(bus.calls(), joined({SearchStart,
                                   // The keyboard opens for queries only and is no reader.
                                   detailRead(0, "kbd"),
                                   openedForQueries("kbd"),
                                   rejectedByAttributes("kbd"),
                                   // The first reader opens neither way and is skipped.
                                   detailRead(1, "rdrA"),
                                   {"CreateFileA rdrA rw", "CreateFileA rdrA 0", "release"},
                                   // The second is the reader; the third is never looked at.
                                   detailRead(2, "rdrB"),
                                   openedReadWrite("rdrB"),
                                   accepted("rdrB"),
                                   SearchEnd}));
    EXPECT_TRUE(ReaderIsOpen());
    // Only rdrB is left open with its preparsed data. The keyboard's handle was closed, and no set
    // or detail buffer is held.
    expectHeldOnly(bus, {"rdrB"});
}

// Each step of the search that can fail, on the first interface of a bus whose second is a
// reader that works: the calls up to the failure, what the search does then, and what is left.
TEST(FindReader, FailureAtEachStepOfTheSearch) {
    // Each step spoils the first interface, then runs a whole search on a fresh BoundBus whose
    // second interface, "next", is a working reader.
    struct Step {
        const char* name;
        std::function<void(winsim::SimulatedWindowsBus&, winsim::Device& first)> fail;
        Calls calls;        // the whole search
        // Null when no reader should be open at the end.
        const char* reader; // the accepted reader, or none
    };
    const Calls nextAccepted =
        joined({detailRead(1, "next"), openedReadWrite("next"), accepted("next")});
    const Calls firstDetail = detailRead(0, "first");
    const Step steps[] = {
        {"no device information set", [](auto& bus, auto&) { bus.setFails = true; }, SearchStart,
         nullptr},
        {"the enumeration fails: the search ends with no reader",
         [](auto& bus, auto&) { bus.enumerationFailsAt = 0; },
         joined({SearchStart, {at(0)}, SearchEnd}), nullptr},
        {"the size query fails with another error",
         [](auto&, auto& first) { first.sizeQuery = SizeQuery::FailsOtherwise; },
         joined({SearchStart,
                 {at(0), "SetupDiGetDeviceInterfaceDetailA first size", "GetLastError"},
                 nextAccepted,
                 SearchEnd}),
         "next"},
        {"the size query succeeds",
         [](auto&, auto& first) { first.sizeQuery = SizeQuery::Succeeds; },
         joined({SearchStart,
                 {at(0), "SetupDiGetDeviceInterfaceDetailA first size"},
                 nextAccepted,
                 SearchEnd}),
         "next"},
        {"the detail cannot be read", [](auto&, auto& first) { first.detailReads = false; },
         joined({SearchStart, firstDetail, {"release"}, nextAccepted, SearchEnd}), "next"},
        {"neither open succeeds", [](auto&, auto& first) { first.opens = Opens::Never; },
         joined({SearchStart,
                 firstDetail,
                 {"CreateFileA first rw", "CreateFileA first 0", "release"},
                 nextAccepted,
                 SearchEnd}),
         "next"},
        {"the attributes cannot be read", [](auto&, auto& first) { first.attributesRead = false; },
         joined({SearchStart, firstDetail, openedReadWrite("first"), rejectedByAttributes("first"),
                 nextAccepted, SearchEnd}),
         "next"},
        {"the maker's, but not a reader", [](auto&, auto& first) { first.productId = 4; },
         joined({SearchStart, firstDetail, openedReadWrite("first"), rejectedByAttributes("first"),
                 nextAccepted, SearchEnd}),
         "next"},
        {"another vendor's device that opens both ways",
         [](auto&, auto& first) { first.vendorId = 0x0802; },
         joined({SearchStart, firstDetail, openedReadWrite("first"), rejectedByAttributes("first"),
                 nextAccepted, SearchEnd}),
         "next"},
        {"no preparsed data", [](auto&, auto& first) { first.givesPreparsedData = false; },
         joined({SearchStart,
                 firstDetail,
                 openedReadWrite("first"),
                 {"HidD_GetAttributes first", "HidD_GetPreparsedData first", "CloseHandle first"},
                 nextAccepted,
                 SearchEnd}),
         "next"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        BoundBus bus;
        winsim::Device first = winsim::reader("first");
        step.fail(bus, first);
        bus.add(first);
        bus.add(winsim::reader("next", 9));

        FindReader();

        EXPECT_EQ(bus.calls(), step.calls);
        EXPECT_EQ(ReaderIsOpen(), step.reader != nullptr);
        // What is left open must be just the accepted reader, or nothing.
        expectHeldOnly(bus, step.reader != nullptr ? Calls{step.reader} : Calls{});
    }
}

// A failed enumeration at index 1 ends the search with no reader, even though a reader is at index
// 1.
TEST(FindReader, AFailedEnumerationAfterAKeyboardEndsTheSearch) {
    BoundBus bus;
    bus.add(winsim::keyboard("kbd"));
    bus.add(winsim::reader("rdr"));
    bus.enumerationFailsAt = 1;

    FindReader();

    EXPECT_EQ(bus.calls(), joined({SearchStart,
                                   detailRead(0, "kbd"),
                                   openedForQueries("kbd"),
                                   rejectedByAttributes("kbd"),
                                   {at(1)},
                                   SearchEnd}));
    EXPECT_FALSE(ReaderIsOpen());
    expectHeldOnly(bus, {});
}

// A reader that opens only for queries is still accepted. The handle it keeps is the one opened
// with access 0, as lastAccess shows.
TEST(FindReader, AReaderThatOpensForQueriesOnlyIsTakenWithThatHandle) {
    BoundBus bus;
    bus.add(winsim::keyboard("kbd"));
    bus.add(winsim::keyboard("mouse"));
    winsim::Device queryOnly = winsim::reader("rdr", 14);
    queryOnly.opens = Opens::QueryOnly;
    const int reader = bus.add(queryOnly);

    FindReader();

    EXPECT_TRUE(ReaderIsOpen());
    EXPECT_EQ(bus.lastAccess(reader), "0");
    expectHeldOnly(bus, {"rdr"});
}

TEST(FindReader, EveryReaderIdentityIsAcceptedAndNoOther) {
    struct Identity {
        USHORT vendor;
        USHORT product;
        bool reader;
    };
    // With vendor 0x0801, products 1, 2, 3, 9 and 14 are accepted, and 0, 4 and 15 are not.
    // Vendors 0x0800 and 0x1801 are turned away even for product 3, so a vendor that differs from
    // 0x0801 by only one bit is not accepted.
    const Identity identities[] = {
        {0x0801, 1, true},  {0x0801, 2, true},  {0x0801, 3, true},  {0x0801, 9, true},
        {0x0801, 14, true}, {0x0801, 0, false}, {0x0801, 4, false}, {0x0801, 15, false},
        {0x0800, 3, false}, {0x1801, 3, false},
    };
    for (const Identity& identity : identities) {
        // The trace shows the identity in hex, such as "801:3".
        SCOPED_TRACE(::testing::Message()
                     << std::hex << identity.vendor << ":" << identity.product);
        BoundBus bus;
        winsim::Device device = winsim::reader("dev", identity.product);
        device.vendorId = identity.vendor;
        bus.add(device);

        FindReader();

        EXPECT_EQ(ReaderIsOpen(), identity.reader);
        expectHeldOnly(bus, identity.reader ? Calls{"dev"} : Calls{});
    }
}

// Three devices, none of them usable, are searched three times. No search may leave a handle,
// buffer or preparsed data behind, and the reader globals end invalid and null.
TEST(FindReader, RepeatedSearchesWithoutAReaderLeaveNothingBehind) {
    BoundBus bus;
    bus.add(winsim::keyboard("kbd"));
    winsim::Device notReader = winsim::reader("other", 4);
    bus.add(notReader);
    winsim::Device noPreparsed = winsim::reader("rdr");
    noPreparsed.givesPreparsedData = false;
    bus.add(noPreparsed);

    for (int search = 0; search < 3; ++search) {
        FindReader();
        EXPECT_FALSE(ReaderIsOpen());
        expectHeldOnly(bus, {});
    }
    EXPECT_EQ(reader::ReaderHandle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(reader::PreparsedData, nullptr);
}

// The calls are cleared after the search, so only the close's calls are compared.
TEST(CloseReader, ClosesTheHandleBeforeGivingThePreparsedDataBack) {
    BoundBus bus;
    bus.add(winsim::reader("rdr"));
    FindReader();
    ASSERT_TRUE(ReaderIsOpen());
    bus.clearCalls();

    reader::CloseReader();
    reader::CloseReader(); // a second time does nothing

    // The handle is closed before its preparsed data is freed. The second close adds no calls.
    EXPECT_EQ(bus.calls(), (Calls{"CloseHandle rdr", "HidD_FreePreparsedData rdr"}));
    EXPECT_FALSE(ReaderIsOpen());
    expectHeldOnly(bus, {});
}

} // namespace
