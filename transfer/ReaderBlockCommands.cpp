#include "transfer/Transfer.h"

#include "reader/CommandExchange.h"

namespace transfer {

static_assert(config::BlockSize == reader::FrameDataSize, "one image block fills one frame");

int ReaderBlockCommands::erase(std::uint16_t address) {
    return reader::EraseConfig(address);
}

int ReaderBlockCommands::writeBlock(std::uint16_t address,
                                    std::span<const std::uint8_t, config::BlockSize> data) {
    return reader::WriteConfigBlock(address, data);
}

int ReaderBlockCommands::readBlock(std::uint16_t address,
                                   std::span<std::uint8_t, config::BlockSize> data) {
    return reader::ReadConfigBlock(address, data);
}

} // namespace transfer
