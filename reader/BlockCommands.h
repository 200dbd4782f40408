#pragma once

#include "reader/CommandResult.h"
#include "reader/ReaderProtocol.h"

#include <cstdint>

namespace reader {

// The reader's three block commands, as the transfers use them. ReaderBlockCommands sends them
// to the connected reader; tests and tools give their own.
class BlockCommands {
public:
    virtual ~BlockCommands() = default;
    // The erase always goes to address 0.
    [[nodiscard]] virtual CommandResult erase(std::uint16_t address) = 0;
    [[nodiscard]] virtual CommandResult writeBlock(std::uint16_t address, BlockData data) = 0;
    // A refused read still fills data with the reply's bytes; a failed exchange leaves it.
    [[nodiscard]] virtual CommandResult readBlock(std::uint16_t address, BlockBuffer data) = 0;
};

} // namespace reader
