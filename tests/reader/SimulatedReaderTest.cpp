/*
 * Checks the simulated bus that the reader tests run on, mostly through the reader's own commands.
 * It covers images read back block by block, erase and write, a stuck byte, unplugging at an
 * exchange, a device moved to a new path, the files that stand for plugged devices, and the send
 * and reply times kept for each command. Each test gets `sim` from the SimulatedBusTest fixture,
 * adds or loads devices, drives reader::EraseConfig, ReadConfigBlock, WriteConfigBlock,
 * ListReaders or OpenReader, and then checks what `sim` recorded. loadAll is shared by the tests
 * that compare whole images.
 */
#include "SimulatedBus.h"

#include "config/ConfigParameter.h"
#include "reader/CommandExchange.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>

namespace {

using SimulatedReaderTest = SimulatedBusTest;

// Reads the whole image through the reader, one 16-byte block at a time, with block n at address n
// * 16. For example, block 3 is read from address 48 into bytes 48 to 63. A failed block is
// reported but does not stop the loop, so the returned image may hold zeros where a read failed.
config::ConfigParameter loadAll() {
    config::ConfigParameter image{};
    for (std::size_t block = 0; block < config::BlockCount; ++block) {
        std::span<std::uint8_t, 16> into{image.data() + block * 16, 16};
        // The cast needs every block address to fit in 16 bits.
        EXPECT_EQ(reader::ReadConfigBlock(static_cast<std::uint16_t>(block * 16), into),
                  CommandResult::Ok);
    }
    return image;
}

// The default bus holds devices at indexes 0 to 2; only index 2 is opened, once, and the image
// read from it matches config::DefaultConfig.
TEST_F(SimulatedReaderTest, DefaultBusHasOneReaderHoldingTheDefaultImage) {
    sim.load_default_bus();

    EXPECT_EQ(loadAll(), config::DefaultConfig);

    EXPECT_EQ(sim.device_opens(0), 0);
    EXPECT_EQ(sim.device_opens(1), 0);
    EXPECT_EQ(sim.device_opens(2), 1);
}

// The pattern counts down from 0xFF and repeats every 251 bytes: byte 0 is 0xFF, byte 5 is 0xFA
// and byte 251 is 0xFF again. Because 251 is not a multiple of 16, no two blocks hold the same
// bytes, so a block written to the wrong address would not read back as expected.
TEST_F(SimulatedReaderTest, ErasedThenWrittenImageReadsBack) {
    const int reader = sim.add_device(ReaderVendor, 14);
    config::ConfigParameter image;
    for (std::size_t at = 0; at < image.size(); ++at) {
        image[at] = static_cast<std::uint8_t>(0xFF - at % 251);
    }

    // The erase must leave every byte at 0xFF before the writes. Without that, a write that failed
    // silently could still read back right.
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

// Byte 0x41 is the second byte of the block at 0x40. That is why the expected block has 0x5A at
// index 1 and zeros elsewhere.
TEST_F(SimulatedReaderTest, AStuckByteKeepsItsValueThroughEraseWriteAndSetImage) {
    const int reader = sim.add_device(ReaderVendor, 3);
    sim.stick_byte(reader, 0x41, 0x5A);
    EXPECT_EQ(sim.image(reader)[0x41], 0x5A);

    ASSERT_EQ(reader::EraseConfig(0), CommandResult::Ok);
    // The erase resets the stuck byte's neighbour but not the stuck byte itself.
    EXPECT_EQ(sim.image(reader)[0x40], 0xFF);
    EXPECT_EQ(sim.image(reader)[0x41], 0x5A);

    ASSERT_EQ(reader::WriteConfigBlock(0x40, filled(0x00)), CommandResult::Ok);
    Block expected = filled(0x00);
    expected[1] = 0x5A;
    Block read{};
    ASSERT_EQ(reader::ReadConfigBlock(0x40, read), CommandResult::Ok);
    EXPECT_EQ(read, expected);

    config::ConfigParameter image{};
    // Even replacing the whole image directly, with zeros, leaves the stuck byte as it was.
    sim.set_image(reader, image.data());
    EXPECT_EQ(sim.image(reader)[0x41], 0x5A);
}

// The erase goes through, and the reader is gone from the next exchange on. Only the erase is
// recorded as a command, and the reader stays gone: it is not listed, and a later erase is not
// sent either.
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

// Moving a device changes only where it is found. It is listed at the new path, cannot be opened
// at the old one, and is opened once at the new one. The bus still counts one device, so the move
// did not add a second.
TEST_F(SimulatedReaderTest, ADeviceMovedToAnotherPathIsListedAndOpenedThere) {
    const int reader = sim.add_device(ReaderVendor, 3);
    const std::string before = sim.path(reader);
    const std::string after = sim.pathInFolder("hidraw7");
    sim.set_path(reader, after.c_str());

    ASSERT_EQ(reader::ListReaders().size(), 1u);
    EXPECT_EQ(reader::ListReaders().front().path, after);
    EXPECT_FALSE(reader::OpenReader(before));
    EXPECT_TRUE(reader::OpenReader(after));
    EXPECT_EQ(sim.device_opens(reader), 1);
    EXPECT_EQ(sim.device_count(), 1);
}

// A device's file stands at its path while it is plugged in, as a node does: gone when it is
// unplugged, a new one when it is plugged back in, moved with its path; a path outside the
// library's folder is left as it is.
TEST_F(SimulatedReaderTest, APluggedDeviceHasAFileAtItsPathAsANodeWould) {
    namespace fs = std::filesystem;
    // Gives the file's inode number, or 0 when stat fails, so a missing file compares unequal to
    // any real one.
    auto inode = [](const std::string& path) {
        struct stat status {};
        return stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
    };
    const int reader = sim.add_device(ReaderVendor, 3);
    const int keyboard = sim.add_device(OtherVendor, 1);
    const std::string path = sim.path(reader);
    // The reader's file lies directly in the simulated device folder. A device of another vendor
    // gets a file too.
    EXPECT_EQ(fs::path(path).parent_path(), fs::path(sim.device_folder()));
    EXPECT_TRUE(fs::is_regular_file(path));
    EXPECT_TRUE(fs::is_regular_file(sim.path(keyboard)));
    const auto first = inode(path);
    // Held open, as a lock holds a node, so that the system cannot give its number again.
    const std::ifstream held(path);

    sim.unplug(reader);
    EXPECT_FALSE(fs::exists(path));
    sim.plug(reader);
    EXPECT_TRUE(fs::is_regular_file(path));
    // Plugging back in makes a new file, not the old one restored.
    EXPECT_NE(inode(path), first);

    const std::string moved = sim.pathInFolder("hidraw7");
    sim.set_path(reader, moved.c_str());
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(fs::is_regular_file(moved));

    // A path inside a subfolder counts as outside the library's folder. The file at the old path
    // goes away and none is made at the new path.
    const std::string outside = sim.pathInFolder("nested") + "/hidraw8";
    sim.set_path(reader, outside.c_str());
    EXPECT_FALSE(fs::exists(moved));
    EXPECT_FALSE(fs::exists(outside));

    // Resetting removes every file the bus made in its folder.
    sim.reset();
    EXPECT_TRUE(fs::is_empty(sim.device_folder()));
}

// Command 1's reply read fails, and command 2 gets a 10-byte reply. Both reads report
// ReplyNotRead, yet both are kept as commands, so four are counted.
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
    // Times are nonzero when set and never go backwards from one command to the next. A reply that
    // was never read keeps a reply time of 0, while a reply read in part still gets one.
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
