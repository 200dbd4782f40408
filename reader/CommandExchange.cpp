#include "reader/CommandExchange.h"

#include "reader/HidLink.h"
#include "reader/ReaderConnection.h"

#include <algorithm>

namespace reader {

namespace {

CommandResult replyStatus(const CommandFrame& reply) {
    return replyAccepted(reply) ? CommandResult::Ok : CommandResult::Refused;
}

} // namespace

CommandResult CommandExchange(const CommandFrame& request, CommandFrame& reply) {
    // With no reader open the send fails without reaching the HID library; that is how the first
    // command of a run, and the first after a failure, comes to connect to the reader.
    if (!link::sendFeatureReport(request)) {
        CloseReader();
        ConnectReader();
        if (!ReaderIsOpen()) {
            return CommandResult::NotSent;
        }
        if (!link::sendFeatureReport(request)) {
            CloseReader();
            return CommandResult::NotSent;
        }
    }
    CommandReachedReader();

    // Zeroed, so that byte 0 asks for report id 0.
    reply.fill(0);
    // The reply is read at once and only once: the reader answers the command just sent.
    if (!link::getFeatureReport(reply)) {
        CloseReader();
        return CommandResult::ReplyNotRead;
    }
    return CommandResult::Ok;
}

CommandResult EraseConfig(std::uint16_t address) {
    CommandFrame reply;
    const CommandResult result = CommandExchange(makeCommandFrame(Command::Erase, address), reply);
    if (result != CommandResult::Ok) {
        return result;
    }
    return replyStatus(reply);
}

CommandResult WriteConfigBlock(std::uint16_t address, BlockData data) {
    CommandFrame reply;
    const CommandResult result = CommandExchange(makeWriteFrame(address, data), reply);
    if (result != CommandResult::Ok) {
        return result;
    }
    return replyStatus(reply);
}

CommandResult ReadConfigBlock(std::uint16_t address, BlockBuffer data) {
    CommandFrame reply;
    const CommandResult result = CommandExchange(makeCommandFrame(Command::Read, address), reply);
    if (result != CommandResult::Ok) {
        return result;
    }
    // Copied before the status is looked at: a refused read hands back whatever the reply
    // carried.
    std::ranges::copy(frameData(reply), data.begin());
    return replyStatus(reply);
}

} // namespace reader
