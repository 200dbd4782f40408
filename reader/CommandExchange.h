#pragma once

#include "reader/ReaderProtocol.h"

#include <cstdint>

namespace reader {

// Command results.
enum : int {
    CommandOk = 0,
    CommandNotSent = 1,  // no reader, or the one retry failed too
    ReplyNotRead = 2,    // sent, but the reply could not be read in full
    CommandRefused = -1, // the reply's status is not "0"
};

// Sends request and reads the reply into reply: 0, 1 or 2. Reconnects and retries once when
// the send fails; closes the reader when the retry or the reply read fails.
int CommandExchange(const CommandFrame& request, CommandFrame& reply);

int EraseConfig(std::uint16_t address);
int WriteConfigBlock(std::uint16_t address, BlockData data);
// A refused read still overwrites data with the reply's bytes; a failed exchange leaves it.
int ReadConfigBlock(std::uint16_t address, BlockBuffer data);

} // namespace reader
