#include "SimulatedBus.h"

#include "reader/CommandExchange.h"

namespace {

using reader::FindReader;
using reader::ReaderHandle;

using ReaderConnectionTest = SimulatedBusTest;

TEST_F(ReaderConnectionTest, OnlyTheReaderIdentityIsOpened) {
    struct Identity {
        unsigned short vendor;
        unsigned short product;
        bool reader;
    };
    const Identity identities[] = {
        {ReaderVendor, 1, true},   {ReaderVendor, 2, true},   {ReaderVendor, 3, true},
        {ReaderVendor, 9, true},   {ReaderVendor, 14, true},  {ReaderVendor, 0, false},
        {ReaderVendor, 4, false},  {ReaderVendor, 8, false},  {ReaderVendor, 10, false},
        {ReaderVendor, 13, false}, {ReaderVendor, 15, false}, {ReaderVendor, 0x0103, false},
        {0x0800, 3, false},        {0x0802, 3, false},        {0x1801, 3, false},
        {OtherVendor, 1, false},
    };
    for (const Identity& identity : identities) {
        SCOPED_TRACE(::testing::Message()
                     << std::hex << identity.vendor << ":" << identity.product);
        newBus();
        const int device = sim.add_device(identity.vendor, identity.product);

        FindReader();

        EXPECT_EQ(ReaderHandle != nullptr, identity.reader);
        // A device whose record lacks the identity is never opened at all.
        EXPECT_EQ(sim.device_opens(device), identity.reader ? 1 : 0);
    }
}

TEST_F(ReaderConnectionTest, FirstReaderInEnumerationOrderIsUsedAndNoLaterOneOpened) {
    const int keyboard = sim.add_device(OtherVendor, 1);
    const int notReader = sim.add_device(ReaderVendor, 4);
    const int first = sim.add_device(ReaderVendor, 3);
    const int later = sim.add_device(ReaderVendor, 1);

    ASSERT_EQ(reader::EraseConfig(0), CommandResult::Ok);

    EXPECT_EQ(sim.device_opens(keyboard), 0);
    EXPECT_EQ(sim.device_opens(notReader), 0);
    EXPECT_EQ(sim.device_opens(first), 1);
    EXPECT_EQ(sim.device_opens(later), 0);
    EXPECT_EQ(sim.command(0).device, first);
    EXPECT_EQ(sim.counters().open_handles, 1);
}

TEST_F(ReaderConnectionTest, RejectedCandidateIsClosedAndTheNextReaderUsed) {
    struct Rejection {
        const char* name;
        void (*apply)(SimReader&, int device);
        bool opens; // whether hid_open_path gave a device that then had to be closed
    };
    const Rejection rejections[] = {
        {"open fails", [](SimReader& s, int d) { s.fail_open(d); }, false},
        {"no device info", [](SimReader& s, int d) { s.fail_device_info(d); }, true},
        {"open device is not a reader",
         [](SimReader& s, int d) { s.set_identity_on_open(d, ReaderVendor, 4); }, true},
        {"open device is another vendor's",
         [](SimReader& s, int d) { s.set_identity_on_open(d, OtherVendor, 3); }, true},
    };
    for (const Rejection& rejection : rejections) {
        SCOPED_TRACE(rejection.name);
        newBus();
        const int rejected = sim.add_device(ReaderVendor, 3);
        const int next = sim.add_device(ReaderVendor, 9);
        rejection.apply(sim, rejected);

        ASSERT_EQ(reader::EraseConfig(0), CommandResult::Ok);

        EXPECT_EQ(sim.device_opens(rejected), 1);
        EXPECT_EQ(sim.device_opens(next), 1);
        EXPECT_EQ(sim.counters().closes, rejection.opens ? 1 : 0);
        EXPECT_EQ(sim.counters().open_handles, 1);
        EXPECT_EQ(sim.command(0).device, next);
    }
}

TEST_F(ReaderConnectionTest, RepeatedSearchesWithoutReaderLeaveNothingBehind) {
    struct Bus {
        const char* name;
        void (*fill)(SimReader&);
    };
    const Bus buses[] = {
        {"empty",
         [](SimReader&) {
         }},
        {"other devices",
         [](SimReader& s) {
             s.add_device(OtherVendor, 1);
             s.add_device(ReaderVendor, 4);
         }},
        {"readers that fail",
         [](SimReader& s) {
             s.fail_open(s.add_device(ReaderVendor, 1));
             s.fail_device_info(s.add_device(ReaderVendor, 2));
             s.set_identity_on_open(s.add_device(ReaderVendor, 3), ReaderVendor, 5);
         }},
    };
    for (const Bus& bus : buses) {
        SCOPED_TRACE(bus.name);
        newBus();
        bus.fill(sim);

        for (int search = 0; search < 3; ++search) {
            FindReader();
            EXPECT_EQ(ReaderHandle, nullptr);
        }

        const SimReaderCounters after = sim.counters();
        EXPECT_EQ(after.enumerations, 3);
        EXPECT_EQ(after.lists_held, 0);
        EXPECT_EQ(after.opens, after.closes);
        EXPECT_EQ(after.open_handles, 0);
    }
}

TEST_F(ReaderConnectionTest, CloseReaderTwiceActsAsOnce) {
    sim.add_device(ReaderVendor, 3);
    reader::CloseReader(); // nothing open yet
    FindReader();
    ASSERT_NE(ReaderHandle, nullptr);

    reader::CloseReader();
    reader::CloseReader();

    EXPECT_EQ(ReaderHandle, nullptr);
    EXPECT_EQ(sim.counters().closes, 1);
    EXPECT_EQ(sim.counters().open_handles, 0);
}

} // namespace
