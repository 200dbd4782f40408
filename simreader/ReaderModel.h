#pragma once

// What a simulated reader does with one command, apart from any bus: the simulated hidapi
// library and the Windows link's simulated bus in the tests both answer through it.

#include "config/ConfigParameter.h"
#include "reader/ReaderProtocol.h"

#include <algorithm>

namespace simreader {

// Refusals of the simulated reader; the real one's own codes are not known.
inline constexpr unsigned char UnknownCommand = '1';
inline constexpr unsigned char OutsideImage = '2';

// Carries out request on image and returns the reply: the request's bytes before the data, the
// status in place of the command, a read's block in the data bytes, zeros elsewhere.
//   erase sets the whole image to 0xFF, as flash does;
//   write stores the request's data bytes at the address;
//   read returns the block at the address.
inline reader::CommandFrame answerCommand(config::ConfigParameter& image,
                                          const reader::CommandFrame& request) {
    using reader::Command;
    using reader::FrameDataSize;

    reader::CommandFrame reply{};
    std::copy_n(request.begin(), reader::FrameDataOffset, reply.begin());
    const unsigned short address = reader::frameAddress(request);
    const bool blockFits = address + FrameDataSize <= image.size();
    unsigned char status = reader::StatusDone;
    switch (static_cast<Command>(reader::frameCommand(request))) {
    case Command::Erase:
        image.fill(0xFF);
        break;
    case Command::Write:
        if (blockFits) {
            std::ranges::copy(reader::frameData(request), image.begin() + address);
        } else {
            status = OutsideImage;
        }
        break;
    case Command::Read:
        if (blockFits) {
            std::copy_n(image.begin() + address, FrameDataSize, reader::frameData(reply).begin());
        } else {
            status = OutsideImage;
        }
        break;
    default:
        status = UnknownCommand;
        break;
    }
    reply[reader::ReplyStatusByte] = status;
    return reply;
}

} // namespace simreader
