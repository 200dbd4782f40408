#include "reader/CommandExchange.h"

#include "reader/HidEntryPoints.h"
#include "reader/ReaderConnection.h"

#include <algorithm>

namespace reader {

namespace {

// hidapi counts the report-id byte in both directions, so a whole frame is 25 bytes each way.
// A send that moved fewer bytes did not deliver the command, and a reply shorter than the
// frame is not one the reader meant: both count as failed, like -1.
constexpr int WholeFrame = static_cast<int>(CommandFrameSize);

bool sendRequest(const CommandFrame& request) {
    if (ReaderHandle == nullptr || HidEntryPoints.hid_send_feature_report == nullptr) {
        return false;
    }
    return HidEntryPoints.hid_send_feature_report(ReaderHandle, request.data(), request.size()) ==
           WholeFrame;
}

bool readReply(CommandFrame& reply) {
    if (ReaderHandle == nullptr || HidEntryPoints.hid_get_feature_report == nullptr) {
        return false;
    }
    return HidEntryPoints.hid_get_feature_report(ReaderHandle, reply.data(), reply.size()) ==
           WholeFrame;
}

CommandResult replyStatus(const CommandFrame& reply) {
    return replyAccepted(reply) ? CommandResult::Ok : CommandResult::Refused;
}

} // namespace

CommandResult CommandExchange(const CommandFrame& request, CommandFrame& reply) {
    // With no reader open the send fails without reaching hidapi; that is how the first command
    // of a run, and the first after a failure, comes to search for the reader.
    if (!sendRequest(request)) {
        CloseReader();
        FindReader();
        if (ReaderHandle == nullptr) {
            return CommandResult::NotSent;
        }
        if (!sendRequest(request)) {
            CloseReader();
            return CommandResult::NotSent;
        }
    }

    // Zeroed, so that byte 0 asks for report id 0.
    reply.fill(0);
    // The reply is read at once and only once: the reader answers the command just sent.
    if (!readReply(reply)) {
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
