// Listing the readers, opening one by its path, and pinning the exchange to it, on Windows.

#include "BoundBus.h"

#include "reader/CommandExchange.h"
#include "reader/ReaderConnection.h"
#include "reader/ReaderLock.h"

#include <algorithm>
#include <chrono>
#include <string>

namespace {

using reader::CommandResult;
using reader::ReaderCandidate;
using winsim::Device;

// True only when some log entry equals the whole string, device name included, such as
// "HidD_GetSerialNumberString rdrA".
bool anyCall(const winsim::SimulatedWindowsBus& bus, const std::string& call) {
    return std::ranges::find(bus.calls(), call) != bus.calls().end();
}

// Only rdrA and rdrB come back, in the bus's order; the keyboard and the reader with product id 4
// are left out, yet every device is still looked at.
TEST(ListReaders, ListsTheReadersWithTheirStringsAndOpensNothingForReadingOrWriting) {
    BoundBus bus;
    const int keyboard = bus.add(winsim::keyboard("kbd"));
    Device named = winsim::reader("rdrA", 2);
    named.manufacturer = L"Maker";
    named.product = L"Swipe Reader";
    named.serialNumber = std::wstring(126, L'7'); // as long as a USB string can be
    const int first = bus.add(named);
    const int other = bus.add(winsim::reader("other", 4));
    const int second = bus.add(winsim::reader("rdrB", 9)); // reports no strings

    // Listing needs no open reader and no pin; the link opens each device only to query it.
    const std::vector<ReaderCandidate> candidates = reader::ListReaders();

    const std::vector<ReaderCandidate> expected = {
        {named.path(), 0x0801, 2, L"Maker", L"Swipe Reader", std::wstring(126, L'7')},
        {bus.device(second).path(), 0x0801, 9, L"", L"", L""},
    };
    EXPECT_EQ(candidates, expected);
    // "0" for all four devices, listed or not: each was opened with zero access only and never
    // read-write.
    for (const int device : {keyboard, first, other, second}) {
        EXPECT_EQ(bus.lastAccess(device), "0");
    }
    EXPECT_TRUE(anyCall(bus, "HidD_GetSerialNumberString rdrA"));
    // The keyboard is opened and looked at, but its serial number is never asked for.
    EXPECT_FALSE(anyCall(bus, "HidD_GetSerialNumberString kbd"));
    EXPECT_FALSE(reader::ReaderIsOpen());
    // Listing leaves no handle, set or buffer behind.
    expectHeldOnly(bus, {});
}

TEST(OpenReader, OpensTheListedReaderAtThePathAndNoOtherDevice) {
    BoundBus bus;
    const int keyboard = bus.add(winsim::keyboard("kbd"));
    bus.add(winsim::reader("rdrA"));
    const int wanted = bus.add(winsim::reader("rdrB"));

    // Neither a device that is not a reader nor a path that no device has will open, and both
    // leave the link closed.
    EXPECT_FALSE(reader::OpenReader(bus.device(keyboard).path()));
    EXPECT_FALSE(reader::OpenReader("\\\\?\\hid#absent#1"));
    EXPECT_FALSE(reader::ReaderIsOpen());
    ASSERT_TRUE(reader::OpenReader(bus.device(wanted).path()));

    // The reader is held read-write, because feature reports need it.
    EXPECT_EQ(bus.lastAccess(wanted), "rw");
    EXPECT_EQ(reader::EraseConfig(0), CommandResult::Ok);
    // The command reaches rdrB alone, although rdrA is plugged in and is also a reader.
    ASSERT_EQ(bus.commands().size(), 1u);
    EXPECT_EQ(bus.commands()[0].first, "rdrB");
    expectHeldOnly(bus, {"rdrB"});
}

// Why a reader at a path did not open: from the first open's last error, or from what the open
// device showed.
TEST(OpenReader, SaysWhyTheReaderDidNotOpen) {
    struct Case {
        const char* name;
        void (*change)(winsim::SimulatedWindowsBus&, int device);
        reader::OpenStatus status;
        Calls calls;
    };
    // A read-write open fails, the link reads the error, then tries again with zero access; the
    // three refused cases stop there.
    const Calls refused = {"CreateFileA rdr rw", "GetLastError", "CreateFileA rdr 0"};
    // In the last case the zero-access retry succeeds and the reader still counts as opened, so
    // queries go ahead.
    const Case cases[] = {
        {"no right to open it",
         [](auto& bus, int d) { bus.device(d).opens = winsim::Opens::Never; },
         reader::OpenStatus::PermissionDenied, refused},
        {"another program holds it",
         [](auto& bus, int d) {
             bus.device(d).opens = winsim::Opens::Never;
             bus.device(d).openError = ERROR_SHARING_VIOLATION;
         },
         reader::OpenStatus::Busy, refused},
        {"unplugged", [](auto& bus, int d) { bus.unplug(d); }, reader::OpenStatus::Gone, refused},
        {"not a reader once open",
         [](auto& bus, int d) { bus.device(d).productId = 4; },
         reader::OpenStatus::NotConfirmed,
         {"CreateFileA rdr rw", "HidD_GetAttributes rdr", "CloseHandle rdr"}},
        {"no preparsed data",
         [](auto& bus, int d) { bus.device(d).givesPreparsedData = false; },
         reader::OpenStatus::Failed,
         {"CreateFileA rdr rw", "HidD_GetAttributes rdr", "HidD_GetPreparsedData rdr",
          "CloseHandle rdr"}},
        {"open for queries only",
         [](auto& bus, int d) { bus.device(d).opens = winsim::Opens::QueryOnly; },
         reader::OpenStatus::Opened,
         {"CreateFileA rdr rw", "GetLastError", "CreateFileA rdr 0", "HidD_GetAttributes rdr",
          "HidD_GetPreparsedData rdr", "HidP_GetCaps rdr"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh bus for each case, so the call log holds only this open.
        BoundBus bus;
        const int device = bus.add(winsim::reader("rdr"));
        c.change(bus, device);

        // link::open is called directly, so the log shows the open's calls and nothing from a
        // command.
        const reader::OpenResult result = reader::link::open(bus.device(device).path());

        EXPECT_EQ(result.status, c.status);
        // The system's own words for a refused open.
        EXPECT_EQ(!result.message.empty(), c.calls == refused) << result.message;
        EXPECT_EQ(bus.calls(), c.calls);
        // Of all the cases, only the query-only one leaves rdr held; every failure closes what it
        // opened.
        expectHeldOnly(bus, result.opened() ? Calls{"rdr"} : Calls{});
    }
}

// Within one transfer a reconnect reaches the reader it started with, or none.
TEST(ReaderPin, AReconnectReachesThePinnedReaderOnly) {
    BoundBus bus;
    bus.add(winsim::reader("rdrA"));
    const int pinned = bus.add(winsim::reader("rdrB"));
    {
        // While the pin lives, every reconnect may reach only this path.
        const reader::ReaderPin pin(bus.device(pinned).path());
        EXPECT_EQ(reader::EraseConfig(0), CommandResult::Ok);

        // Unplugging kills the handle the link holds, so the next command has to reconnect.
        bus.unplug(pinned);
        EXPECT_EQ(reader::EraseConfig(0), CommandResult::NotSent); // rdrA is there, not taken
        EXPECT_FALSE(reader::ReaderIsOpen());

        // The old handle stays dead after the replug, so this command goes through a fresh open of
        // rdrB.
        bus.plug(pinned);
        EXPECT_EQ(reader::EraseConfig(0), CommandResult::Ok);
    }
    // Both commands went to rdrB, and the one made while it was unplugged sent nothing.
    ASSERT_EQ(bus.commands().size(), 2u);
    EXPECT_EQ(bus.commands()[0].first, "rdrB");
    EXPECT_EQ(bus.commands()[1].first, "rdrB");
    expectHeldOnly(bus, {}); // the pin's end closed the reader
}

// veltranectl's session: the chosen reader locked before any command, every reconnect to it
// alone, the lock let go at the end.
TEST(ReaderSession, TheCommandLinesSessionLocksTheChosenReaderAndKeepsToIt) {
    BoundBus bus;
    Device first = winsim::reader("rdrA");
    first.serialNumber = L"A-1";
    bus.add(first);
    Device chosen = winsim::reader("rdrB");
    chosen.serialNumber = L"B-2";
    const int device = bus.add(chosen);
    {
        // With a wait of zero seconds; index 1 is rdrB, because the list keeps the bus's order.
        const reader::ReaderSession session(reader::ListReaders().at(1), std::chrono::seconds(0));
        EXPECT_FALSE(session.refusal());
        // The session holds the reader's lock, so another taker is refused.
        EXPECT_FALSE(reader::ReaderLock::tryTake(chosen.path()).held());

        EXPECT_EQ(reader::EraseConfig(0), CommandResult::Ok);
        bus.unplug(device);
        EXPECT_EQ(reader::EraseConfig(0), CommandResult::NotSent); // rdrA is not taken instead
    }
    ASSERT_EQ(bus.commands().size(), 1u);
    EXPECT_EQ(bus.commands()[0].first, "rdrB");
    // Once the session is gone, the lock can be taken again; this temporary lets it go at the end
    // of the statement.
    EXPECT_TRUE(reader::ReaderLock::tryTake(chosen.path()).held());
    expectHeldOnly(bus, {});
}

TEST(ReaderSession, AReaderThatAnotherHolderHasIsNeitherOpenedNorSentTo) {
    BoundBus bus;
    const Device held = winsim::reader("rdr");
    bus.add(held);
    // The lock is taken before the session starts, so the session finds the reader already held.
    const reader::ReaderLock other = reader::ReaderLock::tryTake(held.path());
    ASSERT_TRUE(other.held());

    // A zero wait means the session gives up at once rather than waiting for the holder.
    const reader::ReaderSession session(reader::ListReaders().at(0), std::chrono::seconds(0));

    ASSERT_TRUE(session.refusal());
    EXPECT_EQ(session.refusal()->status, reader::LockStatus::Busy);
    EXPECT_EQ(reader::EraseConfig(0), CommandResult::NotSent);
    // The refused session never opened the reader for writing, so nothing was sent.
    EXPECT_FALSE(anyCall(bus, "CreateFileA rdr rw"));
    EXPECT_TRUE(bus.commands().empty());
    expectHeldOnly(bus, {});
}

} // namespace
