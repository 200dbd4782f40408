#include "SimulatedBus.h"

#include "config/ConfigParameter.h"
#include "reader/CommandExchange.h"

#include <algorithm>

namespace {

using SimulatedReaderTest = SimulatedBusTest;

config::ConfigParameter loadAll() {
    config::ConfigParameter image{};
    for (std::size_t block = 0; block < config::BlockCount; ++block) {
        std::span<std::uint8_t, 16> into{image.data() + block * 16, 16};
        EXPECT_EQ(reader::ReadConfigBlock(static_cast<std::uint16_t>(block * 16), into),
                  CommandResult::Ok);
    }
    return image;
}

TEST_F(SimulatedReaderTest, DefaultBusHasOneReaderHoldingTheDefaultImage) {
    sim.load_default_bus();

    EXPECT_EQ(loadAll(), config::DefaultConfig);

    EXPECT_EQ(sim.device_opens(0), 0);
    EXPECT_EQ(sim.device_opens(1), 0);
    EXPECT_EQ(sim.device_opens(2), 1);
}

TEST_F(SimulatedReaderTest, ErasedThenWrittenImageReadsBack) {
    const int reader = sim.add_device(ReaderVendor, 14);
    config::ConfigParameter image;
    for (std::size_t at = 0; at < image.size(); ++at) {
        image[at] = static_cast<std::uint8_t>(0xFF - at % 251);
    }

    ASSERT_EQ(reader::EraseConfig(0), CommandResult::Ok);
    const auto erased = sim.image(reader);
    EXPECT_TRUE(std::ranges::all_of(erased, [](std::uint8_t byte) { return byte == 0xFF; }));
    for (std::size_t block = 0; block < config::BlockCount; ++block) {
        std::span<const std::uint8_t, 16> from{image.data() + block * 16, 16};
        ASSERT_EQ(reader::WriteConfigBlock(static_cast<std::uint16_t>(block * 16), from),
                  CommandResult::Ok);
    }

    EXPECT_EQ(loadAll(), image);
}

TEST_F(SimulatedReaderTest, AStuckByteKeepsItsValueThroughEraseWriteAndSetImage) {
    const int reader = sim.add_device(ReaderVendor, 3);
    sim.stick_byte(reader, 0x41, 0x5A);
    EXPECT_EQ(sim.image(reader)[0x41], 0x5A);

    ASSERT_EQ(reader::EraseConfig(0), CommandResult::Ok);
    EXPECT_EQ(sim.image(reader)[0x40], 0xFF);
    EXPECT_EQ(sim.image(reader)[0x41], 0x5A);

    ASSERT_EQ(reader::WriteConfigBlock(0x40, filled(0x00)), CommandResult::Ok);
    Block expected = filled(0x00);
    expected[1] = 0x5A;
    Block read{};
    ASSERT_EQ(reader::ReadConfigBlock(0x40, read), CommandResult::Ok);
    EXPECT_EQ(read, expected);

    config::ConfigParameter image{};
    sim.set_image(reader, image.data());
    EXPECT_EQ(sim.image(reader)[0x41], 0x5A);
}

TEST_F(SimulatedReaderTest, UnplugAtAnExchangeTakesTheReaderAwayForGood) {
    const int reader = sim.add_device(ReaderVendor, 3);
    sim.unplug_at(reader, 1, 0);

    ASSERT_EQ(reader::EraseConfig(0), CommandResult::Ok);
    // The send fails; the exchange's reconnect finds no reader.
    EXPECT_EQ(reader::WriteConfigBlock(0, filled(1)), CommandResult::NotSent);
    EXPECT_EQ(sim.command_count(), 1);
    EXPECT_TRUE(reader::ListReaders().empty());
    EXPECT_EQ(reader::EraseConfig(0), CommandResult::NotSent);
}

TEST_F(SimulatedReaderTest, ADeviceMovedToAnotherPathIsListedAndOpenedThere) {
    const int reader = sim.add_device(ReaderVendor, 3);
    sim.set_path(reader, "/dev/hidraw7");

    ASSERT_EQ(reader::ListReaders().size(), 1u);
    EXPECT_EQ(reader::ListReaders().front().path, "/dev/hidraw7");
    EXPECT_FALSE(reader::OpenReader("/dev/simhid0"));
    EXPECT_TRUE(reader::OpenReader("/dev/hidraw7"));
    EXPECT_EQ(sim.device_opens(reader), 1);
    EXPECT_EQ(sim.device_count(), 1);
}

TEST_F(SimulatedReaderTest, CommandsCarryTheTimesOfTheirSendAndReply) {
    const int reader = sim.add_device(ReaderVendor, 3);
    sim.fail_reply_read(reader, 1);
    sim.short_reply(reader, 2, 10);

    Block block = filled(0);
    ASSERT_EQ(reader::EraseConfig(0), CommandResult::Ok);
    ASSERT_EQ(reader::ReadConfigBlock(0x0010, block), CommandResult::ReplyNotRead);
    ASSERT_EQ(reader::ReadConfigBlock(0x0020, block), CommandResult::ReplyNotRead);
    ASSERT_EQ(reader::ReadConfigBlock(0x0030, block), CommandResult::Ok);

    ASSERT_EQ(sim.command_count(), 4);
    const SimReaderCommand erase = sim.command(0);
    const SimReaderCommand unread = sim.command(1);
    const SimReaderCommand shortRead = sim.command(2);
    const SimReaderCommand read = sim.command(3);
    EXPECT_GT(erase.sent_ns, 0);
    EXPECT_LE(erase.sent_ns, erase.reply_ns);
    EXPECT_LE(erase.reply_ns, unread.sent_ns);
    EXPECT_EQ(unread.reply_ns, 0); // its reply was never read
    EXPECT_LE(unread.sent_ns, shortRead.sent_ns);
    EXPECT_LE(shortRead.sent_ns, shortRead.reply_ns); // read in part
    EXPECT_LE(shortRead.reply_ns, read.sent_ns);
    EXPECT_LE(read.sent_ns, read.reply_ns);
}

} // namespace
