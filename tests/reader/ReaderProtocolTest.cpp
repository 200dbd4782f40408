/*
 * Checks the reader protocol's pure functions against fixed tables, with no device involved: which
 * vendor and product pairs count as a reader, the byte layout of each request frame, reading the
 * command, address and data back from a frame, and which reply status is accepted. The expected
 * frames fix the layout that the other cases rely on. Bytes 0 to 2 are constant, byte 3 is the
 * command character, bytes 4 and 5 are the address with the high byte first, bytes 6 to 21 are the
 * sixteen data bytes, and the last three are zero.
 */
#include "reader/ReaderProtocol.h"

#include <gtest/gtest.h>

#include <ios>

namespace {

using reader::Command;
using reader::CommandFrame;

// Each row holds a pair and whether it is a reader. The rejected rows sit right next to accepted
// ones: products 0, 4 and 15, vendors 0x0800 and 0x0802, and 0x0103, whose low byte alone would
// match product 3. A loose comparison of either field fails here.
TEST(ReaderProtocol, IdentityIsTheVendorWithOneOfItsReaderProducts) {
    struct Identity {
        std::uint16_t vendor;
        std::uint16_t product;
        bool reader;
    };
    const Identity identities[] = {
        {0x0801, 1, true},       {0x0801, 2, true},       {0x0801, 3, true},  {0x0801, 9, true},
        {0x0801, 14, true},      {0x0801, 0, false},      {0x0801, 4, false}, {0x0801, 15, false},
        {0x0801, 0x0103, false}, {0x0801, 0xFFFF, false}, {0x0800, 3, false}, {0x0802, 3, false},
        {0x1801, 3, false},      {0x0000, 0, false},
    };
    for (const Identity& identity : identities) {
        SCOPED_TRACE(testing::Message() << std::hex << identity.vendor << ":" << identity.product);
        EXPECT_EQ(reader::isReaderIdentity(identity.vendor, identity.product), identity.reader);
    }
}

// Addresses count bytes, sixteen to a block. Block 16 is 0x0100, sent as 0x01 then 0x00, and block
// 1 is 0x0010, sent as 0x00 then 0x10, so a swapped byte order fails one of the two reads.
TEST(ReaderProtocol, RequestsAreLaidOutByteForByte) {
    struct Case {
        const char* name;
        CommandFrame frame;
        CommandFrame expected;
    };
    // The data run from 0x10 to 0x1F so that each byte can be found at its own offset in the
    // expected write frame: 0x10 at byte 6, 0x1F at byte 21.
    constexpr std::array<std::uint8_t, 16> data = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
                                                   0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F};
    // clang-format off
    const Case cases[] = {
        {"erase", reader::makeCommandFrame(Command::Erase, 0x0000),
         {0x00, 0x01, 0x02, 0x65, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"read block 16", reader::makeCommandFrame(Command::Read, 0x0100),
         {0x00, 0x01, 0x02, 0x72, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"read block 1", reader::makeCommandFrame(Command::Read, 0x0010),
         {0x00, 0x01, 0x02, 0x72, 0x00, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"write block 31", reader::makeWriteFrame(0x01F0, data),
         {0x00, 0x01, 0x02, 0x77, 0x01, 0xF0, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
          0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x00, 0x00, 0x00}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.frame, c.expected);
    }
}

TEST(ReaderProtocol, RequestFieldsReadBack) {
    const CommandFrame request = {0x00, 0x01, 0x02, 0x77, 0x01, 0xF0, 0xA0, 0xA1, 0xA2,
                                  0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB,
                                  0xAC, 0xAD, 0xAE, 0xAF, 0x00, 0x00, 0x00};

    EXPECT_EQ(reader::frameCommand(request), 'w');
    // Bytes 4 and 5, 0x01 and 0xF0, read back high byte first.
    EXPECT_EQ(reader::frameAddress(request), 0x01F0);
    const auto data = reader::frameData(request);
    for (std::size_t i = 0; i < data.size(); ++i) {
        // 0xA0 + i ties each data byte to its offset, so a window shifted by one byte fails.
        EXPECT_EQ(data[i], 0xA0 + i) << i;
    }
}

TEST(ReaderProtocol, OnlyStatusZeroCharacterIsAccepted) {
    struct Case {
        std::uint8_t status;
        bool accepted;
    };
    const Case cases[] = {{'0', true},   {'1', false},  {'2', false}, {0x00, false},
                          {0x2F, false}, {0xB0, false}, {0xFF, false}};
    for (const Case& c : cases) {
        // Widened so that the trace prints a number; 0x00 and 0xFF would be unprintable as
        // characters.
        SCOPED_TRACE(int{c.status});
        // Nothing else of the reply matches any request: only byte 3 counts.
        CommandFrame reply;
        reply.fill(0x99);
        reply[3] = c.status;
        EXPECT_EQ(reader::replyAccepted(reply), c.accepted);
    }
}

TEST(ReaderProtocol, ReplyDataAreBytesSixToTwentyOne) {
    CommandFrame reply{};
    for (std::size_t at = 0; at < reply.size(); ++at) {
        reply[at] = static_cast<std::uint8_t>(0x40 + at);
    }

    const auto data = reader::frameData(reply);

    // Byte 6 holds 0x40 + 6 = 0x46 and byte 21 holds 0x40 + 21 = 0x55.
    EXPECT_EQ(data.front(), 0x46);
    EXPECT_EQ(data.back(), 0x55);
    // Equal pointers show that frameData views the reply's own bytes rather than a copy.
    EXPECT_EQ(data.data(), reply.data() + 6);
}

} // namespace
