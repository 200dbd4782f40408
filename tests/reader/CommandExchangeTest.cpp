/*
 * Tests for the command layer that sends one fixed-size frame to the reader and reads one reply
 * back. Each test runs on a simulated HID bus with one reader device. The simulator records every
 * frame that is sent and counts enumerations, opens, sends, reads and closes, and it can inject
 * faults into a chosen exchange. Together the tests pin down the expected behaviour: the reader is
 * opened only when the first command needs it, the frame byte layout, how a failed send or a
 * failed reply read changes the connection, how a refusal is reported, and when the caller's block
 * is written.
 */
#include "SimulatedBus.h"

#include "config/ConfigParameter.h"
#include "reader/CommandExchange.h"

#include <algorithm>
#include <functional>

namespace {

using reader::Command;
using reader::CommandExchange;
using reader::EraseConfig;
using reader::ReadConfigBlock;
using reader::ReaderIsOpen;
using reader::WriteConfigBlock;

using Frame = std::array<std::uint8_t, 25>;

// A bus with one reader.
class CommandExchangeTest : public SimulatedBusTest {
protected:
    // Each test starts from the base fixture's fresh bus plus one device under ReaderVendor with
    // product 3. Its index is kept in reader for the fault and inspection calls.
    void SetUp() override {
        SimulatedBusTest::SetUp();
        reader = sim.add_device(ReaderVendor, 3);
    }

    // Copies the first 25 bytes of the index-th command the simulator recorded, counting from
    // zero, so a whole frame can be compared with one std::array equality.
    Frame sentFrame(int index) const {
        const SimReaderCommand command = sim.command(index);
        Frame frame;
        std::copy_n(command.frame, frame.size(), frame.begin());
        return frame;
    }

    // Stays -1 until SetUp runs. A test that rebuilds the bus with newBus must store the new
    // device index here again.
    int reader = -1;
};

// Every byte different from its neighbours and from its block's other copies.
std::array<std::uint8_t, 512> patternImage() {
    std::array<std::uint8_t, 512> image;
    for (std::size_t at = 0; at < image.size(); ++at) {
        // The low byte of at*7 changes at every step, and at/256 adds 1 across the second half of
        // the image. For example, at=1 gives 7, at=0 gives 0 and at=256 gives 1793, which
        // truncates to 1. A block read from the wrong address therefore fails the comparison.
        image[at] = static_cast<std::uint8_t>(at * 7 + at / 256);
    }
    return image;
}

// The reader is opened lazily: nothing is enumerated before the first command, the first write
// finds and opens the device, and the later read reuses the same handle.
TEST_F(CommandExchangeTest, FirstCommandFindsAndOpensTheReader) {
    const Block block = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
                         0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F};
    EXPECT_EQ(sim.counters().enumerations, 0); // nothing is searched before a command

    // The address is a byte offset into the device image, so 0x0010 lands on image bytes 16 to 31.
    EXPECT_EQ(WriteConfigBlock(0x0010, block), CommandResult::Ok);

    const auto image = sim.image(reader);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), image.begin() + 0x10));
    // The send on the closed reader never reached hidapi; the retry is the first send.
    EXPECT_EQ(sim.counters().sends, 1);
    EXPECT_EQ(sim.counters().open_handles, 1);

    Block readBack = filled(0);
    EXPECT_EQ(ReadConfigBlock(0x0010, readBack), CommandResult::Ok);
    EXPECT_EQ(readBack, block);
    EXPECT_EQ(sim.counters().enumerations, 1); // the open reader is kept
    EXPECT_EQ(sim.device_opens(reader), 1);
}

TEST_F(CommandExchangeTest, NoReaderMeansNotSentAndNoReplyRead) {
    sim.unplug(reader);

    EXPECT_EQ(EraseConfig(0), CommandResult::NotSent);

    EXPECT_EQ(sim.counters().sends, 0);
    EXPECT_EQ(sim.counters().reads, 0);
    EXPECT_FALSE(ReaderIsOpen());
}

