/*
 * Forwards each block command, unchanged, to the command exchange's function for that command, so
 * results, reconnects and refusals are exactly those the exchange gives.
 */
#include "reader/ReaderBlockCommands.h"

#include "reader/CommandExchange.h"

namespace reader {

CommandResult ReaderBlockCommands::erase(std::uint16_t address) {
    return EraseConfig(address);
}

CommandResult ReaderBlockCommands::writeBlock(std::uint16_t address, BlockData data) {
    return WriteConfigBlock(address, data);
}

CommandResult ReaderBlockCommands::readBlock(std::uint16_t address, BlockBuffer data) {
    return ReadConfigBlock(address, data);
}

} // namespace reader
