/*
 * Tests for finding, listing, opening, closing and pinning the reader on the simulated bus. The
 * search enumerates devices and opens only records whose vendor and product match a reader
 * identity, in enumeration order. It then confirms each opened device and closes any candidate it
 * rejects. TryOpenReader and OpenReader open one given path and report a status with the library's
 * error text. A ReaderPin restricts reconnects to a single path for as long as it exists.
 */
#include "SimulatedBus.h"

#include "reader/CommandExchange.h"

#include <cerrno>
#include <string>
#include <vector>

namespace {

using reader::FindReader;
using reader::ReaderCandidate;
using reader::ReaderIsOpen;

using ReaderConnectionTest = SimulatedBusTest;

TEST_F(ReaderConnectionTest, OnlyTheReaderIdentityIsOpened) {
    struct Identity {
        unsigned short vendor;
        unsigned short product;
        bool reader;
    };
    // Only products 1, 2, 3, 9 and 14 under ReaderVendor are accepted. Neighbouring product
    // numbers, other vendor values and OtherVendor are all refused.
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

        EXPECT_EQ(ReaderIsOpen(), identity.reader);
        // A device whose record lacks the identity is never opened at all.
        EXPECT_EQ(sim.device_opens(device), identity.reader ? 1 : 0);
    }
}

// The scan stops at the first accepted reader. Devices before it that do not match are never
// opened, and readers after it are never tried.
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

// A candidate can be rejected because the open fails, because its device info cannot be read, or
// because the opened device reports an identity that is not a reader. In each case the search
// moves on to the next reader and sends the command there.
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
        // A close is expected only when hid_open_path actually returned a handle.
        EXPECT_EQ(sim.counters().closes, rejection.opens ? 1 : 0);
        EXPECT_EQ(sim.counters().open_handles, 1);
        EXPECT_EQ(sim.command(0).device, next);
    }
}

// Three searches that all find nothing must leave no enumeration list held and no handle open,
// whatever devices the bus holds.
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
            EXPECT_FALSE(ReaderIsOpen());
        }

        const SimReaderCounters after = sim.counters();
        EXPECT_EQ(after.enumerations, 3);
        EXPECT_EQ(after.lists_held, 0);
        // Every open that the failing readers caused was matched by a close.
        EXPECT_EQ(after.opens, after.closes);
        EXPECT_EQ(after.open_handles, 0);
    }
}

// Closing when nothing is open does nothing. After the reader is found, the second of two closes
// calls hid_close no more.
TEST_F(ReaderConnectionTest, CloseReaderTwiceActsAsOnce) {
    sim.add_device(ReaderVendor, 3);
    reader::CloseReader(); // nothing open yet
    FindReader();
    ASSERT_TRUE(ReaderIsOpen());

    reader::CloseReader();
    reader::CloseReader();

    EXPECT_FALSE(ReaderIsOpen());
    EXPECT_EQ(sim.counters().closes, 1);
    EXPECT_EQ(sim.counters().open_handles, 0);
}

// Listing follows enumeration order, keeps only reader identities, and copies each record's path,
// identity and three strings without opening any device.
TEST_F(ReaderConnectionTest, ListingNamesEveryReaderAndOpensNothing) {
    sim.add_device(OtherVendor, 1);
    sim.add_device(ReaderVendor, 4);
    const int first = sim.add_device(ReaderVendor, 3);
    sim.set_strings(first, L"Maker", L"Card Reader \u00e9", L"SN-0001");
    const int second = sim.add_device(ReaderVendor, 14);
    const int third = sim.add_device(ReaderVendor, 1);
    // A null product string is listed as an empty string, the same as a string that really is
    // empty.
    sim.set_strings(third, L"", nullptr, L"7");
    sim.add_device(OtherVendor, 2);

    const std::vector<ReaderCandidate> listed = reader::ListReaders();

    const std::vector<ReaderCandidate> expected = {
        {sim.path(first), ReaderVendor, 3, L"Maker", L"Card Reader \u00e9", L"SN-0001"},
        {sim.path(second), ReaderVendor, 14, L"", L"", L""},
        {sim.path(third), ReaderVendor, 1, L"", L"", L"7"},
    };
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(sim.counters().opens, 0);
    EXPECT_EQ(sim.device_opens(second), 0);
    EXPECT_EQ(sim.counters().enumerations, 1);
    EXPECT_EQ(sim.counters().lists_held, 0);
    EXPECT_FALSE(ReaderIsOpen());
}

