#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace reader {

// One HID feature report, report id 0 in byte 0.
inline constexpr std::size_t CommandFrameSize = 25;
using CommandFrame = std::array<std::uint8_t, CommandFrameSize>;

inline constexpr std::size_t ReplyStatusByte = 3;
inline constexpr std::size_t FrameDataOffset = 6;
inline constexpr std::size_t FrameDataSize = 16;

// Command results.
enum : int {
    CommandOk = 0,
    CommandNotSent = 1,  // no reader, or the one retry failed too
    ReplyNotRead = 2,    // sent, but the reply could not be read in full
    CommandRefused = -1, // the reply's status is not "0"
};

// The request frame for a command character ('e', 'w', 'r') at a block address.
CommandFrame makeCommandFrame(char command, std::uint16_t address);

// Sends request and reads the reply into reply: 0, 1 or 2. Reconnects and retries once when
// the send fails; closes the reader when the retry or the reply read fails.
int CommandExchange(const CommandFrame& request, CommandFrame& reply);

int EraseConfig(std::uint16_t address);
int WriteConfigBlock(std::uint16_t address, std::span<const std::uint8_t, FrameDataSize> data);
// A refused read still overwrites data with the reply's bytes; a failed exchange leaves it.
int ReadConfigBlock(std::uint16_t address, std::span<std::uint8_t, FrameDataSize> data);

} // namespace reader
