#pragma once

#include "reader/CommandResult.h"
#include "reader/ReaderProtocol.h"

#include <cstdint>

namespace reader {

// Sends request and reads the reply into reply: Ok, NotSent or ReplyNotRead. Reconnects and
// retries once when the send fails; closes the reader when the retry or the reply read fails.
// The reply is left untouched when the request was not sent.
[[nodiscard]] CommandResult CommandExchange(const CommandFrame& request, CommandFrame& reply);

// The block commands: what the exchange gave, or Refused when the reader did not carry the
// command out.
[[nodiscard]] CommandResult EraseConfig(std::uint16_t address);
[[nodiscard]] CommandResult WriteConfigBlock(std::uint16_t address, BlockData data);
// A refused read still overwrites data with the reply's bytes; a failed exchange leaves it.
[[nodiscard]] CommandResult ReadConfigBlock(std::uint16_t address, BlockBuffer data);

} // namespace reader