TEST_F(CommandExchangeTest, FramesAreLaidOutByteForByte) {
    struct Case {
        const char* name;
        std::function<CommandResult()> send;
        Frame frame;
    };
    const Block data = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
                        0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F};
    Block readInto{};
    // Byte 0 is 0x00 and bytes 1 and 2 are 0x01 and 0x02 in every request. Byte 3 is the command,
    // and bytes 4 and 5 hold the address high byte first, so 0x01F0 gives 0x01, 0xF0. Bytes 6 to
    // 21 carry the block only for a write. Every other byte is zero.
    const Case cases[] = {
        {"erase", [] { return EraseConfig(0x0000); }, {0x00, 0x01, 0x02, 0x65, 0x00, 0x00, 0, 0, 0,
                                                       0,    0,    0,    0,    0,    0,    0, 0, 0,
                                                       0,    0,    0,    0,    0,    0,    0}},
        {"write block 31",
         [&] { return WriteConfigBlock(0x01F0, data); },
         {0x00, 0x01, 0x02, 0x77, 0x01, 0xF0, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16,
          0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x00, 0x00, 0x00}},
        {"read block 16",
         [&] { return ReadConfigBlock(0x0100, readInto); },
         {0x00, 0x01, 0x02, 0x72, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0,
          0,    0,    0,    0,    0,    0,    0, 0, 0, 0, 0, 0}},
        {"read block 1",
         [&] { return ReadConfigBlock(0x0010, readInto); },
         {0x00, 0x01, 0x02, 0x72, 0x00, 0x10, 0, 0, 0, 0, 0, 0, 0,
          0,    0,    0,    0,    0,    0,    0, 0, 0, 0, 0, 0}},
    };
    // index follows the order of the commands, so sentFrame(0) is the erase. This holds only
    // because each call on this healthy bus sends exactly one frame.
    for (int index = 0; const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.send(), CommandResult::Ok);
        EXPECT_EQ(sentFrame(index++), c.frame);
    }
}

TEST_F(CommandExchangeTest, ReadReturnsTheBlockAtItsAddress) {
    const auto image = patternImage();
    sim.set_image(reader, image.data());

    // These addresses are the first, second, seventeenth and last 16-byte blocks of the 512-byte
    // image.
    for (const std::uint16_t address : {0x0000, 0x0010, 0x0100, 0x01F0}) {
        SCOPED_TRACE(address);
        Block block = filled(0);
        EXPECT_EQ(ReadConfigBlock(address, block), CommandResult::Ok);
        EXPECT_TRUE(std::equal(block.begin(), block.end(), image.begin() + address));
    }
}

// When the reply cannot be read in full, the exchange reports ReplyNotRead and closes the reader
// without trying again. The next command then opens the device anew.
TEST_F(CommandExchangeTest, FailedReplyReadClosesAndTheNextCommandReconnects) {
    struct Fault {
        const char* name;
        void (*apply)(SimReader&, int reader);
    };
    const Fault faults[] = {
        {"read fails",
         [](SimReader& s, int r) {
             s.fail_reply_read(r, 0);
         }},
        {"one byte short",
         [](SimReader& s, int r) {
             s.short_reply(r, 0, 24);
         }},
        {"report id only",
         [](SimReader& s, int r) {
             s.short_reply(r, 0, 1);
         }},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        // The bus is rebuilt for each fault so the counters start at zero and no earlier fault
        // carries over. The device must therefore be added again.
        newBus();
        reader = sim.add_device(ReaderVendor, 3);
        fault.apply(sim, reader);

        EXPECT_EQ(EraseConfig(0), CommandResult::ReplyNotRead);
        EXPECT_FALSE(ReaderIsOpen());
        EXPECT_EQ(sim.counters().open_handles, 0);
        EXPECT_EQ(sim.counters().reads, 1); // never retried

        // The reconnect is the device's second open.
        EXPECT_EQ(EraseConfig(0), CommandResult::Ok);
        EXPECT_EQ(sim.device_opens(reader), 2);
    }
}

