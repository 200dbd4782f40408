#pragma once

// The reader's side of the wire: who it is, the commands it takes and the frames that carry
// them. The only place in the tree that knows these bytes; discovery, the command exchange, the
// simulated reader and the tests all read them from here.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

namespace reader {

// --- Identity ---------------------------------------------------------------------------------

inline constexpr std::uint16_t ReaderVendorId = 0x0801;
// The products of that vendor that are readers; its other products are left alone.
inline constexpr std::array<std::uint16_t, 5> ReaderProductIds = {1, 2, 3, 9, 14};

constexpr bool isReaderIdentity(std::uint16_t vendorId, std::uint16_t productId) {
    return vendorId == ReaderVendorId &&
           std::ranges::find(ReaderProductIds, productId) != ReaderProductIds.end();
}

// --- Commands ---------------------------------------------------------------------------------

// The command character of a request. The erase always goes to address 0.
enum class Command : char {
    Erase = 'e',
    Write = 'w', // a 16-byte block, carried in the request's data bytes
    Read = 'r',  // a 16-byte block, returned in the reply's data bytes
};

// The pause the reader needs before each block command. The erase needs none before it.
inline constexpr std::chrono::milliseconds BlockCommandGap{10};

// --- Frames -----------------------------------------------------------------------------------

// One HID feature report, both ways: report id 0 in byte 0, then 24 bytes.
inline constexpr std::size_t CommandFrameSize = 25;
using CommandFrame = std::array<std::uint8_t, CommandFrameSize>;

inline constexpr std::size_t FrameMarkerOffset = 1;
inline constexpr std::array<std::uint8_t, 2> FrameMarker = {0x01, 0x02}; // opens every request
inline constexpr std::size_t FrameCommandByte = 3;
inline constexpr std::size_t FrameAddressHighByte = 4;
inline constexpr std::size_t FrameAddressLowByte = 5;
inline constexpr std::size_t FrameDataOffset = 6;
inline constexpr std::size_t FrameDataSize = 16;
// In a reply the command byte carries the status instead.
inline constexpr std::size_t ReplyStatusByte = FrameCommandByte;
inline constexpr std::uint8_t StatusDone = '0'; // any other status is a refusal

using BlockData = std::span<const std::uint8_t, FrameDataSize>;
using BlockBuffer = std::span<std::uint8_t, FrameDataSize>;

// The request for a command at a block address; the data bytes are zero.
constexpr CommandFrame makeCommandFrame(Command command, std::uint16_t address) {
    CommandFrame frame{};
    frame[0] = 0x00; // the reader's feature report is unnumbered
    std::ranges::copy(FrameMarker, frame.begin() + FrameMarkerOffset);
    frame[FrameCommandByte] = static_cast<std::uint8_t>(command);
    frame[FrameAddressHighByte] = static_cast<std::uint8_t>(address >> 8);
    frame[FrameAddressLowByte] = static_cast<std::uint8_t>(address & 0xFF);
    return frame;
}

// The write request for a block: the block's 16 bytes in the data bytes.
constexpr CommandFrame makeWriteFrame(std::uint16_t address, BlockData data) {
    CommandFrame frame = makeCommandFrame(Command::Write, address);
    std::ranges::copy(data, frame.begin() + FrameDataOffset);
    return frame;
}

// The command character of a request, as sent; it need not be one of Command's.
constexpr char frameCommand(const CommandFrame& frame) {
    return static_cast<char>(frame[FrameCommandByte]);
}

constexpr std::uint16_t frameAddress(const CommandFrame& frame) {
    return static_cast<std::uint16_t>(frame[FrameAddressHighByte] << 8 |
                                      frame[FrameAddressLowByte]);
}

// The data bytes of a frame: a write's block in a request, a read's block in a reply.
constexpr BlockData frameData(const CommandFrame& frame) {
    return BlockData{frame.data() + FrameDataOffset, FrameDataSize};
}

constexpr BlockBuffer frameData(CommandFrame& frame) {
    return BlockBuffer{frame.data() + FrameDataOffset, FrameDataSize};
}

// Whether the reader carried the command out. Nothing else of a reply is checked: not the
// command, not the address.
constexpr bool replyAccepted(const CommandFrame& reply) {
    return reply[ReplyStatusByte] == StatusDone;
}

} // namespace reader
