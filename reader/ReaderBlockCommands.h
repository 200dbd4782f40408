#pragma once

#include "reader/BlockCommands.h"

namespace reader {

// The block commands of the connected reader, through the command exchange.
class ReaderBlockCommands final : public BlockCommands {
public:
    CommandResult erase(std::uint16_t address) override;
    CommandResult writeBlock(std::uint16_t address, BlockData data) override;
    CommandResult readBlock(std::uint16_t address, BlockBuffer data) override;
};

} // namespace reader