TEST_F(ReaderConnectionTest, OpeningAPathOpensOnlyThatReader) {
    struct Case {
        const char* name;
        int device; // whose path is asked for; -1 for a path that no device has
        void (*fault)(SimReader&, int device);
        bool opened;
        int opens; // hid_open_path calls on the device's path
    };
    // Devices: 0 another vendor's, 1 the reader vendor's non-reader, 2 and 3 readers.
    const Case cases[] = {
        {"the second reader", 3, nullptr, true, 1},
        {"the first reader", 2, nullptr, true, 1},
        {"not a reader", 1, nullptr, false, 0},
        {"another vendor's device", 0, nullptr, false, 0},
        {"no such path", -1, nullptr, false, 0},
        {"open fails", 3, [](SimReader& s, int d) { s.fail_open(d); }, false, 1},
        {"does not confirm", 3,
         [](SimReader& s, int d) { s.set_identity_on_open(d, ReaderVendor, 4); }, false, 1},
        {"unplugged", 3, [](SimReader& s, int d) { s.unplug(d); }, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        newBus();
        sim.add_device(OtherVendor, 1);
        sim.add_device(ReaderVendor, 4);
        sim.add_device(ReaderVendor, 3);
        sim.add_device(ReaderVendor, 9);
        if (c.fault != nullptr) {
            c.fault(sim, c.device);
        }
        // Case -1 uses a path that no simulated device reports.
        const std::string path = c.device < 0 ? "/dev/nothing" : sim.path(c.device);

        EXPECT_EQ(reader::OpenReader(path), c.opened);

        EXPECT_EQ(ReaderIsOpen(), c.opened);
        EXPECT_EQ(sim.counters().open_handles, c.opened ? 1 : 0);
        for (int device = 0; device < 4; ++device) {
            // Only the device whose path was given may show any open.
            EXPECT_EQ(sim.device_opens(device), device == c.device ? c.opens : 0) << device;
        }
    }
}

TEST_F(ReaderConnectionTest, AFailedOpenSaysWhy) {
    using reader::OpenStatus;
    struct Case {
        const char* name;
        void (*fault)(SimReader&, int device);
        std::string path;
        reader::OpenResult result;
    };
    // The first device's path, in the simulated library's folder.
    const std::string first = sim.pathInFolder("simhid0");
    // The message is the library's prefix naming the path, followed by the system's text for the
    // errno that the simulator set.
    const std::string failed = "Failed to open a device with path '" + first + "': ";
    // EACCES and EPERM both map to PermissionDenied, EBUSY to Busy, and ENODEV to Gone, while any
    // other open failure gives Failed. A device that opens but does not confirm gives NotConfirmed
    // with empty text, and so does a path that no device lists, which gives Gone.
    const Case cases[] = {
        {"opens", nullptr, first, {OpenStatus::Opened, ""}},
        {"no permission",
         [](SimReader& s, int d) { s.fail_open_with(d, EACCES); },
         first,
         {OpenStatus::PermissionDenied, failed + "Permission denied"}},
        {"not permitted",
         [](SimReader& s, int d) { s.fail_open_with(d, EPERM); },
         first,
         {OpenStatus::PermissionDenied, failed + "Operation not permitted"}},
        {"busy",
         [](SimReader& s, int d) { s.fail_open_with(d, EBUSY); },
         first,
         {OpenStatus::Busy, failed + "Device or resource busy"}},
        {"gone after listing",
         [](SimReader& s, int d) { s.fail_open_with(d, ENODEV); },
         first,
         {OpenStatus::Gone, failed + "No such device"}},
        {"input/output error",
         [](SimReader& s, int d) { s.fail_open(d); },
         first,
         {OpenStatus::Failed, failed + "Input/output error"}},
        {"does not confirm",
         [](SimReader& s, int d) { s.set_identity_on_open(d, ReaderVendor, 4); },
         first,
         {OpenStatus::NotConfirmed, ""}},
        {"not listed", [](SimReader& s, int d) { s.unplug(d); }, first, {OpenStatus::Gone, ""}},
        {"no such path", nullptr, "/dev/hidraw9", {OpenStatus::Gone, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        newBus();
        const int device = sim.add_device(ReaderVendor, 3);
        if (c.fault != nullptr) {
            c.fault(sim, device);
        }

        EXPECT_EQ(reader::TryOpenReader(c.path), c.result);
        // The reader counts as open exactly when the result says it opened.
        EXPECT_EQ(ReaderIsOpen(), c.result.opened());
    }
}

TEST_F(ReaderConnectionTest, WithoutTheLibrarysErrorTextTheSystemsWordsAreGiven) {
    sim.fail_open_with(sim.add_device(ReaderVendor, 3), EACCES);
    // With hid_error cleared, the message is only the system's text for EACCES, with no library
    // prefix.
    reader::HidEntryPoints.hid_error = nullptr;

    EXPECT_EQ(reader::TryOpenReader(sim.path(0)),
              (reader::OpenResult{reader::OpenStatus::PermissionDenied, "Permission denied"}));
}

TEST_F(ReaderConnectionTest, PinnedExchangeReachesOnlyThePinnedReader) {
    const int first = sim.add_device(ReaderVendor, 3);
    const int second = sim.add_device(ReaderVendor, 9);
    {
        // While the pin exists, PinnedReader reports the pinned path and every command goes to
        // that device.
        const reader::ReaderPin pin(sim.path(second));
        EXPECT_EQ(reader::PinnedReader(), sim.path(second));

        ASSERT_EQ(reader::EraseConfig(0), CommandResult::Ok);
        EXPECT_EQ(sim.command(0).device, second);

        // Gone: the reconnect tries the pinned path only, never the other reader.
        sim.unplug(second);
        EXPECT_EQ(reader::EraseConfig(0), CommandResult::NotSent);
        EXPECT_EQ(sim.device_opens(first), 0);
        EXPECT_EQ(sim.command_count(), 1);

        // Once the pinned device is back on the bus, the next command reconnects to it. That
        // command is the second one recorded.
        sim.plug(second);
        EXPECT_EQ(reader::EraseConfig(0), CommandResult::Ok);
        EXPECT_EQ(sim.command(1).device, second);
    }
    // Unpinned: the reader is closed, and the next command finds the first reader again.
    EXPECT_EQ(reader::PinnedReader(), std::nullopt);
    EXPECT_FALSE(ReaderIsOpen());
    EXPECT_EQ(sim.counters().open_handles, 0);
    ASSERT_EQ(reader::EraseConfig(0), CommandResult::Ok);
    EXPECT_EQ(sim.command(2).device, first);
}

// Making a pin closes a reader that is open at another path, and the next command opens the pinned
// one. The first reader is not opened again.
TEST_F(ReaderConnectionTest, PinningClosesAnotherOpenReader) {
    const int first = sim.add_device(ReaderVendor, 3);
    const int second = sim.add_device(ReaderVendor, 9);
    FindReader();
    ASSERT_TRUE(ReaderIsOpen());
    ASSERT_EQ(sim.device_opens(first), 1);

    const reader::ReaderPin pin(sim.path(second));

    EXPECT_FALSE(ReaderIsOpen());
    EXPECT_EQ(sim.counters().open_handles, 0);
    ASSERT_EQ(reader::EraseConfig(0), CommandResult::Ok);
    EXPECT_EQ(sim.command(0).device, second);
    EXPECT_EQ(sim.device_opens(first), 1);
}

} // namespace
