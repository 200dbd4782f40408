// Listing the readers, opening one by its path, and pinning the exchange to it, on Windows.

#include "BoundBus.h"

#include "reader/CommandExchange.h"
#include "reader/ReaderConnection.h"

#include <algorithm>
#include <string>

namespace {

using reader::CommandResult;
using reader::ReaderCandidate;
using winsim::Device;

bool anyCall(const winsim::SimulatedWindowsBus& bus, const std::string& call) {
    return std::ranges::find(bus.calls(), call) != bus.calls().end();
}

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

    const std::vector<ReaderCandidate> candidates = reader::ListReaders();

    const std::vector<ReaderCandidate> expected = {
        {named.path(), 0x0801, 2, L"Maker", L"Swipe Reader", std::wstring(126, L'7')},
        {bus.device(second).path(), 0x0801, 9, L"", L"", L""},
    };
    EXPECT_EQ(candidates, expected);
    for (const int device : {keyboard, first, other, second}) {
        EXPECT_EQ(bus.lastAccess(device), "0");
    }
    EXPECT_TRUE(anyCall(bus, "HidD_GetSerialNumberString rdrA"));
    EXPECT_FALSE(anyCall(bus, "HidD_GetSerialNumberString kbd"));
    EXPECT_FALSE(reader::ReaderIsOpen());
    expectHeldOnly(bus, {});
}

TEST(OpenReader, OpensTheListedReaderAtThePathAndNoOtherDevice) {
    BoundBus bus;
    const int keyboard = bus.add(winsim::keyboard("kbd"));
    bus.add(winsim::reader("rdrA"));
    const int wanted = bus.add(winsim::reader("rdrB"));

    EXPECT_FALSE(reader::OpenReader(bus.device(keyboard).path()));
    EXPECT_FALSE(reader::OpenReader("\\\\?\\hid#absent#1"));
    EXPECT_FALSE(reader::ReaderIsOpen());
    ASSERT_TRUE(reader::OpenReader(bus.device(wanted).path()));

    EXPECT_EQ(bus.lastAccess(wanted), "rw");
    EXPECT_EQ(reader::EraseConfig(0), CommandResult::Ok);
    ASSERT_EQ(bus.commands().size(), 1u);
    EXPECT_EQ(bus.commands()[0].first, "rdrB");
    expectHeldOnly(bus, {"rdrB"});
}

// Within one transfer a reconnect reaches the reader it started with, or none.
TEST(ReaderPin, AReconnectReachesThePinnedReaderOnly) {
    BoundBus bus;
    bus.add(winsim::reader("rdrA"));
    const int pinned = bus.add(winsim::reader("rdrB"));
    {
        const reader::ReaderPin pin(bus.device(pinned).path());
        EXPECT_EQ(reader::EraseConfig(0), CommandResult::Ok);

        bus.unplug(pinned);
        EXPECT_EQ(reader::EraseConfig(0), CommandResult::NotSent); // rdrA is there, not taken
        EXPECT_FALSE(reader::ReaderIsOpen());

        bus.plug(pinned);
        EXPECT_EQ(reader::EraseConfig(0), CommandResult::Ok);
    }
    ASSERT_EQ(bus.commands().size(), 2u);
    EXPECT_EQ(bus.commands()[0].first, "rdrB");
    EXPECT_EQ(bus.commands()[1].first, "rdrB");
    expectHeldOnly(bus, {}); // the pin's end closed the reader
}

} // namespace
