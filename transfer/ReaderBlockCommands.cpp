/*
 * Passes each erase, block write and block read unchanged to the reader's config commands, so a
 * transfer's address and block span reach the reader as given.
 */
#include "transfer/Transfer.h"

#include "reader/CommandExchange.h"

namespace transfer {

// Each block span is handed on whole, so it must fill exactly one reader frame.
static_assert(config::BlockSize == reader::FrameDataSize, "one image block fills one frame");

reader::CommandResult ReaderBlockCommands::erase(std::uint16_t address) {
    return reader::EraseConfig(address);
}

reader::CommandResult
ReaderBlockCommands::writeBlock(std::uint16_t address,
                                std::span<const std::uint8_t, config::BlockSize> data) {
    return reader::WriteConfigBlock(address, data);
}

reader::CommandResult
ReaderBlockCommands::readBlock(std::uint16_t address,
                               std::span<std::uint8_t, config::BlockSize> data) {
    return reader::ReadConfigBlock(address, data);
}

} // namespace transfer