TEST_F(CommandExchangeTest, FailedSendReconnectsAndRetriesOnce) {
    struct Case {
        const char* name;
        void (*fault)(SimReader&, int reader); // for the second command, exchange 1 on
        CommandResult result;
        int readerOpens;
        int openHandles;
        int commandsTaken;
    };
    // Exchanges are counted from zero, and the ASSERTed erase below is exchange 0. A fault at 1
    // therefore hits the second erase's first send, and a fault at 2 hits its one retry. Sending
    // 24 of the 25 bytes counts as a failed send. Each expected pair follows the same pattern: Ok
    // with 2 opens and 1 handle when the retry gets through, and NotSent with no handle otherwise.
    const Case cases[] = {
        {"send fails", [](SimReader& s, int r) { s.fail_send(r, 1); }, CommandResult::Ok, 2, 1, 2},
        {"send is short", [](SimReader& s, int r) { s.short_send(r, 1, 24); }, CommandResult::Ok, 2,
         1, 2},
        {"retry fails too",
         [](SimReader& s, int r) {
             s.fail_send(r, 1);
             s.fail_send(r, 2);
         },
         CommandResult::NotSent, 2, 0, 1},
        {"retry is short too",
         [](SimReader& s, int r) {
             s.short_send(r, 1, 24);
             s.short_send(r, 2, 24);
         },
         CommandResult::NotSent, 2, 0, 1},
        {"unplugged", [](SimReader& s, int r) { s.unplug(r); }, CommandResult::NotSent, 1, 0, 1},
        {"unplugged and plugged back",
         [](SimReader& s, int r) {
             s.unplug(r);
             s.plug(r);
         },
         CommandResult::Ok, 2, 1, 2},
        {"unplugged as the send reaches it", [](SimReader& s, int r) { s.unplug_at(r, 1, 0); },
         CommandResult::NotSent, 1, 0, 1},
        {"unplugged and plugged back as the send reaches it",
         [](SimReader& s, int r) { s.unplug_at(r, 1, 1); }, CommandResult::Ok, 2, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        newBus();
        reader = sim.add_device(ReaderVendor, 3);
        // The reader must already be open before the fault is set, so that the failed send is the
        // thing that triggers the reconnect.
        ASSERT_EQ(EraseConfig(0), CommandResult::Ok);
        c.fault(sim, reader);

        EXPECT_EQ(EraseConfig(0), c.result);

        EXPECT_EQ(sim.device_opens(reader), c.readerOpens);
        EXPECT_EQ(sim.counters().open_handles, c.openHandles);
        // ReaderIsOpen must agree with the simulator's own count of handles still held.
        EXPECT_EQ(ReaderIsOpen(), c.openHandles == 1);
        EXPECT_EQ(sim.command_count(), c.commandsTaken);
        // A command that was not sent reads no reply.
        EXPECT_EQ(sim.counters().reads, c.commandsTaken);
    }
}

// A reply whose status byte is not zero gives Refused. Both '1' and 0xFF count as a refusal.
// Unlike a transport failure, a refusal neither closes the reader nor makes the next command
// enumerate again.
TEST_F(CommandExchangeTest, RefusalGivesMinusOneAndKeepsTheReaderOpen) {
    struct Case {
        Command command;
        std::function<CommandResult()> send;
    };
    Block block = filled(0x42);
    const Case cases[] = {
        {Command::Erase,
         [] {
             return EraseConfig(0x0000);
         }},
        {Command::Write,
         [&] {
             return WriteConfigBlock(0x0020, block);
         }},
        {Command::Read,
         [&] {
             return ReadConfigBlock(0x0020, block);
         }},
    };
    sim.refuse(reader, letter(Command::Erase), 0x0000, '1', nullptr);
    sim.refuse(reader, letter(Command::Write), 0x0020, '1', nullptr);
    sim.refuse(reader, letter(Command::Read), 0x0020, 0xFF, nullptr);

    for (const Case& c : cases) {
        SCOPED_TRACE(letter(c.command));
        EXPECT_EQ(c.send(), CommandResult::Refused);
        EXPECT_TRUE(ReaderIsOpen());
    }
    // The simulator carried out none of the refused commands, so the image is still the default
    // one.
    EXPECT_EQ(sim.image(reader), config::DefaultConfig); // nothing was carried out
    EXPECT_EQ(sim.counters().closes, 0);
    EXPECT_EQ(sim.counters().enumerations, 1);
}

TEST_F(CommandExchangeTest, RefusedReadStillOverwritesTheCallersBlock) {
    const Block refusalData = filled(0xAA);
    // The refusal reply also carries 0xAA data, and a read copies that data into the caller's
    // block even though the result is Refused.
    sim.refuse(reader, letter(Command::Read), 0x0030, '1', refusalData.data());
    Block block = filled(0x55);

    EXPECT_EQ(ReadConfigBlock(0x0030, block), CommandResult::Refused);

    EXPECT_EQ(block, filled(0xAA));
}

// A read that is never sent, or whose reply is lost or short, leaves the caller's block exactly as
// it was. Contrast this with the refused read above.
TEST_F(CommandExchangeTest, FailedReadExchangeLeavesTheCallersBlock) {
    struct Case {
        const char* name;
        void (*fault)(SimReader&, int reader);
        CommandResult result;
    };
    const Case cases[] = {
        {"no reader", [](SimReader& s, int r) { s.unplug(r); }, CommandResult::NotSent},
        {"reply not read", [](SimReader& s, int r) { s.fail_reply_read(r, 0); },
         CommandResult::ReplyNotRead},
        {"reply short", [](SimReader& s, int r) { s.short_reply(r, 0, 20); },
         CommandResult::ReplyNotRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        newBus();
        reader = sim.add_device(ReaderVendor, 3);
        c.fault(sim, reader);
        Block block = filled(0x55);

        EXPECT_EQ(ReadConfigBlock(0x0000, block), c.result);

        EXPECT_EQ(block, filled(0x55));
    }
}

TEST_F(CommandExchangeTest, ReplyWithStatusZeroIsSuccessEvenIfNothingElseMatches) {
    // Another address, other data, other fixed bytes: only byte 3 counts.
    const Frame reply = {0x00, 0x7F, 0x7F, '0',  0x01, 0xF0, 0x99, 0x99, 0x99,
                         0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99,
                         0x99, 0x99, 0x99, 0x99, 0xEE, 0xEE, 0xEE};
    // One reply per exchange, covering the erase, the write and the read that follow.
    for (int exchange = 0; exchange < 3; ++exchange) {
        sim.set_reply(reader, exchange, reply.data());
    }
    Block block = filled(0x42);

    EXPECT_EQ(EraseConfig(0x0000), CommandResult::Ok);
    EXPECT_EQ(WriteConfigBlock(0x0010, block), CommandResult::Ok);
    EXPECT_EQ(ReadConfigBlock(0x0020, block), CommandResult::Ok);

    // The read copies bytes 6 to 21 of the reply, all 0x99, and ignores the address it asked for.
    EXPECT_EQ(block, filled(0x99));
}

// CommandExchange is called directly with a frame built by makeCommandFrame. With no reader on the
// bus, the caller's reply buffer must keep every one of its 0x5A bytes.
TEST_F(CommandExchangeTest, ExchangeLeavesTheReplyUntouchedWhenNotSent) {
    sim.unplug(reader);
    const reader::CommandFrame request = reader::makeCommandFrame(Command::Read, 0x0000);
    reader::CommandFrame reply;
    reply.fill(0x5A);

    EXPECT_EQ(CommandExchange(request, reply), CommandResult::NotSent);

    reader::CommandFrame untouched;
    untouched.fill(0x5A);
    EXPECT_EQ(reply, untouched);
}

} // namespace
